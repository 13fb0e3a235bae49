// The note's frontmatter as a list of typed properties, and the edits of the properties
// editor and the properties panel.
//
// The reader understands flat YAML: keys at the line start, scalar values, inline lists and
// "- " item lists. Anything else a property holds (nested maps, block scalars, flow maps,
// anchors, comments inside it) makes that property read-only. Edits touch only the lines of
// the property they change and keep every other byte of the note, its line breaks included.
// The backend's YAML reader is the authority for stored properties.
import type { PropertyValue } from "../types";
import {
  findFrontmatterBlock,
  isBlankText,
  splitFrontmatter,
  type FrontmatterBlock,
} from "./block";
import {
  formatYamlValue,
  inferPropertyValue,
  readQuoted,
  scalarSource,
  scalarText,
  separated,
  TRAILER,
} from "./yaml";

export type { PropertyValue };

export interface Property {
  key: string;
  value: PropertyValue;
  // The value is shown as its source text and cannot be edited here.
  readOnly?: boolean;
}

export interface ParsedFrontmatter {
  raw: string;
  properties: Property[];
  // One past the closing "---"; 0 when the note has no block.
  endIndex: number;
}

const PROPERTY_KEY = /^[a-zA-Z_][a-zA-Z0-9_-]*$/;
// A key line: the key, a colon, and blanks or the end of the line before the value.
const KEY_LINE = /^([a-zA-Z_][a-zA-Z0-9_-]*):(?:[ \t]+(.*))?$/;
const ITEM_LINE = /^([ \t]*)-(?:[ \t]+(.*))?$/;

function propertyText(key: string, value: PropertyValue): string {
  return `${key}:${separated(formatYamlValue(value, 0))}`;
}

export function buildFrontmatter(properties: Property[]): string {
  if (properties.length === 0) return "";
  return `---\n${properties.map((p) => propertyText(p.key, p.value)).join("\n")}\n---`;
}

// ---- Reading ----------------------------------------------------------------------------

interface Line {
  start: number;
  // End of the line's text (a carriage return before the line feed is not part of it).
  end: number;
  // After the line feed.
  next: number;
  text: string;
}

interface Entry extends Property {
  // The key line's start and the key's end.
  from: number;
  keyEnd: number;
  // After the line break of the property's last line.
  to: number;
  eol: string;
}

interface Layout {
  block: FrontmatterBlock | null;
  lines: Line[];
  entries: Entry[];
  eol: string;
}

// The lines of the block's YAML, each with the line break that ends it (the last one's is
// the line feed before the closing "---").
function blockLines(text: string, block: FrontmatterBlock): Line[] {
  const lines: Line[] = [];
  let start = block.contentStart;
  while (start < block.closingStart) {
    const feed = text.indexOf("\n", start);
    const end = feed > start && text[feed - 1] === "\r" ? feed - 1 : feed;
    lines.push({ start, end, next: feed + 1, text: text.slice(start, end) });
    start = feed + 1;
  }
  return lines;
}

