// What a note's diagram source becomes before the diagram library reads it. The library builds
// and measures its labels in the page before its output reaches the graphic sanitiser, so
// markup in a label would become a live element (with its handlers) first: the source is made
// free of markup that can carry script on the way in, as the drawing is on the way out.

// Formatting tags the library draws in labels; they stay when they carry no attributes.
const BARE_TAGS = new Set(["b", "br", "em", "i", "s", "small", "strong", "sub", "sup", "u"]);
const BARE_TAG = /^<(\/?)([a-zA-Z]+)\s*(\/?)>/;
// The library's own entity for "<": it draws it as the character, never as markup.
const LESS_THAN_ENTITY = "#lt;";

/**
 * Every "<" that could open a tag (before a letter, "/", "!" or "?") is written as the
 * library's entity, so the tag shows as text, except the bare formatting tags above. A "<"
 * right after another stays: "<<name>>" is an annotation of class and state diagrams, drawn
 * as «name», never as a tag.
 */
export function withoutMarkup(source: string): string {
  let out = "";
  let from = 0;
  for (let i = source.indexOf("<"); i !== -1; i = source.indexOf("<", i + 1)) {
    if (!/[a-zA-Z/!?]/.test(source[i + 1] ?? "") || source[i - 1] === "<") continue;
    const bare = BARE_TAG.exec(source.slice(i, i + 16));
    if (bare !== null && BARE_TAGS.has(bare[2].toLowerCase())) continue;
    out += source.slice(from, i) + LESS_THAN_ENTITY;
    from = i + 1;
  }
  return out + source.slice(from);
}

// Sequence diagrams' actor menus ("link", "links", "details" statements) are dropped before
// drawing: the library would give each menu an inline click handler, and "details" reads an
// element of the page by its id. Statements end at a line break or ";", as the library reads them.
const MENU_STATEMENT = /^\s*(?:links?|details)\b/i;

export function withoutActorMenus(source: string): string {
  if (!/\bsequenceDiagram\b/i.test(source)) return source;
  return source
    .split(/(?<=[\n;])/)
    .map((statement) =>
      MENU_STATEMENT.test(statement) ? statement.replace(/[^\n;]+/, "") : statement,
    )
    .join("");
}

/** The source as the diagram library is given it. */
export function diagramSource(source: string): string {
  return withoutMarkup(withoutActorMenus(source));
}
