// What the source and the live-preview editor share: the outline's line highlight, the two
// reconfigurable slots, the note's own line separator, and taking over text from the store.
import { autocompletion, type CompletionSource } from "@codemirror/autocomplete";
import {
  Annotation,
  StateEffect,
  StateField,
  Text,
  type ChangeSpec,
  type Extension,
} from "@codemirror/state";
import { Decoration, EditorView, type DecorationSet } from "@codemirror/view";

/** Marks a transaction that takes over text from the store, so it is not sent back as an edit. */
export const takeOver = Annotation.define<boolean>();

export const setHighlightLine = StateEffect.define<number>();
export const clearHighlightLine = StateEffect.define<null>();
const highlightLine = Decoration.line({ class: "cm-highlight-line" });

/** At most one highlighted line: the start of the line the outline jumped to. */
export const highlightedLineField = StateField.define<DecorationSet>({
  create: () => Decoration.none,
  update(value, tr) {
    let next = value.map(tr.changes);
    for (const effect of tr.effects) {
      if (effect.is(setHighlightLine)) next = Decoration.set([highlightLine.range(effect.value)]);
      else if (effect.is(clearHighlightLine)) next = Decoration.none;
    }
    return next;
  },
  provide: (field) => EditorView.decorations.from(field),
});

export const highlightTheme = EditorView.baseTheme({
  ".cm-highlight-line": {
    backgroundColor: "rgba(86, 156, 214, 0.25)",
    transition: "background-color 0.3s ease",
  },
});

export function autocompletionConfig(sources: readonly CompletionSource[]): Extension {
  return autocompletion({
    activateOnTyping: true,
    maxRenderedOptions: 20,
    icons: false,
    ...(sources.length > 0 ? { override: [...sources] } : {}),
  });
}

export { noteLineBreak, usesCrlf } from "./lineBreak";

/**
 * The change that turns the document into the given text as the smallest replaced range, so
 * the cursor and folds elsewhere stay; null when both hold the same text.
 */
export function outsideChange(doc: Text, text: string): ChangeSpec | null {
  const target = text.replace(/\r\n?/g, "\n");
  const current = doc.toString();
  if (current === target) return null;
  let prefix = 0;
  const max = Math.min(current.length, target.length);
  while (prefix < max && current.charCodeAt(prefix) === target.charCodeAt(prefix)) prefix++;
  let suffix = 0;
  while (
    suffix < max - prefix &&
    current.charCodeAt(current.length - 1 - suffix) ===
      target.charCodeAt(target.length - 1 - suffix)
  ) {
    suffix++;
  }
  return {
    from: prefix,
    to: current.length - suffix,
    insert: Text.of(target.slice(prefix, target.length - suffix).split("\n")),
  };
}
