// The root of the page: the workspace with the tab bar and editor pane (or the graph view) in
// its main area, the palette, settings dialog, context menu, toasts and the new-note dialog
// over it. It starts the built-in plugins, then installs the global shortcuts (its fixed ones,
// then the commands' own hotkeys) and follows links clicked in rendered notes.
import { createSignal, lazy, onCleanup, onMount, Show, Suspense } from "solid-js";
import { dispatchWindowEvent, useEventBus, type Subscription } from "../core/eventBus";
import { usePluginManager } from "../core/pluginManager";
import { useSettingsStore } from "../core/settingsStore";
import { EditorPane } from "../editor/EditorPane";
import { builtinPlugins, startBuiltinPlugins } from "../plugins";
import { createVaultLinks } from "../plugins/core-wikilinks/vaultLinks";
import { errorText } from "../core/errorText";
import { useCommandClient } from "../core/commandClient";
import { useGraphStore } from "../graph/graphStore";
import { useBreadcrumbStore } from "../stores/breadcrumbStore";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { CommandPalette } from "../workspace/CommandPalette";
import { ContextMenu } from "../workspace/ContextMenu";
import { SettingsDialog } from "../workspace/settings/SettingsDialog";
import { ToastHost } from "../workspace/ToastHost";
import { TabBar } from "../workspace/tabs/TabBar";
import { WorkspaceLayout } from "../workspace/WorkspaceLayout";
import { commandForKey } from "./commandHotkeys";
import { NewNoteDialog } from "./NewNoteDialog";
import "./app.css";

// The graph view is loaded with its drawing libraries only when first shown.
const GraphView = lazy(() =>
  import("../graph/GraphView").then((module) => ({ default: module.GraphView })),
);

export const NO_VAULT_ALERT = 'Please open a vault first (click "Open Vault" in the sidebar)';
export const NEW_NOTE_FOCUS_DELAY_MS = 50;

const RIGHT_PANEL_VIEWS = new Set(["backlinks", "outlinks", "tags", "properties", "outline"]);

type MainView = "editor" | "graph";

export interface AppRootProps {
  // Starts the plugins before shortcuts and bus listeners exist; the built-in start by default.
  startPlugins?: () => Promise<void>;
  // The page's alert, replaceable in tests.
  alert?: (message: string) => void;
}

