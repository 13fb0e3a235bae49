// The main area's note: the properties panel above the active tab shown as the reading view,
// the live preview or the source editor.
import { Match, Show, Switch, createMemo, createSignal } from "solid-js";
import { useEventBus } from "../core/eventBus";
import { ReadingView } from "../render/ReadingView";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { EmptyState } from "./EmptyState";
import { LivePreviewEditor } from "./LivePreviewEditor";
import { PropertiesEditor } from "./PropertiesEditor";
import { SourceEditor } from "./SourceEditor";
import { Spinner } from "../shared/Spinner";
import { keepTabScroll } from "./tabScroll";
import "./editor.css";

type Shown = "empty" | "reading" | "live-preview" | "source";

export function EditorPane() {
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const eventBus = useEventBus();
  const [collapsed, setCollapsed] = createSignal(false);
  const tab = () => editorStore.getActiveTab();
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
              <ReadingView
                content={active().content}
                noteId={active().noteId}
                class="p-4"
                notePath={vaultStore.findNoteById(active().noteId)?.filePath ?? active().title}
              />
            </div>
          )}
        </Match>
        <Match when={shown() === "live-preview"}>
          <LivePreviewEditor />
        </Match>
        <Match when={shown() === "source"}>
          <SourceEditor />
        </Match>
      </Switch>
    </div>
  );
}
