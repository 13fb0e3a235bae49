// The note's frontmatter as a list of typed properties, and the edits of the properties panel.
//
// The reader understands flat YAML: keys at the line start, scalar values, inline lists and
// "- " item lists. Anything else a property holds (nested maps, block scalars, flow maps,
// anchors, comments inside it) makes that property read-only. Edits touch only the lines of
// the property they change and keep every other byte of the note, its line breaks included.
// The block is found where the backend finds it, and besides as an empty block when the closing
// fence follows the opening one (what "Create" writes). Every value is written so that both
// this reader and the backend's YAML 1.2 reader give it back unchanged.
import type { PropertyValue } from "../types";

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

// The backend's white space: ASCII blanks and controls 9 to 13, and Unicode White_Space.
const WS =
  "\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000";
// The backend's block: "---", white space up to a line feed, the shortest text before "\n---".
const BLOCK = new RegExp(`^---[${WS}]*\\n([\\s\\S]*?)\\n---`);
// A closing fence on the line right after the opening one: an empty block.
const EMPTY_BLOCK = /^---[ \t]*\r?\n---/;
const BLANK = new RegExp(`^[${WS}]*$`);
const KEY = /^[a-zA-Z_][a-zA-Z0-9_-]*$/;
// A key line: the key, a colon, and blanks or the end of the line before the value.
const KEY_LINE = /^([a-zA-Z_][a-zA-Z0-9_-]*):(?:[ \t]+(.*))?$/;
const ITEM_LINE = /^([ \t]*)-(?:[ \t]+(.*))?$/;

export interface FrontmatterBlock {
  contentStart: number;
  // The YAML text ends here; in a block of any lines "\n---" follows.
  contentEnd: number;
  // Where the closing "---" starts.
  closingStart: number;
  endIndex: number;
}

export function findFrontmatterBlock(text: string): FrontmatterBlock | null {
  const empty = EMPTY_BLOCK.exec(text);
  if (empty) {
    const closingStart = empty[0].length - 3;
    return {
      contentStart: closingStart,
      contentEnd: closingStart,
      closingStart,
      endIndex: empty[0].length,
    };
  }
  const match = BLOCK.exec(text);
  if (!match) return null;
  const endIndex = match[0].length;
  const contentEnd = endIndex - 4;
  return {
    contentStart: contentEnd - match[1].length,
    contentEnd,
    closingStart: contentEnd + 1,
    endIndex,
  };
}

// ---- Scalars ----------------------------------------------------------------------------

const ESCAPES: Record<string, string> = {
  "0": "\0",
  a: "\x07",
  b: "\b",
  t: "\t",
  "\t": "\t",
  n: "\n",
  v: "\v",
  f: "\f",
  r: "\r",
  e: "\x1b",
  " ": " ",
  '"': '"',
  "/": "/",
  "\\": "\\",
  N: "\u0085",
  _: "\u00a0",
  L: "\u2028",
  P: "\u2029",
};
const HEX_WIDTH: Record<string, number> = { x: 2, u: 4, U: 8 };

// A quoted YAML scalar starting at s[start]: its text and the index after the closing quote,
// or null when it does not close on this line or holds an unknown escape.
function readQuoted(s: string, start: number): { text: string; end: number } | null {
  const quote = s[start];
  let out = "";
  let i = start + 1;
  while (i < s.length) {
    const c = s[i];
    if (c === quote) {
      if (quote === "'" && s[i + 1] === "'") {
        out += "'";
        i += 2;
        continue;
      }
      return { text: out, end: i + 1 };
    }
    if (c === "\\" && quote === '"') {
      const e = s[i + 1];
      if (e !== undefined && e in ESCAPES) {
        out += ESCAPES[e];
        i += 2;
        continue;
      }
      const width = HEX_WIDTH[e];
      const hex = s.slice(i + 2, i + 2 + width);
      if (!width || !new RegExp(`^[0-9a-fA-F]{${width}}$`).test(hex)) return null;
      const code = parseInt(hex, 16);
      if (code > 0x10ffff) return null;
      out += String.fromCodePoint(code);
      i += 2 + width;
      continue;
    }
    out += c;
    i += 1;
  }
  return null;
}

