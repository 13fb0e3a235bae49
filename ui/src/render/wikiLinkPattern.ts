// The wiki-link and embed patterns every scanner of note text uses, as the backend's parser reads
// links: "[[", a target of characters other than "]" and "|", optionally "|" and an alias of
// characters other than "]", then "]]". Neither part may hold a line end or a further "[[".
//
// That last rule keeps each scan linear in the text: a run that fails to close stops at the next
// opening or line end instead of reaching on to the end of the text, so a note of openings that
// never close is read in one pass instead of one pass per opening.

// One character of a target: not "]", "|" or a line end, and a "[" only when no "[" follows.
const TARGET_CHAR = String.raw`(?:[^\]|\[\n]|\[(?!\[))`;
// One character of an alias: the same, with "|" allowed.
const ALIAS_CHAR = String.raw`(?:[^\]\[\n]|\[(?!\[))`;
// One character of an embed's name: as a target's, and not "#" either.
const NAME_CHAR = String.raw`(?:[^\]|#\[\n]|\[(?!\[))`;

/** Groups: 1 target, 2 alias (when a "|" is present). */
export const WIKI_LINK_SOURCE = String.raw`\[\[(${TARGET_CHAR}+)(?:\|(${ALIAS_CHAR}+))?\]\]`;
/** Groups: 1 name, 2 section after "#", 3 alias or size after "|". */
export const EMBED_SOURCE = String.raw`!\[\[(${NAME_CHAR}+)(?:#(${TARGET_CHAR}+))?(?:\|(${ALIAS_CHAR}+))?\]\]`;

/** For `replace` and `matchAll`, which start each scan afresh. */
export const WIKI_LINK = new RegExp(WIKI_LINK_SOURCE, "g");
export const EMBED = new RegExp(EMBED_SOURCE, "g");
