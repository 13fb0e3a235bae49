// Callout blocks (a blockquote opened by "[!type]") and their icons. Works on the markdown
// engine's HTML; no DOM, so the parse worker shares it.
import { escapeHtml, unescapeHtml } from "./text";

const svg = (body: string, size = 18) =>
  `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="${size}" height="${size}" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">${body}</svg>`;

const NOTE_ICON = svg(
  '<circle cx="12" cy="12" r="10"/><line x1="12" y1="7" x2="12" y2="13"/><line x1="12" y1="17" x2="12.01" y2="17"/>',
);
const TRIANGLE_ICON = svg(
  '<path d="M10.29 3.86L1.82 18a2 2 0 0 0 1.71 3h16.94a2 2 0 0 0 1.71-3L13.71 3.86a2 2 0 0 0-3.42 0z"/><line x1="12" y1="9" x2="12" y2="13"/><line x1="12" y1="17" x2="12.01" y2="17"/>',
);

const ICONS: Record<string, string> = {
  note: NOTE_ICON,
  tip: svg(
    '<path d="M9 18h6"/><path d="M10 22h4"/><path d="M8 14.5A6 6 0 1 1 16 14.5c-.8.7-1 1.5-1 2.5H9c0-1-.2-1.8-1-2.5z"/><line x1="12" y1="1" x2="12" y2="2"/><line x1="3" y1="9" x2="4" y2="9"/><line x1="20" y1="9" x2="21" y2="9"/><line x1="5.6" y1="2.6" x2="6.3" y2="3.3"/><line x1="18.4" y1="2.6" x2="17.7" y2="3.3"/>',
  ),
  info: svg(
    '<circle cx="12" cy="12" r="10"/><line x1="12" y1="16" x2="12" y2="11"/><line x1="12" y1="7.5" x2="12.01" y2="7.5"/>',
  ),
  warning: TRIANGLE_ICON,
  danger: TRIANGLE_ICON,
  success: svg('<circle cx="12" cy="12" r="10"/><polyline points="8 12.5 11 15.5 16.5 9"/>'),
  question: svg(
    '<circle cx="12" cy="12" r="10"/><path d="M9.1 9a3 3 0 0 1 5.8 1c0 2-3 3-3 3"/><line x1="12" y1="17" x2="12.01" y2="17"/>',
  ),
  failure: svg(
    '<circle cx="12" cy="12" r="10"/><line x1="15" y1="9" x2="9" y2="15"/><line x1="9" y1="9" x2="15" y2="15"/>',
  ),
  bug: svg(
    '<circle cx="12" cy="14" r="5"/><line x1="12" y1="9" x2="12" y2="19"/><path d="M9 6l1.5 3"/><path d="M15 6l-1.5 3"/><line x1="3" y1="12" x2="7" y2="13"/><line x1="21" y1="12" x2="17" y2="13"/><line x1="3" y1="19" x2="7.5" y2="17"/><line x1="21" y1="19" x2="16.5" y2="17"/>',
  ),
  example: svg(
    '<line x1="4" y1="6" x2="20" y2="6"/><line x1="4" y1="10" x2="20" y2="10"/><line x1="4" y1="14" x2="20" y2="14"/><line x1="4" y1="18" x2="20" y2="18"/>',
  ),
  abstract: svg(
    '<path d="M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2"/><rect x="8" y="2" width="8" height="4" rx="1"/>',
  ),
  quote: svg(
    '<path d="M3 21c3 0 7-1 7-8V5c0-1.3-.8-2-2-2H4c-1.3 0-2 .7-2 2v6c0 1.3.7 2 2 2h3c0 4-1.5 5.5-4 6z"/><path d="M15 21c3 0 7-1 7-8V5c0-1.3-.8-2-2-2h-4c-1.3 0-2 .7-2 2v6c0 1.3.7 2 2 2h3c0 4-1.5 5.5-4 6z"/>',
  ),
};

const CHEVRON = svg('<polyline points="9 18 15 12 9 6"/>', 16);

export function calloutIcon(type: string): string {
  return ICONS[type] ?? NOTE_ICON;
}

// A blockquote that opens a callout: its first paragraph starts with the marker.
const CALLOUT_HEAD = /^\s*\n?<p[^>]*>\[!([\w-]+)\]([+-])?\s*([^<\n]*?)(?:<br\s*\/?>|\n|<\/p>)/i;
const MARKER_PIECE = /^<p[^>]*>\[!([\w-]+)\]([+-])?\s*([^<\n]*?)(?:<br\s*\/?>|\n|<\/p>)([\s\S]*)$/i;
const MARKER_PARAGRAPH = /<p[^>]*>\[![\w-]+\]/i;