// What may follow a scalar on its line: blanks, or blanks and a comment.
const TRAILER = /^(?:[ \t]*|[ \t]+#.*)$/;

// The source of one scalar value (quotes kept, a trailing comment cut), or null when the text
// is no single-line scalar: a collection, an anchor, alias or tag, a block scalar, a nested
// mapping, an unclosed quote.
function scalarSource(text: string, inFlow: boolean): string | null {
  const s = text.replace(/^[ \t]+/, "");
  if (s === "" || s.startsWith("#")) return "";
  if (s[0] === '"' || s[0] === "'") {
    const quoted = readQuoted(s, 0);
    if (!quoted || !TRAILER.test(s.slice(quoted.end))) return null;
    return s.slice(0, quoted.end);
  }
  const comment = /[ \t]#/.exec(s);
  const plain = (comment ? s.slice(0, comment.index) : s).replace(/[ \t]+$/, "");
  if (/^[[\]{},&*!|>%@`]/.test(plain) || /^[-?:](?:[ \t]|$)/.test(plain)) return null;
  if (/:(?:[ \t]|$)/.test(plain)) return null;
  if (inFlow && /[,[\]{}]/.test(plain)) return null;
  return plain;
}

// The text of a scalar source: quotes taken off and escapes read.
function scalarText(source: string): string {
  if (source[0] === '"' || source[0] === "'") return readQuoted(source, 0)?.text ?? source;
  return source;
}

const NUMBER = /^-?\d+(\.\d+)?$/;
const DATE_TIME = /^\d{4}-\d{2}-\d{2}(T|\s)?\d{2}:\d{2}(:\d{2})?$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const LINK = /^\[\[([\s\S]*)\]\]$/;

// The typed value of one scalar's text, as written in the frontmatter.
export function inferPropertyValue(text: string): PropertyValue {
  const v = text.trim();
  if (v === "true" || v === "false") return { type: "boolean", value: v === "true" };
  if (NUMBER.test(v)) return { type: "number", value: parseFloat(v) };
  if (DATE_TIME.test(v) || DATE.test(v)) return { type: "date", value: v };
  const quote = v[0];
  const enclosed = v.length >= 2 && (quote === '"' || quote === "'") && v.endsWith(quote);
  const quoted = enclosed ? readQuoted(v, 0) : null;
  let inner: string;
  if (quoted && quoted.end === v.length) {
    inner = quoted.text;
  } else {
    inner = v.replace(/^["']/, "").replace(/["']$/, "");
    if (enclosed && quote === '"') inner = inner.replace(/\\([\\"])/g, "$1");
  }
  const link = LINK.exec(enclosed ? inner : v);
  if (link) return { type: "link", value: link[1] };
  return { type: "string", value: inner };
}

// Plain scalars the YAML 1.2 core schema reads as null, a boolean or a number.
const CORE_NON_TEXT = [
  /^(?:~|null|Null|NULL)$/,
  /^(?:true|True|TRUE|false|False|FALSE)$/,
  /^[-+]?[0-9]+$/,
  /^0o[0-7]+$/,
  /^0x[0-9a-fA-F]+$/,
  /^[-+]?(?:\.[0-9]+|[0-9]+(?:\.[0-9]*)?)(?:[eE][-+]?[0-9]+)?$/,
  /^[-+]?\.(?:inf|Inf|INF)$/,
  /^\.(?:nan|NaN|NAN)$/,
];

// Characters that need quoting: YAML indicators, quotes, controls and invisible line breaks.
const NEEDS_QUOTES =
  /[:#[\]{}|>&*!?'",%@`\u0000-\u001f\u007f-\u009f\u2028\u2029\ufeff\ufffe\uffff\ud800-\udfff]/u;

// Whether a text can be written as a plain scalar and read back as the same text by this
// reader and by a YAML core-schema reader, in a block and inside an inline list.
function canWriteBare(s: string): boolean {
  if (s === "" || s !== s.trim() || NEEDS_QUOTES.test(s) || s.startsWith("-")) return false;
  if (CORE_NON_TEXT.some((pattern) => pattern.test(s))) return false;
  const back = inferPropertyValue(s);
  return back.type === "string" && back.value === s;
}

// A YAML double-quoted scalar that reads back as exactly this text.
function quoteYaml(s: string): string {
  let out = '"';
  for (const ch of s) {
    const code = ch.codePointAt(0)!;
    if (ch === "\\") out += "\\\\";
    else if (ch === '"') out += '\\"';
    else if (ch === "\n") out += "\\n";
    else if (ch === "\t") out += "\\t";
    else if (ch === "\r") out += "\\r";
    else if (code >= 0xd800 && code <= 0xdfff) out += "\\uFFFD";
    else if (code < 0x20 || (code >= 0x7f && code <= 0x9f)) {
      out += "\\x" + code.toString(16).padStart(2, "0");
    } else if ([0x2028, 0x2029, 0xfeff, 0xfffe, 0xffff].includes(code)) {
      out += "\\u" + code.toString(16).padStart(4, "0");
    } else out += ch;
  }
  return out + '"';
}

function formatText(s: string): string {
  return canWriteBare(s) ? s : quoteYaml(s);
}

// The decimal form of a number without an exponent, which both readers take as a number.
function formatNumber(n: number | null): string {
  if (n === null || Number.isNaN(n)) return ".nan";
  if (!Number.isFinite(n)) return n > 0 ? ".inf" : "-.inf";
  const s = String(n);
  const exp = /^(-?)(\d)(?:\.(\d+))?e([-+]\d+)$/.exec(s);
  if (!exp) return s;
  const [, sign, lead, rest = "", power] = exp;
  const digits = lead + rest;
  const point = 1 + Number(power);
  if (point <= 0) return `${sign}0.${"0".repeat(-point)}${digits}`;
  if (point >= digits.length) return sign + digits + "0".repeat(point - digits.length);
  return `${sign}${digits.slice(0, point)}.${digits.slice(point)}`;
}

export function formatYamlValue(value: PropertyValue, depth = 0): string {
  const indent = "  ".repeat(depth);
  switch (value.type) {
    case "string":
      return formatText(value.value);
    case "number":
      return formatNumber(value.value);
    case "boolean":
      return value.value ? "true" : "false";
    case "date": {
      const back = inferPropertyValue(value.value);
      const bare = back.type === "date" && back.value === value.value;
      return bare ? value.value : formatText(value.value);
    }
    case "link":
      return quoteYaml(`[[${value.value}]]`);
    case "array": {
      const items = value.value;
      if (items.length === 0) return "[]";
      if (items.length <= 3 && items.every((i) => i.type === "string" && i.value.length < 20)) {
        return `[${items.map((i) => formatYamlValue(i, 0)).join(", ")}]`;
      }
      return "\n" + items.map((i) => `${indent}  - ${formatYamlValue(i, depth + 1)}`).join("\n");
    }
    case "object": {
      const entries = Object.entries(value.value);
      if (entries.length === 0) return "{}";
      return (
        "\n" +
        entries
          .map(([k, v]) => `${indent}  ${k}:${separated(formatYamlValue(v, depth + 1))}`)
          .join("\n")
      );
    }
    default:
      return "";
  }
}

// A value after "key:": a blank before a value on the same line, nothing before block lines.
function separated(formatted: string): string {
  return formatted.startsWith("\n") ? formatted : ` ${formatted}`;
}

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

// Removes the property's lines; a block left with nothing but blank lines goes as a whole,
// with the line break after it.
export function removeProperty(text: string, key: string): string {
  const { block, lines: blockLineList, entries } = layoutOf(text);
  const gone = entries.filter((e) => e.key === key);
  if (!block || gone.length === 0) return text;
  const kept = blockLineList.filter((l) => !gone.some((e) => l.start >= e.from && l.start < e.to));
  if (kept.every((l) => BLANK.test(l.text))) {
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
  if (!KEY.test(key)) {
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

// Appends a property at the end of the block (in place of a block of blank lines); a note
// without a block gets one in front.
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
  const empty = BLANK.test(text.slice(block.contentStart, block.contentEnd));
  const from = empty ? (blockLineList[0]?.start ?? closing) : closing;
  return { ok: true, text: text.slice(0, from) + added + text.slice(closing) };
}

// An empty block, the two fences on consecutive lines, in front of a note that has none.
export function createFrontmatter(text: string): string {
  if (findFrontmatterBlock(text)) return text;
  const eol = text.includes("\r\n") ? "\r\n" : "\n";
  return `---${eol}---${eol}${eol}${text}`;
}

// The initial value of a property added with the given type.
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
