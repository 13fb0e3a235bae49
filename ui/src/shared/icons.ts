// Every line icon of the interface: SVG path data for a 24 by 24 box, drawn with a stroke of
// the current text colour and no fill. A plugin names its icons from here too.
import type { PropertyValue } from "../core/types";

export const ICONS = {
  sidebar: "M3 5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z M9 3v18",
  panelRight: "M3 5a2 2 0 0 1 2-2h14a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z M15 3v18",
  plus: "M12 5v14 M5 12h14",
  search: "M11 4a7 7 0 1 0 0 14a7 7 0 1 0 0-14z M20 20l-4-4",
  graph:
    "M6 6m-2 0a2 2 0 1 0 4 0a2 2 0 1 0-4 0 M18 8m-2 0a2 2 0 1 0 4 0a2 2 0 1 0-4 0 M9 18m-2 0a2 2 0 1 0 4 0a2 2 0 1 0-4 0 M7.7 7.1l8.4 0.6 M6.6 8l1.8 8 M10.6 16.8l5.8-7.4",
  settings:
    "M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6z M19.4 15a1.7 1.7 0 0 0 .3 1.8l.1.1a2 2 0 1 1-2.8 2.8l-.1-.1a1.7 1.7 0 0 0-1.8-.3 1.7 1.7 0 0 0-1 1.5V21a2 2 0 1 1-4 0v-.1a1.7 1.7 0 0 0-1.1-1.5 1.7 1.7 0 0 0-1.8.3l-.1.1a2 2 0 1 1-2.8-2.8l.1-.1a1.7 1.7 0 0 0 .3-1.8 1.7 1.7 0 0 0-1.5-1H3a2 2 0 1 1 0-4h.1a1.7 1.7 0 0 0 1.5-1.1 1.7 1.7 0 0 0-.3-1.8l-.1-.1a2 2 0 1 1 2.8-2.8l.1.1a1.7 1.7 0 0 0 1.8.3H9a1.7 1.7 0 0 0 1-1.5V3a2 2 0 1 1 4 0v.1a1.7 1.7 0 0 0 1 1.5 1.7 1.7 0 0 0 1.8-.3l.1-.1a2 2 0 1 1 2.8 2.8l-.1.1a1.7 1.7 0 0 0-.3 1.8V9a1.7 1.7 0 0 0 1.5 1H21a2 2 0 1 1 0 4h-.1a1.7 1.7 0 0 0-1.5 1z",
  folder: "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z",
  folderOpen: "M3 7a2 2 0 0 1 2-2h4l2 2h7a2 2 0 0 1 2 2v1 M3 7v10a2 2 0 0 0 2 2h12l3.5-8H7.5L4 19",
  file: "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z M14 3v5h5",
  fileText: "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z M14 3v5h5 M9 13h6 M9 17h4",
  chevronRight: "M9 6l6 6-6 6",
  chevronLeft: "M15 6l-6 6 6 6",
  chevronDown: "M6 9l6 6 6-6",
  chevronsUp: "M7 11l5-5 5 5 M7 18l5-5 5 5",
  close: "M6 6l12 12 M18 6L6 18",
  sort: "M7 4v16 M4 7l3-3 3 3 M17 20V4 M14 17l3 3 3-3",
  backlinks:
    "M10 14a4 4 0 0 1 0-5.7l3-3a4 4 0 0 1 5.7 5.7l-1.5 1.5 M14 10a4 4 0 0 1 0 5.7l-3 3a4 4 0 0 1-5.7-5.7l1.5-1.5",
  outlinks: "M14 4h6v6 M20 4l-9 9 M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5",
  tag: "M3 12V4a1 1 0 0 1 1-1h8l9 9-9 9z M7.5 7.5m-1 0a1 1 0 1 0 2 0a1 1 0 1 0-2 0",
  properties: "M4 6h3 M4 12h3 M4 18h3 M10 6h10 M10 12h10 M10 18h10",
  outline: "M4 5h16 M8 10h12 M8 15h12 M12 20h8",
  check: "M5 12l5 5 9-10",
  info: "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M12 11v5 M12 8h.01",
  success: "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M8 12l3 3 5-6",
  warning: "M12 3l10 18H2z M12 10v5 M12 18h.01",
  error: "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M9 9l6 6 M15 9l-6 6",
  terminal: "M4 5h16v14H4z M7 9l3 3-3 3 M12 15h5",
  bookmark: "M6 3h12v18l-6-4-6 4z",
  crosshair: "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18z M12 1v4 M12 19v4 M1 12h4 M19 12h4",
  expandAll: "M4 8l8-5 8 5 M4 16l8 5 8-5 M12 3v18",
  refresh: "M20 11a8 8 0 1 0-2.3 5.7 M20 4v7h-7",
  vault: "M4 4h16v16H4z M4 9h16 M9 9v11",
  hash: "M5 9h14 M5 15h14 M10 4L8 20 M16 4l-2 16",
  toggle: "M8 7h8a5 5 0 0 1 0 10H8A5 5 0 0 1 8 7z M16 12m-2 0a2 2 0 1 0 4 0a2 2 0 1 0-4 0",
  calendar: "M5 5h14v15H5z M5 10h14 M9 3v4 M15 3v4",
  list: "M9 6h11 M9 12h11 M9 18h11 M4.5 6h.01 M4.5 12h.01 M4.5 18h.01",
  text: "M5 6h14 M12 6v13",
  number: "M9 4L7 20 M17 4l-2 16 M4 9h16 M3 15h16",
  link: "M10 14a4 4 0 0 1 0-5.7l3-3a4 4 0 0 1 5.7 5.7l-1.5 1.5 M14 10a4 4 0 0 1 0 5.7l-3 3a4 4 0 0 1-5.7-5.7l1.5-1.5",
  newFile: "M14 3H7a2 2 0 0 0-2 2v14a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2V8z M14 3v5h5 M12 11v6 M9 14h6",
  newFolder:
    "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z M12 10v6 M9 13h6",
  chevronsRight: "M6 17l5-5-5-5 M13 17l5-5-5-5",
  pencil: "M4 20h4L19 9l-4-4L4 16z M13.5 6.5l4 4",
  book: "M2 5h6a4 4 0 0 1 4 4v11a3 3 0 0 0-3-3H2z M22 5h-6a4 4 0 0 0-4 4v11a3 3 0 0 1 3-3h7z",
  more: "M5 12h.01 M12 12h.01 M19 12h.01",
  copy: "M9 9h11v11H9z M5 15H4V4h11v1",
  paste: "M9 4h6v3H9z M8 5H5v16h14V5h-3",
  cut: "M6 6a3 3 0 1 0 0 .01 M6 18a3 3 0 1 0 0 .01 M8.5 7.5L20 18 M8.5 16.5L20 6",
  delete: "M4 7h16 M10 11v6 M14 11v6 M6 7l1 13h10l1-13 M9 7V4h6v3",
  rename: "M4 20h4L19 9l-4-4L4 16z M13 20h7",
  open: "M14 4h6v6 M20 4l-9 9 M18 14v5a1 1 0 0 1-1 1H5a1 1 0 0 1-1-1V7a1 1 0 0 1 1-1h5",
  reveal: "M2 12s3.5-7 10-7 10 7 10 7-3.5 7-10 7S2 12 2 12z M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6",
  general: "M4 6h10 M18 6h2 M4 12h4 M12 12h8 M4 18h12 M20 18h0 M16 4v4 M10 10v4 M18 16v4",
  editor: "M4 20h4L19 9l-4-4L4 16z",
  appearance:
    "M12 3a9 9 0 1 0 0 18c1 0 1.5-.7 1.5-1.5 0-.4-.2-.8-.4-1.1-.3-.3-.4-.6-.4-1 0-.8.7-1.5 1.5-1.5H16a5 5 0 0 0 5-5c0-4.4-4-8-9-8z M7.5 11.5h.01 M10.5 7.5h.01 M15.5 8.5h.01",
  hotkeys: "M3 6h18v12H3z M7 10h.01 M11 10h.01 M15 10h.01 M7 14h10",
  plugins: "M9 3v4 M15 3v4 M6 7h12v4a6 6 0 0 1-12 0z M12 17v4",
  sync: "M20 11a8 8 0 0 0-14.5-4.5L3 9 M3 4v5h5 M4 13a8 8 0 0 0 14.5 4.5L21 15 M21 20v-5h-5",
  puzzle:
    "M10 4a2 2 0 1 1 4 0v2h4v4h-2a2 2 0 1 0 0 4h2v4h-4v-2a2 2 0 1 0-4 0v2H6v-4h2a2 2 0 1 0 0-4H6V6h4z",
  network:
    "M6 4a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M18 4a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M12 16a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M7.5 7.5l3.5 8.5 M16.5 7.5L13 16 M8 6h8",
  save: "M5 3h11l3 3v15H5z M8 3v5h8V3 M8 21v-7h8v7",
  saveAll: "M7 3h10l3 3v13H7z M10 3v4h6V3 M4 7v14h13",
  closeOthers: "M4 4h16v16H4z M9 9l6 6 M15 9l-6 6",
  closeAll: "M3 7h14v14H3z M7 3h14v14 M7 11l6 6 M13 11l-6 6",
  palette: "M3 5h18v14H3z M7 10l3 2-3 2 M12 15h5",
  trailMode: "M4 12h3l2-4 2 8 2-4h7",
  route: "M5 19a2 2 0 1 0 0-4 2 2 0 0 0 0 4zM19 9a2 2 0 1 0 0-4 2 2 0 0 0 0 4zM7 17l10-10",
  download: "M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4M7 10l5 5 5-5M12 15V3",
  magnifier: "M11 19a8 8 0 1 0 0-16 8 8 0 0 0 0 16zM21 21l-4.35-4.35",
  target: "M12 22a10 10 0 1 0 0-20 10 10 0 0 0 0 20zM12 16a4 4 0 1 0 0-8 4 4 0 0 0 0 8z",
  fit: "M8 3H5a2 2 0 0 0-2 2v3M21 8V5a2 2 0 0 0-2-2h-3M3 16v3a2 2 0 0 0 2 2h3M16 21h3a2 2 0 0 0 2-2v-3",
  reload: "M23 4v6h-6M1 20v-6h6M3.5 9a9 9 0 0 1 14.9-3.4L23 10M1 14l4.6 4.4A9 9 0 0 0 20.5 15",
} as const;

export type IconName = keyof typeof ICONS;

/**
 * The icon of each kind of property value, in the properties panel and the properties editor;
 * an object value has the icon of the properties themselves.
 */
export const PROPERTY_TYPE_ICONS: Record<PropertyValue["type"], IconName> = {
  string: "text",
  number: "number",
  boolean: "toggle",
  date: "calendar",
  link: "link",
  array: "list",
  object: "properties",
};
