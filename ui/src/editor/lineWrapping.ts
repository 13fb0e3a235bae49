// Line wrapping for both editors, except in a note that holds a line too long to wrap: the
// editor then lays out only the visible part of that line, where wrapping makes it measure and
// draw far more of it on every scroll and keystroke.
import { StateField, type Text, type Transaction } from "@codemirror/state";
import { EditorView } from "@codemirror/view";

export const LONGEST_WRAPPED_LINE = 10_000;

// One walk over the lines' texts: looking each line up by number costs a descent of the
// document's tree, which a note of a hundred thousand lines feels.
function holdsLongLine(doc: Text, from = 1, to = doc.lines): boolean {
  for (const iter = doc.iterLines(from, to + 1); !iter.next().done;)
    if (iter.value.length > LONGEST_WRAPPED_LINE) return true;
  return false;
}

// Only the lines an edit touched can have become too long. Once a note shows unwrapped it stays
// so while it is shown: deleting its long line does not bring the wrapping back.
function editMadeLongLine(tr: Transaction): boolean {
  let found = false;
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    const doc = tr.state.doc;
    found ||= holdsLongLine(doc, doc.lineAt(fromB).number, doc.lineAt(toB).number);
  });
  return found;
}

export const wrapShortLines = StateField.define<boolean>({
  create: (state) => holdsLongLine(state.doc),
  update: (unwrapped, tr) => unwrapped || (tr.docChanged && editMadeLongLine(tr)),
  provide: (field) =>
    EditorView.contentAttributes.from(field, (unwrapped) =>
      unwrapped ? ({} as Record<string, string>) : { class: "cm-lineWrapping" },
    ),
});
