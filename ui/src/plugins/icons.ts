// Outline icons of the built-in commands: SVG path data for a 24 by 24 box, drawn with a
// stroke and no fill by whoever shows them.
export const ICONS = {
  files: "M3 6a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v10a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z",
  save: "M5 3h11l3 3v15H5z M8 3v5h8V3 M8 21v-7h8v7",
  saveAll: "M7 3h10l3 3v13H7z M10 3v4h6V3 M4 7v14h13",
  close: "M6 6l12 12 M18 6L6 18",
  closeOthers: "M4 4h16v16H4z M9 9l6 6 M15 9l-6 6",
  closeAll: "M3 7h14v14H3z M7 3h14v14 M7 11l6 6 M13 11l-6 6",
  sidebar: "M3 4h18v16H3z M9 4v16",
  palette: "M3 5h18v14H3z M7 10l3 2-3 2 M12 15h5",
  settings:
    "M12 9a3 3 0 1 0 0 6a3 3 0 1 0 0-6 M12 2v3 M12 19v3 M4.9 4.9l2.1 2.1 M17 17l2.1 2.1 M2 12h3 M19 12h3 M4.9 19.1L7 17 M17 7l2.1-2.1",
  search: "M10 4a6 6 0 1 0 0 12a6 6 0 1 0 0-12 M14.5 14.5L20 20",
  graph:
    "M6 4a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M18 4a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M12 16a2 2 0 1 0 0 4a2 2 0 1 0 0-4 M7.5 7.5l3.5 8.5 M16.5 7.5L13 16 M8 6h8",
  backlinks: "M10 14a4 4 0 0 1 0-6l3-3a4 4 0 0 1 6 6l-1.5 1.5 M3 21l7-7 M3 16v5h5",
  outlinks: "M14 10a4 4 0 0 1 0 6l-3 3a4 4 0 0 1-6-6l1.5-1.5 M21 3l-7 7 M16 3h5v5",
  outline: "M4 6h16 M8 12h12 M12 18h8 M4 12h1 M8 18h1",
  tags: "M3 12V4h8l10 10-8 8z M7.5 7.5h.01",
  properties: "M4 6h4 M12 6h8 M4 12h4 M12 12h8 M4 18h4 M12 18h8",
  trailMode: "M4 12h3l2-4 2 8 2-4h7",
  back: "M15 18l-6-6 6-6",
  forward: "M9 18l6-6-6-6",
  clearTrail: "M4 7h16 M9 7V4h6v3 M6 7l1 13h10l1-13",
} as const;