const isBlankOrComment = (line: string) => /^[ \t]*(?:#.*)?$/.test(line);
// A line that goes on with the property above it: indented, or a list item at the line start.
const continues = (line: string) => /^[ \t]+[^\s#]/.test(line) || /^-(?:[ \t]|$)/.test(line);

function readInlineList(source: string): string[] | null {
  let i = 1;
  const items: string[] = [];
  for (;;) {
    while (source[i] === " " || source[i] === "\t") i++;
    if (source[i] === "]") break;
    if (i >= source.length) return null;
    if (source[i] === '"' || source[i] === "'") {
      const quoted = readQuoted(source, i);
      if (!quoted) return null;
      items.push(quoted.text);
      i = quoted.end;
    } else {
      let j = i;
      while (j < source.length && source[j] !== "," && source[j] !== "]") j++;
      const part = source.slice(i, j);
      const plain = /(?:^|[ \t])#/.test(part) ? null : scalarSource(part, true);
      if (plain === null) return null;
      // Parts left empty between commas are dropped.
      if (plain !== "") items.push(plain);
      i = j;
    }
    while (source[i] === " " || source[i] === "\t") i++;
    if (source[i] === ",") i++;
    else if (source[i] !== "]") return null;
  }
  return TRAILER.test(source.slice(i + 1)) ? items : null;
}

const strings = (items: string[]): PropertyValue => ({
  type: "array",
  value: items.map((value) => ({ type: "string", value })),
});

// The value of one property from the text after its colon and its continuation lines.
function readValue(first: string, rest: string[]): PropertyValue | null {
  const head = first.trim();
  if (rest.length > 0) {
    if (scalarSource(head, false) !== "") return null;
    const items: string[] = [];
    let indent: string | null = null;
    for (const line of rest) {
      if (/^[ \t]*$/.test(line)) continue;
      const item = ITEM_LINE.exec(line);
      if (!item || (indent !== null && item[1] !== indent)) return null;
      indent = item[1];
      const source = scalarSource(item[2] ?? "", false);
      if (source === null || source === "") return null;
      items.push(scalarText(source));
    }
    return strings(items);
  }
  if (head.startsWith("[")) {
    const items = readInlineList(head);
    return items && strings(items);
  }
  const source = scalarSource(head, false);
  if (source === null) return null;
  if (source === "") return strings([]);
  return inferPropertyValue(source);
}

// The source of a value the reader cannot represent, its continuation lines unindented.
function readOnlyText(first: string, rest: string[]): string {
  const body = rest.filter((l) => l.trim() !== "");
  const indent = body.length ? Math.min(...body.map((l) => /^[ \t]*/.exec(l)![0].length)) : 0;
  const head = first.trim();
  return [...(head ? [head] : []), ...rest.map((l) => l.slice(indent))].join("\n");
}

function layoutOf(text: string): Layout {
  const block = findFrontmatterBlock(text);
  if (!block) return { block, lines: [], entries: [], eol: text.includes("\r\n") ? "\r\n" : "\n" };
  const lines = blockLines(text, block);
  const eolOf = (line: Line) => (line.next - line.end === 2 ? "\r\n" : "\n");
  const entries: Entry[] = [];
  for (let i = 0; i < lines.length; i++) {
    const keyLine = KEY_LINE.exec(lines[i].text);
    if (!keyLine) continue;
    // The property runs on over continuation lines; blank and comment lines count only when
    // more of the property follows them.
    let last = i;
    for (let j = i + 1; j < lines.length; j++) {
      if (continues(lines[j].text)) last = j;
      else if (!isBlankOrComment(lines[j].text)) break;
    }
    const rest = lines.slice(i + 1, last + 1).map((l) => l.text);
    const first = keyLine[2] ?? "";
    const hasComments = rest.some((l) => /^[ \t]*#/.test(l));
    const value = hasComments ? null : readValue(first, rest);
    entries.push({
      key: keyLine[1],
      value: value ?? { type: "string", value: readOnlyText(first, rest) },
      ...(value ? {} : { readOnly: true }),
      from: lines[i].start,
      keyEnd: lines[i].start + keyLine[1].length,
      to: lines[last].next,
      eol: eolOf(lines[i]),
    });
    i = last;
  }
  const opening = text[block.closingStart - 2] === "\r" ? "\r\n" : "\n";
  return { block, lines, entries, eol: lines.length > 0 ? eolOf(lines[0]) : opening };
}

export function parseFrontmatterProperties(text: string): ParsedFrontmatter {
  const { block, entries } = layoutOf(text);
  if (!block) return { raw: "", properties: [], endIndex: 0 };
  return {
    raw: text.slice(block.contentStart, block.contentEnd),
    properties: entries.map(({ key, value, readOnly }) =>
      readOnly ? { key, value, readOnly } : { key, value },
    ),
    endIndex: block.endIndex,
  };
}

// ---- Edits ------------------------------------------------------------------------------

export type EditResult = { ok: true; text: string } | { ok: false; error: string };

function lines(key: string, value: PropertyValue, eol: string): string {
  return propertyText(key, value).split("\n").join(eol) + eol;
}

// Replaces the given ranges, each [from, to), by its text; ranges do not overlap.
function splice(text: string, edits: { from: number; to: number; insert: string }[]): string {
  let out = text;
  for (const edit of [...edits].sort((a, b) => b.from - a.from)) {
    out = out.slice(0, edit.from) + edit.insert + out.slice(edit.to);
  }
  return out;
}

export function setPropertyValue(text: string, key: string, value: PropertyValue): string {
  const { entries } = layoutOf(text);
  return splice(
    text,
    entries
      .filter((e) => e.key === key)
      .map((e) => ({ from: e.from, to: e.to, insert: lines(key, value, e.eol) })),
  );
}

/**
 * Removes the property's lines; a block left with nothing but blank lines goes as a whole,
 * with the line break after it.
 */
export function removeProperty(text: string, key: string): string {
  const { block, lines: blockLineList, entries } = layoutOf(text);
  const gone = entries.filter((e) => e.key === key);
  if (!block || gone.length === 0) return text;
  const kept = blockLineList.filter((l) => !gone.some((e) => l.start >= e.from && l.start < e.to));
  if (kept.every((l) => isBlankText(l.text))) {
    let end = block.endIndex;
    if (text.startsWith("\r\n", end)) end += 2;
    else if (text[end] === "\n") end += 1;
    return text.slice(end);
  }
  return splice(
    text,
    gone.map((e) => ({ from: e.from, to: e.to, insert: "" })),
  );
}

export function propertyKeyError(
  properties: Property[],
  key: string,
  current?: string,
): string | null {
  if (!PROPERTY_KEY.test(key)) {
    return 'A name starts with a letter or "_" and holds only letters, digits, "_" and "-"';
  }
  if (key !== current && properties.some((p) => p.key === key)) {
    return `A property named "${key}" already exists`;
  }
  return null;
}

export function renameProperty(text: string, key: string, newKey: string): EditResult {
  const { entries } = layoutOf(text);
  const error = propertyKeyError(entries, newKey, key);
  if (error) return { ok: false, error };
  const edits = entries
    .filter((e) => e.key === key)
    .map((e) => ({ from: e.from, to: e.keyEnd, insert: newKey }));
  return { ok: true, text: splice(text, edits) };
}

/**
 * Appends a property at the end of the block (in place of a block of blank lines); a note
 * without a block gets one in front.
 */
export function addProperty(text: string, key: string, value: PropertyValue): EditResult {
  const { block, lines: blockLineList, entries, eol } = layoutOf(text);
  const error = propertyKeyError(entries, key);
  if (error) return { ok: false, error };
  if (!block) {
    const head = buildFrontmatter([{ key, value }]).split("\n").join(eol);
    return { ok: true, text: head + eol + eol + text };
  }
  const added = lines(key, value, eol);
  const closing = block.closingStart;
  const empty = isBlankText(text.slice(block.contentStart, block.contentEnd));
  const from = empty ? (blockLineList[0]?.start ?? closing) : closing;
  return { ok: true, text: text.slice(0, from) + added + text.slice(closing) };
}

/**
 * The properties panel's own form: one "key: value" line, the value as typed, added before the
 * closing fence with the line break that ends the line above (a block is made when the text
 * has none). A key the reader would not accept, or one already present, gives an error text.
 */
export function addPropertyLine(
  text: string,
  key: string,
  value: string,
): { text: string } | { error: string } {
  const name = key.trim();
  if (!PROPERTY_KEY.test(name)) {
    return { error: "Start with a letter or _, then letters, digits, - or _" };
  }
  if (parseFrontmatterProperties(text).properties.some((p) => p.key === name)) {
    return { error: "Property already exists" };
  }
  const line = `${name}: ${value.trim()}`.trimEnd();
  const { block, closingStart } = splitFrontmatter(text);
  if (block === null) {
    const eol = text.includes("\r\n") ? "\r\n" : "\n";
    return { text: `---${eol}${line}${eol}---${eol}${text}` };
  }
  const eol = text[closingStart - 2] === "\r" ? "\r\n" : "\n";
  return { text: `${text.slice(0, closingStart)}${line}${eol}${text.slice(closingStart)}` };
}

/** An empty block, the two fences on consecutive lines, in front of a note that has none. */
export function createFrontmatter(text: string): string {
  if (findFrontmatterBlock(text)) return text;
  const eol = text.includes("\r\n") ? "\r\n" : "\n";
  return `---${eol}---${eol}${eol}${text}`;
}

/** The initial value of a property added with the given type. */
export function initialValue(type: PropertyValue["type"], now = new Date()): PropertyValue {
  switch (type) {
    case "number":
      return { type, value: 0 };
    case "boolean":
      return { type, value: false };
    case "date":
      return { type, value: now.toISOString().slice(0, 10) };
    case "array":
      return { type, value: [] };
    case "object":
      return { type, value: {} };
    case "link":
      return { type, value: "" };
    default:
      return { type: "string", value: "" };
  }
}
