// The main area's note: the properties panel above the active tab shown as the reading view,
// the live preview or the source editor.
//
// The editors and the reading view, with the editor library and the markdown engine they
// need, are script chunks of their own, out of the page's first script: they load just after the
// first paint, or at once when a vault is open or a tab is shown before that. A reading tab shown
// before they arrive stays blank until then; an editing tab takes its keys in the meantime
// (TypeAhead).
import {
  Match,
  Show,
  Switch,
  createEffect,
  createMemo,
  createSignal,
  lazy,
  onMount,
} from "solid-js";
import { useEventBus } from "../core/eventBus";
import { loadMarkdownEngine } from "../render/markdownRenderer";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { EmptyState } from "./EmptyState";
import { PropertiesEditor } from "./PropertiesEditor";
import { Spinner } from "../shared/Spinner";
import { keepTabScroll } from "./tabScroll";
import { TypeAhead } from "./TypeAhead";
import "./editor.css";

const LivePreviewEditor = lazy(() =>
  import("./LivePreviewEditor").then((module) => ({ default: module.LivePreviewEditor })),
);
const SourceEditor = lazy(() =>
  import("./SourceEditor").then((module) => ({ default: module.SourceEditor })),
);
const ReadingView = lazy(() =>
  Promise.all([import("../render/ReadingView"), loadMarkdownEngine()]).then(([module]) => ({
    default: module.ReadingView,
  })),
);

const [readingLoaded, setReadingLoaded] = createSignal(false);
const [editorsLoaded, setEditorsLoaded] = createSignal(false);
let noteViewsLoading: Promise<void> | null = null;

/**
 * Loads the note views' chunks, once for the page: the reading view's (the lighter) asked for
 * first, each view shown as soon as its own are there; resolves when every one is.
 */
export function loadNoteViews(): Promise<void> {
  noteViewsLoading ??= Promise.all([
    ReadingView.preload().then(() => void setReadingLoaded(true)),
    Promise.all([LivePreviewEditor.preload(), SourceEditor.preload()]).then(
      () => void setEditorsLoaded(true),
    ),
  ]).then(
    () => undefined,
    (error: unknown) => {
      noteViewsLoading = null;
      throw error;
    },
  );
  return noteViewsLoading;
}

type Shown = "empty" | "reading" | "live-preview" | "source";

export function EditorPane() {
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const eventBus = useEventBus();
  const [collapsed, setCollapsed] = createSignal(false);
  const tab = () => editorStore.getActiveTab();
  const loadViews = () =>
    loadNoteViews().catch((error) =>
      console.error("[EditorPane] Failed to load the editors:", error),
    );
  createEffect(() => {
    if ((readingLoaded() && editorsLoaded()) || (!vaultStore.state.isOpen && !tab())) return;
    void loadViews();
  });
  // A frame's callbacks run before its paint; a task queued from one runs after it.
  onMount(() => requestAnimationFrame(() => setTimeout(() => void loadViews(), 0)));
  const reading = () => tab()?.viewMode === "reading";
  const shown = createMemo<Shown>(() => {
    const active = tab();
    if (!active) return "empty";
    if (active.viewMode === "reading") return "reading";
    return active.editingMode ?? "live-preview";
  });

  let pane: HTMLDivElement | undefined;
  keepTabScroll({
    pane: () => pane,
    tab,
    view: shown,
    setScrollPosition: (tabId, position) => editorStore.setScrollPosition(tabId, position),
    bus: eventBus,
  });

  return (
    <div class="editor-pane" ref={pane}>
      <Show when={editorStore.state.loading}>
        <div class="editor-loading-overlay">
          <Spinner size="large" label="Loading" />
          <span class="editor-loading-text">Loading note...</span>
        </div>
      </Show>
      <Show when={tab()}>
        <PropertiesEditor
          collapsed={collapsed()}
          onToggleCollapse={() => setCollapsed((c) => !c)}
          readOnly={reading()}
        />
      </Show>
      <Switch fallback={<EmptyState />}>
        <Match when={shown() === "reading" && tab()}>
          {(active) => (
            <div class="editor-content">
              <Show when={readingLoaded()}>
                <ReadingView
                  content={active().content}
                  noteId={active().noteId}
                  class="p-4"
                  openAt={active().scrollPosition ?? 0}
                  notePath={vaultStore.findNoteById(active().noteId)?.filePath ?? active().title}
                />
              </Show>
            </div>
          )}
        </Match>
        <Match when={shown() === "live-preview"}>
          <Show when={editorsLoaded()} fallback={<TypeAhead />}>
            <LivePreviewEditor />
          </Show>
        </Match>
        <Match when={shown() === "source"}>
          <Show when={editorsLoaded()} fallback={<TypeAhead />}>
            <SourceEditor />
          </Show>
        </Match>
      </Switch>
    </div>
  );
}
