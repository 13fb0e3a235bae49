// Text typed into a tab before its editor exists (while the editor's script chunk loads): it
// goes where the editor will place its cursor, and the cursor after it, so the editor opens
// on the text as if it had been there for the keys.
import type { CursorPosition } from "../stores/editorState";
import { noteLineBreak } from "./lineBreak";

export interface TypedText {
  content: string;
  cursor: CursorPosition;
}

/**
 * Inserts `typed` (with "\n" line breaks, as a text field gives it) into `content` at `cursor`,
 * clamped to the text as the editor clamps it, or at the start without one; line breaks follow
 * the note's own.
 */
export function insertTyped(
  content: string,
  cursor: CursorPosition | undefined,
  typed: string,
): TypedText {
  const lines: { from: number; length: number }[] = [];
  const lineEnd = /\r\n|\r|\n/g;
  let from = 0;
  for (let match = lineEnd.exec(content); match !== null; match = lineEnd.exec(content)) {
    lines.push({ from, length: match.index - from });
    from = match.index + match[0].length;
  }
  lines.push({ from, length: content.length - from });

  const lineIndex = Math.min(Math.max(cursor?.line ?? 0, 0), lines.length - 1);
  const line = lines[lineIndex];
  const ch = Math.min(Math.max(cursor?.ch ?? 0, 0), line.length);
  const at = line.from + ch;
  const typedLines = typed.replace(/\r\n?/g, "\n").split("\n");
  const last = typedLines[typedLines.length - 1];
  return {
    content: content.slice(0, at) + typedLines.join(noteLineBreak(content)) + content.slice(at),
    cursor: {
      line: lineIndex + typedLines.length - 1,
      ch: typedLines.length === 1 ? ch + last.length : last.length,
    },
  };
}