export function AppRoot(props: AppRootProps) {
  const eventBus = useEventBus();
  const pluginManager = usePluginManager();
  const settingsStore = useSettingsStore();
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const commandClient = useCommandClient();
  const graphStore = useGraphStore();
  const breadcrumbStore = useBreadcrumbStore();
  const vaultLinks = createVaultLinks(vaultStore);
  const [paletteOpen, setPaletteOpen] = createSignal(false);
  const [settingsOpen, setSettingsOpen] = createSignal(false);
  const [newNoteOpen, setNewNoteOpen] = createSignal(false);
  const [newNoteTitle, setNewNoteTitle] = createSignal("");
  const [newNoteError, setNewNoteError] = createSignal<string | null>(null);
  const [mainView, setMainView] = createSignal<MainView>("editor");

  const alertUser = (message: string) =>
    (props.alert ?? ((text: string) => window.alert(text)))(message);
  const graphEnabled = () => pluginManager.getPlugin("core-graph")?.state === "enabled";
  const showGraph = () => mainView() === "graph" && graphEnabled();

  let newNoteInput: HTMLInputElement | undefined;
  let focusTimer: ReturnType<typeof setTimeout> | undefined;

  function openNewNoteDialog() {
    if (!vaultStore.state.isOpen) {
      alertUser(NO_VAULT_ALERT);
      return;
    }
    setNewNoteTitle("");
    setNewNoteError(null);
    setNewNoteOpen(true);
    clearTimeout(focusTimer);
    focusTimer = setTimeout(() => newNoteInput?.focus(), NEW_NOTE_FOCUS_DELAY_MS);
  }

  function closeNewNoteDialog() {
    setNewNoteOpen(false);
  }

  async function createNewNote() {
    const title = newNoteTitle().trim();
    if (title === "") return;
    if (!vaultStore.state.isOpen) {
      setNewNoteError("Please open a vault first");
      return;
    }
    try {
      const note = await vaultStore.createNote(title);
      await editorStore.openNote(note.id);
      setNewNoteTitle("");
      setNewNoteOpen(false);
      setMainView("editor");
    } catch (error) {
      setNewNoteError(errorText(error));
    }
  }

  function requestGraphView() {
    if (!graphEnabled()) return;
    setMainView(mainView() === "graph" ? "editor" : "graph");
  }

  async function openFromGraph(noteId: string) {
    try {
      await editorStore.openNote(noteId);
      setMainView("editor");
    } catch (error) {
      console.error("[AppRoot] Failed to open note from the graph:", error);
    }
  }

  // A link clicked in a rendered note opens in the active tab: a note the link names by the
  // wiki-link rule by its id, any other target by title.
  async function followClickedLink(payload: { sourceId?: string; targetTitle?: string }) {
    const targetTitle = payload?.targetTitle ?? "";
    try {
      const source = vaultStore.state.notes.find((note) => note.id === payload?.sourceId);
      const named = vaultLinks.resolve(targetTitle);
      const opened = named
        ? await editorStore.openNoteInPlace(named.id)
        : await editorStore.openNoteByTitleInPlace(targetTitle);
      if (!opened || source === undefined) return;
      const target =
        named ??
        vaultStore.state.notes.find((n) => n.title.toLowerCase() === targetTitle.toLowerCase());
      if (target === undefined) return;
      await eventBus.emit("navigation:link-followed", {
        sourceId: source.id,
        sourceTitle: source.title,
        targetId: target.id,
        targetTitle: target.title,
        direction: "outlink",
      });
    } catch (error) {
      console.error("Failed to navigate to note:", targetTitle, error);
    }
  }

  function onKeyDown(event: KeyboardEvent) {
    // A layer that took the key (a hotkey recorder, an editor binding) keeps it.
    if (event.defaultPrevented) return;
    if (event.metaKey || event.ctrlKey) {
      switch (event.key) {
        case "k":
        case "o":
          event.preventDefault();
          setPaletteOpen(true);
          return;
        case "s":
          event.preventDefault();
          void editorStore.saveActiveTab();
          return;
        case "n":
          event.preventDefault();
          openNewNoteDialog();
          return;
        case ",":
          event.preventDefault();
          setSettingsOpen(true);
          return;
        case "w": {
          event.preventDefault();
          const tab = editorStore.getActiveTab();
          // The store's close writes a dirty tab before it goes.
          if (tab !== undefined) void editorStore.closeTab(tab.id);
          return;
        }
      }
    }
    if (event.key === "Escape" && newNoteOpen()) {
      event.preventDefault();
      closeNewNoteDialog();
      return;
    }
    const command = commandForKey(
      event,
      pluginManager.getCommands(),
      settingsStore.state.hotkeyOverrides,
    );
    if (command !== undefined) {
      event.preventDefault();
      void pluginManager.executeCommand(command.id);
    }
  }

  onMount(() => {
    let disposed = false;
    const subscriptions: Subscription[] = [];
    onCleanup(() => {
      disposed = true;
      clearTimeout(focusTimer);
      for (const subscription of subscriptions) subscription.unsubscribe();
      window.removeEventListener("keydown", onKeyDown);
    });
    const plugins = () =>
      builtinPlugins({ commandClient, editorStore, vaultStore, graphStore, breadcrumbStore });
    const start = props.startPlugins ?? (() => startBuiltinPlugins(pluginManager, plugins()));
    void start()
      .catch((error) => console.error("[AppRoot] Plugin start failed:", error))
      .then(() => {
        if (disposed) return;
        subscriptions.push(
          eventBus.on("ui:command-palette-opened", () => setPaletteOpen(true)),
          eventBus.on("ui:settings-opened", () => setSettingsOpen(true)),
          eventBus.on("link:clicked", (payload) => followClickedLink(payload)),
          // The plugins' toggle commands: the graph switches the main area, the others show
          // their view in the right panel.
          eventBus.on("ui:panel-toggled", (payload) => {
            const panel = payload?.panel;
            if (panel === "graph") requestGraphView();
            else if (RIGHT_PANEL_VIEWS.has(panel)) {
              dispatchWindowEvent("rightpanel:set-view", { view: panel });
            }
          }),
        );
        window.addEventListener("keydown", onKeyDown);
      });
  });

  return (
    <>
      <WorkspaceLayout
        onNewNote={openNewNoteDialog}
        onOpenCommandPalette={() => setPaletteOpen(true)}
        onOpenSettings={() => setSettingsOpen(true)}
        onGraphViewRequested={requestGraphView}
      >
        <div class="app-main">
          <Show
            when={showGraph()}
            fallback={
              <>
                <TabBar onNewNote={openNewNoteDialog} />
                <div class="app-editor">
                  <EditorPane />
                </div>
              </>
            }
          >
            <div class="app-editor" data-main-view="graph">
              <Suspense>
                <GraphView onOpenNote={(id) => void openFromGraph(id)} />
              </Suspense>
            </div>
          </Show>
        </div>
      </WorkspaceLayout>
      <CommandPalette isOpen={paletteOpen()} onClose={() => setPaletteOpen(false)} />
      <SettingsDialog open={settingsOpen()} onClose={() => setSettingsOpen(false)} />
      <ContextMenu />
      <ToastHost />
      <NewNoteDialog
        open={newNoteOpen()}
        title={newNoteTitle()}
        error={newNoteError()}
        onTitleChange={setNewNoteTitle}
        onCreate={() => void createNewNote()}
        onClose={closeNewNoteDialog}
        inputRef={(element) => (newNoteInput = element)}
      />
    </>
  );
}
