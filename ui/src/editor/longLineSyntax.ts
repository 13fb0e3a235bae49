// Lines too long to wrap as plain text in the editors' markdown tree. A paragraph's inline
// content is parsed again as a whole after every change in it, so a note of one megabyte-long
// line would cost hundreds of milliseconds at each keystroke; the editors show such a line as
// source anyway (see lineWrapping and livePreview).
import type { BlockContext, Line, MarkdownConfig } from "@lezer/markdown";
import { LONGEST_WRAPPED_LINE } from "./lineWrapping";

const isLong = (line: Line) => line.text.length - line.pos > LONGEST_WRAPPED_LINE;

export const longLineSyntax: MarkdownConfig = {
  defineNodes: [{ name: "LongLine", block: true }],
  parseBlock: [
    {
      // Tried after every other block start, so list items, quotes, headings and code keep
      // their own structure; only what would become a paragraph's line is taken.
      name: "LongLine",
      parse(cx: BlockContext, line: Line) {
        if (!isLong(line)) return false;
        cx.addElement(cx.elt("LongLine", cx.lineStart + line.pos, cx.lineStart + line.text.length));
        cx.nextLine();
        return true;
      },
      endLeaf: (_cx, line) => isLong(line),
    },
  ],
};
