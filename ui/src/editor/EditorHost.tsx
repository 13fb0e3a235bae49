// One code editor on the editor store's active tab: created with the tab's text, following
// the tab as it changes, passing every edit back, answering outline jumps, and swapping the
// plugins' extensions in while it runs.
import { Compartment, EditorState, type Extension } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { createEffect, on, onCleanup, onMount, untrack } from "solid-js";
import { useEventBus, type Subscription } from "../core/eventBus";
import { useExtensionRegistry } from "../core/extensionRegistry";
import { useEditorStore, type EditorTab } from "../stores/editorStore";
import {
  autocompletionConfig,
  clearHighlightLine,
  highlightTheme,
  highlightedLineField,
  noteLineBreak,
  outsideChange,
  setHighlightLine,
  takeOver,
} from "./editorCore";
import { createDocumentText } from "./documentText";

export const HIGHLIGHT_MS = 2000;

/** The pieces each editor places in its own order. */
export interface EditorParts {
  autocompletion: Extension;
  updateListener: Extension;
  registry: Extension;
  highlightedLine: Extension;
}

export interface EditorHostProps {
  // Names the editor on its container, beside "editor-container".
  class: string;
  extensions: (parts: EditorParts) => Extension[];
  // Runs once the view exists, with the tab it was created for.
  onCreate?: (view: EditorView, tab: EditorTab) => void;
}

export function EditorHost(props: EditorHostProps) {
  const extensionRegistry = useExtensionRegistry();
  const editorStore = useEditorStore();
  const eventBus = useEventBus();
  let parent!: HTMLDivElement;
  let view: EditorView | undefined;
  let tabId: string | null = null;
  let noteId: string | null = null;
  // The store's text that the document last matched (the one it was made from, or the one last
  // sent), so that its echo is recognised without comparing texts of megabytes.
  let lastSent: string | null = null;
  // The note's own line break, used for the text sent back.
  let lineBreak: "\r\n" | "\n" = "\n";
  let highlightTimer: ReturnType<typeof setTimeout> | undefined;
  let jumps: Subscription | undefined;
  const autocompletionSlot = new Compartment();
  const registrySlot = new Compartment();

  // Every change passes through it, taken-over ones too, so it always follows the document.
  const documentText = createDocumentText();

  const updateListener = EditorView.updateListener.of((update) => {
    if (!update.docChanged) return;
    const text = documentText.next(update.changes, update.state.doc);
    if (tabId === null) return;
    if (update.transactions.every((tr) => tr.annotation(takeOver))) return;
    const doc = update.state.doc;
    lastSent = lineBreak === "\n" ? text : doc.sliceString(0, doc.length, lineBreak);
    editorStore.updateContent(tabId, lastSent);
  });

  const createState = (text: string) => {
    lineBreak = noteLineBreak(text);
    documentText.reset();
    return EditorState.create({
      doc: text,
      extensions: props.extensions({
        autocompletion: autocompletionSlot.of(
          autocompletionConfig(extensionRegistry.getAllAutocompleteSources()),
        ),
        updateListener,
        registry: registrySlot.of(extensionRegistry.getAllExtensions()),
        highlightedLine: [highlightedLineField, highlightTheme],
      }),
    });
  };

  // Another note starts over with its own text and history; the same note changed elsewhere
  // takes the new text as one change that is never passed back.
  function follow(tab: Pick<EditorTab, "id" | "noteId" | "content">): void {
    const v = view!;
    tabId = tab.id;
    if (tab.noteId !== noteId) {
      noteId = tab.noteId;
      lastSent = tab.content;
      v.setState(createState(tab.content));
      return;
    }
    if (tab.content === lastSent) return;
    if (/[\r\n]/.test(tab.content)) lineBreak = noteLineBreak(tab.content);
    const change = outsideChange(v.state.doc, tab.content);
    if (change !== null) v.dispatch({ changes: change, annotations: takeOver.of(true) });
  }

  function jumpToLine(payload: { line?: unknown } | undefined): void {
    const line = payload?.line;
    const v = view;
    if (!v || typeof line !== "number" || !Number.isInteger(line)) return;
    if (line < 1 || line > v.state.doc.lines) return;
    const pos = v.state.doc.line(line).from;
    v.dispatch({
      selection: { anchor: pos },
      effects: [EditorView.scrollIntoView(pos, { y: "center" }), setHighlightLine.of(pos)],
    });
    v.focus();
    clearTimeout(highlightTimer);
    highlightTimer = setTimeout(() => {
      view?.dispatch({ effects: clearHighlightLine.of(null) });
    }, HIGHLIGHT_MS);
  }

  onMount(() => {
    const tab = untrack(() => editorStore.getActiveTab());
    if (!tab) return;
    tabId = tab.id;
    noteId = tab.noteId;
    view = new EditorView({ state: createState(tab.content), parent });
    lastSent = tab.content;
    props.onCreate?.(view, tab);
    jumps = eventBus.on("outline:scroll-to-line", jumpToLine);

    createEffect(() => {
      const active = editorStore.getActiveTab();
      if (!active) return;
      // Read the three fields this editor follows; other changes of the tab pass it by.
      const next = { id: active.id, noteId: active.noteId, content: active.content };
      untrack(() => follow(next));
    });

    createEffect(
      on(
        () => extensionRegistry.state.version,
        (version) => {
          if (version <= 0 || !view) return;
          view.dispatch({
            effects: [
              autocompletionSlot.reconfigure(
                autocompletionConfig(untrack(extensionRegistry.getAllAutocompleteSources)),
              ),
              registrySlot.reconfigure(untrack(extensionRegistry.getAllExtensions)),
            ],
          });
        },
        { defer: true },
      ),
    );
  });

  onCleanup(() => {
    jumps?.unsubscribe();
    clearTimeout(highlightTimer);
    if (view && tabId !== null) {
      // The cursor is kept with the tab, so the live preview opens there again.
      const head = view.state.selection.main.head;
      const line = view.state.doc.lineAt(head);
      const id = tabId;
      untrack(() => editorStore.setCursorPosition(id, line.number - 1, head - line.from));
    }
    view?.destroy();
    view = undefined;
  });

  return <div ref={parent} class={`editor-container ${props.class}`} />;
}