const LINE_ATTRS = /\s(data-source-(?:line|end))="(\d+)"/g;

function lineAttrsOf(openTag: string): string {
  return [...openTag.matchAll(LINE_ATTRS)].map((m) => ` ${m[1]}="${m[2]}"`).join("");
}

// Calls `replace` on each outermost blockquote with its opening tag and inner HTML, matching
// nested blockquotes by depth so that an inner closing tag does not end the outer one.
function mapBlockquotes(html: string, replace: (openTag: string, inner: string) => string): string {
  const tags = /<(\/?)blockquote(?:\s[^>]*)?>/gi;
  let out = "";
  let pos = 0;
  let depth = 0;
  let start = 0;
  let innerStart = 0;
  let openTag = "";
  for (let m = tags.exec(html); m !== null; m = tags.exec(html)) {
    if (m[1] === "") {
      if (depth === 0) {
        start = m.index;
        innerStart = tags.lastIndex;
        openTag = m[0];
      }
      depth++;
    } else if (depth > 0 && --depth === 0) {
      out += html.slice(pos, start) + replace(openTag, html.slice(innerStart, m.index));
      pos = tags.lastIndex;
    }
  }
  return out + html.slice(pos);
}

// Offsets of the marker paragraphs that are not inside a nested blockquote.
function topLevelMarkerOffsets(inner: string): number[] {
  const scan = /<(\/?)blockquote(?:\s[^>]*)?>|<p[^>]*>\[![\w-]+\]/gi;
  const offsets: number[] = [];
  let depth = 0;
  for (let m = scan.exec(inner); m !== null; m = scan.exec(inner)) {
    if (m[1] === "") depth++;
    else if (m[1] === "/") depth = Math.max(0, depth - 1);
    else if (depth === 0) offsets.push(m.index);
  }
  return offsets;
}

function defaultTitle(type: string): string {
  return type
    .split("-")
    .map((part) => part.charAt(0).toUpperCase() + part.slice(1).toLowerCase())
    .join(" ");
}

function nestedBlockquotes(html: string): string {
  return mapBlockquotes(html, (openTag, inner) =>
    MARKER_PARAGRAPH.test(inner)
      ? buildCallouts(inner, lineAttrsOf(openTag))
      : `<div class="callout-nested">${nestedBlockquotes(inner)}</div>`,
  );
}

function buildOne(piece: string, lineAttrs: string): string {
  const m = MARKER_PIECE.exec(piece);
  if (m === null) return piece;
  const word = m[1];
  const type = word.toLowerCase();
  const sign = m[2];
  // The title comes from the engine's HTML: undo its escaping before escaping it for ours.
  const title = m[3].trim() === "" ? defaultTitle(word) : unescapeHtml(m[3].trim());
  let rest = m[4].replace(/^\s*<\/p>\s*/i, "").replace(/^\s*\n/, "");
  rest = nestedBlockquotes(rest);
  const trimmed = rest.trim();
  if (trimmed !== "" && !trimmed.startsWith("<")) {
    rest = /<\/p>$/i.test(trimmed) && !/<p[\s>]/i.test(trimmed) ? `<p>${rest}` : `<p>${rest}</p>`;
  }
  const foldClass = sign === "-" ? " callout-folded" : sign === "+" ? " callout-foldable" : "";
  const foldIcon = sign ? `<div class="callout-fold-icon">${CHEVRON}</div>` : "";
  return (
    `<div class="callout callout-${type}${foldClass}" data-callout="${type}"${lineAttrs}>` +
    `<div class="callout-title">${foldIcon}<div class="callout-icon">${calloutIcon(type)}</div>` +
    `<div class="callout-title-text">${escapeHtml(title)}</div></div>` +
    `<div class="callout-content">${rest}</div></div>`
  );
}

function buildCallouts(inner: string, lineAttrs: string): string {
  const offsets = topLevelMarkerOffsets(inner);
  const cuts = [0, ...offsets.filter((o) => o > 0), inner.length];
  const pieces: string[] = [];
  for (let i = 0; i + 1 < cuts.length; i++) {
    const piece = inner.slice(cuts[i], cuts[i + 1]);
    if (piece.trim() !== "") pieces.push(piece.trim());
  }
  return pieces.map((piece, i) => buildOne(piece, i === 0 ? lineAttrs : "")).join("\n");
}

/**
 * Turns every blockquote that opens with a callout marker into a callout; other blockquotes stay,
 * with callouts inside them converted too.
 */
export function renderCallouts(html: string): string {
  return mapBlockquotes(html, (openTag, inner) =>
    CALLOUT_HEAD.test(inner)
      ? buildCallouts(inner, lineAttrsOf(openTag))
      : `${openTag}${renderCallouts(inner)}</blockquote>`,
  );
}
