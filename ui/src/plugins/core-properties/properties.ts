// The note's frontmatter properties as the properties panel shows them: read by the properties
// editor's reader, so that the panel and the editor above the note never disagree on what a
// property holds. The backend's YAML reader is the authority for stored properties.
import { formatYamlValue, parseFrontmatterProperties } from "../../core/frontmatter";
import type { PropertyValue } from "../../core/types";

export type PanelProperty =
  | { key: string; type: "string" | "date" | "link"; value: string }
  | { key: string; type: "number"; value: number | null }
  | { key: string; type: "boolean"; value: boolean }
  | { key: string; type: "array"; value: string[] };

// An array item, or a value the panel has no row type for, as text.
function valueAsText(value: PropertyValue): string {
  switch (value.type) {
    case "string":
    case "date":
      return value.value;
    case "number":
      return String(value.value);
    case "boolean":
      return value.value ? "true" : "false";
    case "link":
      return `[[${value.value}]]`;
    case "array":
      return value.value.map(valueAsText).join(", ");
    case "object":
      return formatYamlValue(value).trim();
  }
}

function panelProperty(key: string, value: PropertyValue): PanelProperty {
  switch (value.type) {
    case "string":
    case "date":
    case "link":
      return { key, type: value.type, value: value.value };
    case "number":
      return { key, type: "number", value: value.value };
    case "boolean":
      return { key, type: "boolean", value: value.value };
    case "array":
      return { key, type: "array", value: value.value.map(valueAsText) };
    case "object":
      return { key, type: "string", value: valueAsText(value) };
  }
}

export function extractProperties(text: string): PanelProperty[] {
  return parseFrontmatterProperties(text).properties.map((p) => panelProperty(p.key, p.value));
}

export const ACCENT_KEYS: ReadonlySet<string> = new Set([
  "tags",
  "aliases",
  "cssclass",
  "publish",
  "created",
  "modified",
  "date",
]);

/**
 * A date as the locale's short form; a plain day is read as local time so it never shifts a day.
 */
export function formatDate(value: string, locale?: string): string {
  const day = /^(\d{4})-(\d{2})-(\d{2})$/.exec(value);
  const date = day
    ? new Date(Number(day[1]), Number(day[2]) - 1, Number(day[3]))
    : new Date(value.replace(" ", "T"));
  if (Number.isNaN(date.getTime())) return value;
  // The Date constructor rolls 2024-13-45 over into 2025; such a day is shown as written.
  if (day && date.getMonth() !== Number(day[2]) - 1) return value;
  return date.toLocaleDateString(locale, { year: "numeric", month: "short", day: "numeric" });
}
