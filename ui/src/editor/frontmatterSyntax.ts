// The frontmatter block in the editors' markdown tree: one node from the opening "---" to the
// end of the closing fence's line, found where the rest of the interface finds it. Without it
// the markdown reads the block's last lines and the closing "---" as a setext heading and its
// fences as rules; with it the block carries no markdown styling, and the frontmatter
// extension colours it as YAML.
import type { Input } from "@lezer/common";
import type { BlockContext, Line, MarkdownConfig } from "@lezer/markdown";
import { findFrontmatterBlock } from "../core/frontmatter";

// The closing fence is looked for in growing reads, so a long note is read whole only when it
// has an opening fence and no closing one.
const FIRST_READ = 4096;

// Where the closing fence of a block that opens the document starts, or null without a block.
function closingFenceStart(input: Input): number | null {
  for (let length = FIRST_READ; ; length *= 4) {
    const end = Math.min(length, input.length);
    const block = findFrontmatterBlock(input.read(0, end));
    if (block !== null) return block.closingStart;
    if (end === input.length) return null;
  }
}

// The parser's document: a block parser sees lines only, and finding the closing fence needs
// the text ahead of the opening one.
const inputOf = (cx: BlockContext): Input => (cx as unknown as { input: Input }).input;

export const frontmatterSyntax: MarkdownConfig = {
  defineNodes: [{ name: "Frontmatter", block: true }],
  parseBlock: [
    {
      name: "Frontmatter",
      before: "HorizontalRule",
      parse(cx: BlockContext, line: Line) {
        if (cx.lineStart !== 0 || !line.text.startsWith("---")) return false;
        const closing = closingFenceStart(inputOf(cx));
        if (closing === null) return false;
        while (cx.lineStart < closing) if (!cx.nextLine()) break;
        cx.nextLine();
        cx.addElement(cx.elt("Frontmatter", 0, cx.prevLineEnd()));
        return true;
      },
    },
  ],
};
