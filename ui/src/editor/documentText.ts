// The editor's document as one string, for the store: kept by applying each change to the
// string before it. Joining the document again on every keystroke walks all its lines and
// leaves a string of as many pieces for the next reader to copy; applying a keystroke costs the
// size of the change, and the pieces it leaves are two slices of a string already whole.
import type { ChangeSet, Text } from "@codemirror/state";

/** The text that `changes` turn `text` into; `text` holds the document before them, "\n"-joined. */
export function applyChanges(text: string, changes: ChangeSet): string {
  let result = "";
  let at = 0;
  changes.iterChanges((fromA, toA, _fromB, _toB, inserted) => {
    result += text.slice(at, fromA) + inserted.toString();
    at = toA;
  });
  return result + text.slice(at);
}

/**
 * Follows one editor's document. `next` answers the document's text after an update, from the
 * changes and the document they made; `reset` forgets the text, for a document replaced as a
 * whole, and the next call joins it once. A text whose length does not fit the changes is not
 * the document they started from, and is joined again as well.
 */
export function createDocumentText() {
  let known: string | null = null;
  return {
    next(changes: ChangeSet, doc: Text): string {
      known =
        known !== null && known.length === changes.length
          ? applyChanges(known, changes)
          : doc.toString();
      return known;
    },
    reset(): void {
      known = null;
    },
  };
}
