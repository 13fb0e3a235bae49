// Reading a note's frontmatter properties for the properties panel: "key: value" lines with
// typed scalars, bracketed arrays and indented dash lists. Only the panel's own light reading;
// the backend's YAML reader is the authority for stored properties.
import { frontmatterLines, splitFrontmatter } from "./frontmatter";

export type PanelPropertyType = "string" | "number" | "boolean" | "date" | "array";

export type PanelProperty =
  | { key: string; type: "string" | "date"; value: string }
  | { key: string; type: "number"; value: number }
  | { key: string; type: "boolean"; value: boolean }
  | { key: string; type: "array"; value: string[] };

const KEY_LINE = /^([A-Za-z0-9_-]+):\s*(.*)$/;
const INDENTED_ITEM = /^\s+-\s*(.*)$/;
const NUMBER = /^-?\d+(\.\d+)?$/;
const DATE = /^\d{4}-\d{2}-\d{2}(?:[T\s]?\d{2}:\d{2}(?::\d{2})?)?$/;

function stripQuotes(value: string): string {
  let out = value;
  if (out.startsWith('"') || out.startsWith("'")) out = out.slice(1);
  if (out.endsWith('"') || out.endsWith("'")) out = out.slice(0, -1);
  return out;
}

// The type is decided on the text as written, so a quoted "true" stays a string.
function scalar(key: string, value: string): PanelProperty {
  if (value === "true" || value === "false")
    return { key, type: "boolean", value: value === "true" };
  if (NUMBER.test(value)) return { key, type: "number", value: Number(value) };
  if (DATE.test(value)) return { key, type: "date", value };
  return { key, type: "string", value: stripQuotes(value) };
}

export function extractProperties(text: string): PanelProperty[] {
  const { block } = splitFrontmatter(text);
  if (block === null) return [];
  const out: PanelProperty[] = [];
  let pendingKey: string | null = null;
  let items: string[] = [];
  const close = () => {
    if (pendingKey !== null) out.push({ key: pendingKey, type: "array", value: items });
    pendingKey = null;
    items = [];
  };
  for (const line of frontmatterLines(block)) {
    if (pendingKey !== null) {
      const item = INDENTED_ITEM.exec(line);
      if (item) {
        const value = item[1].trim();
        if (value !== "") items.push(value);
        continue;
      }
      close();
    }
    const m = KEY_LINE.exec(line);
    if (!m) continue;
    const key = m[1];
    const value = m[2].trim();
    if (value === "" || value === "[]") {
      pendingKey = key;
      items = [];
    } else if (value.startsWith("[") && value.endsWith("]")) {
      const pieces = value
        .slice(1, -1)
        .split(",")
        .map((p) => stripQuotes(p.trim()))
        .filter((p) => p !== "");
      out.push({ key, type: "array", value: pieces });
    } else {
      out.push(scalar(key, value));
    }
  }
  close();
  return out;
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

// A date as the locale's short form; a plain day is read as local time so it never shifts a day.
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

const KEY = /^[A-Za-z0-9_-]+$/;

// The text with one "key: value" line added at the end of its frontmatter block (a block is
// made when the text has none). A key the reader would not accept, or one already present,
// gives an error text instead.
export function addPropertyLine(
  text: string,
  key: string,
  value: string,
): { text: string } | { error: string } {
  const name = key.trim();
  if (!KEY.test(name)) return { error: "Use letters, digits, - or _ in the name" };
  if (extractProperties(text).some((p) => p.key === name))
    return { error: "Property already exists" };
  const line = `${name}: ${value.trim()}`.trimEnd();
  const { block, blockEnd } = splitFrontmatter(text);
  if (block === null) {
    const eol = text.includes("\r\n") ? "\r\n" : "\n";
    return { text: `---${eol}${line}${eol}---${eol}${text}` };
  }
  // A CRLF block gets a CRLF line, put before the CR that ends its last line.
  const crlf = block.endsWith("\r");
  const end = crlf ? blockEnd - 1 : blockEnd;
  return { text: `${text.slice(0, end)}${crlf ? "\r\n" : "\n"}${line}${text.slice(end)}` };
}
