// Wiki links and embeds as single inline nodes of the editors' markdown tree. Without them the
// parser reads every "[[" as two open link brackets, and each "]" scans back over every bracket
// still open: a line of thousands of wiki links costs quadratic time at every keystroke.
import type { InlineContext, MarkdownConfig } from "@lezer/markdown";
import { tags } from "@lezer/highlight";

const OPEN = 91; // "["
const CLOSE = 93; // "]"
const BANG = 33; // "!"
const NEWLINE = 10;
// A target longer than this is left to the ordinary link rules.
const LONGEST = 4096;

// The end of the "[[...]]" that opens at `open`, or -1.
function wikiLinkEnd(cx: InlineContext, open: number): number {
  if (cx.char(open) !== OPEN || cx.char(open + 1) !== OPEN) return -1;
  const last = Math.min(cx.end - 1, open + 2 + LONGEST);
  for (let i = open + 2; i < last; i++) {
    const c = cx.char(i);
    if (c === NEWLINE || (c === OPEN && cx.char(i + 1) === OPEN)) return -1;
    if (c === CLOSE && cx.char(i + 1) === CLOSE) return i > open + 2 ? i + 2 : -1;
  }
  return -1;
}

export const wikiLinkSyntax: MarkdownConfig = {
  defineNodes: [{ name: "WikiLink", style: tags.link }],
  parseInline: [
    {
      name: "WikiLink",
      before: "Link",
      parse(cx, next, pos) {
        const open = next === BANG ? pos + 1 : pos;
        if (next !== OPEN && next !== BANG) return -1;
        const end = wikiLinkEnd(cx, open);
        return end < 0 ? -1 : cx.addElement(cx.elt("WikiLink", pos, end));
      },
    },
  ],
};
