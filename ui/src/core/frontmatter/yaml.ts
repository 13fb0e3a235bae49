// Single-line YAML scalars as the frontmatter reader takes them and as its edits write them:
// quoted and plain scalars read to their text, a text typed as a property value, and every
// value written so that both this reader and the backend's YAML 1.2 reader give it back
// unchanged.
import type { PropertyValue } from "../types";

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

/**
 * A quoted YAML scalar starting at s[start]: its text and the index after the closing quote,
 * or null when it does not close on this line or holds an unknown escape.
 */
export function readQuoted(s: string, start: number): { text: string; end: number } | null {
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

/** What may follow a scalar on its line: blanks, or blanks and a comment. */
export const TRAILER = /^(?:[ \t]*|[ \t]+#.*)$/;

/**
 * The source of one scalar value (quotes kept, a trailing comment cut), or null when the text
 * is no single-line scalar: a collection, an anchor, alias or tag, a block scalar, a nested
 * mapping, an unclosed quote.
 */
export function scalarSource(text: string, inFlow: boolean): string | null {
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

/** The text of a scalar source: quotes taken off and escapes read. */
export function scalarText(source: string): string {
  if (source[0] === '"' || source[0] === "'") return readQuoted(source, 0)?.text ?? source;
  return source;
}

const NUMBER = /^-?\d+(\.\d+)?$/;
const DATE_TIME = /^\d{4}-\d{2}-\d{2}(T|\s)?\d{2}:\d{2}(:\d{2})?$/;
const DATE = /^\d{4}-\d{2}-\d{2}$/;
const LINK = /^\[\[([\s\S]*)\]\]$/;

/** The typed value of one scalar's text, as written in the frontmatter. */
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

/** A value after "key:": a blank before a value on the same line, nothing before block lines. */
export function separated(formatted: string): string {
  return formatted.startsWith("\n") ? formatted : ` ${formatted}`;
}
