// The root of the page: the workspace with the tab bar and editor pane (or a plugin's main view)
// in its main area, the palette, settings dialog, context menu, toasts and the new-note dialog
// over it. It starts the built-in plugins, then installs the keyboard shortcuts (the commands'
// hotkeys) and follows links clicked in rendered notes.
import { createSignal, onCleanup, onMount, Show, Suspense } from "solid-js";
import { Dynamic } from "solid-js/web";
import { useCommandClient } from "../core/commandClient";
import { useEventBus, type Subscription } from "../core/eventBus";
import { usePluginManager } from "../core/pluginManager";
import { useSettingsStore } from "../core/settingsStore";
import { EditorPane } from "../editor/EditorPane";
import { builtinPlugins, startBuiltinPlugins } from "../plugins";
import { errorText } from "../core/errorText";
import { useGraphStore } from "../stores/graphStore";
import { useTrailStore } from "../stores/trailStore";
import { revealLinkedSection } from "../shared/linkedSection";
import { useEditorStore } from "../stores/editorStore";
import { useVaultLinks } from "../stores/vaultLinks";
import { useVaultStore } from "../stores/vaultStore";
import { CommandPalette } from "../workspace/CommandPalette";
import { ContextMenu, useContextMenu } from "../shared/ContextMenu";
import { SettingsDialog } from "../workspace/settings/SettingsDialog";
import { ToastHost } from "../workspace/ToastHost";
import { TabBar } from "../workspace/tabs/TabBar";
import { useCloseQuestions } from "../stores/unloadGuards";
import { WorkspaceLayout } from "../workspace/WorkspaceLayout";
import { listenForCommandHotkeys } from "./commandHotkeys";
import { NewNoteDialog } from "./NewNoteDialog";
import "./app.css";

export const NO_VAULT_ALERT = 'Please open a vault first (click "Open Vault" in the sidebar)';
export const NEW_NOTE_FOCUS_DELAY_MS = 50;

// A registry key's own id: what follows the plugin id and ":".
const ownId = (key: string) => key.slice(key.indexOf(":") + 1);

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
  const graphStore = useGraphStore();
  const trailStore = useTrailStore();
  const vaultLinks = useVaultLinks();
  const closeQuestions = useCloseQuestions();
  const contextMenu = useContextMenu();
  const commandClient = useCommandClient();
  const [paletteOpen, setPaletteOpen] = createSignal(false);
  const [settingsOpen, setSettingsOpen] = createSignal(false);
  const [newNoteOpen, setNewNoteOpen] = createSignal(false);
  const [newNoteTitle, setNewNoteTitle] = createSignal("");
  const [newNoteError, setNewNoteError] = createSignal<string | null>(null);
  // The key of the main view shown instead of the editor; null for the editor.
  const [mainView, setMainView] = createSignal<string | null>(null);

  const alertUser = (message: string) =>
    (props.alert ?? ((text: string) => window.alert(text)))(message);
  // A main view whose plugin went away gives the area back to the editor.
  const shownView = () => {
    const key = mainView();
    return key === null ? undefined : pluginManager.getMainViews().find((v) => v.id === key);
  };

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
      setMainView(null);
    } catch (error) {
      setNewNoteError(errorText(error));
    }
  }

  // Shows the main view, or the editor again when that view is shown.
  function requestMainView(key: string) {
    if (!pluginManager.getMainViews().some((view) => view.id === key)) return;
    setMainView(shownView()?.id === key ? null : key);
  }

  async function openFromMainView(noteId: string) {
    try {
      await editorStore.openNote(noteId);
      setMainView(null);
    } catch (error) {
      console.error("[AppRoot] Failed to open note from the main view:", error);
    }
  }

  // A link clicked in a rendered note opens in the active tab: a note the link names by the
  // vault's link rule by its id, any other target by title.
  async function followClickedLink(payload: { sourceId?: string; targetTitle?: string }) {
    const targetTitle = payload?.targetTitle ?? "";
    try {
      const source = vaultStore.state.notes.find((note) => note.id === payload?.sourceId);
      const named = await vaultLinks.resolveFollowed(payload?.sourceId, targetTitle);
      const opened = named
        ? await editorStore.openNoteInPlace(named.id)
        : await editorStore.openNoteByTitleInPlace(targetTitle);
      if (opened) revealLinkedSection(editorStore, eventBus, targetTitle);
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
    if (event.key === "Escape" && newNoteOpen()) {
      event.preventDefault();
      closeNewNoteDialog();
    }
  }

  onMount(() => {
    let disposed = false;
    const subscriptions: Subscription[] = [];
    let stopHotkeys = () => {};
    onCleanup(() => {
      disposed = true;
      clearTimeout(focusTimer);
      for (const subscription of subscriptions) subscription.unsubscribe();
      window.removeEventListener("keydown", onKeyDown);
      stopHotkeys();
    });
    const plugins = () =>
      builtinPlugins({
        editorStore,
        vaultStore,
        vaultLinks,
        graphStore,
        trailStore,
        contextMenu,
        commandClient,
        eventBus,
        settingsStore,
        askToClose: closeQuestions.ask,
      });
    const start = props.startPlugins ?? (() => startBuiltinPlugins(pluginManager, plugins()));
    void start()
      .catch((error) => console.error("[AppRoot] Plugin start failed:", error))
      .then(() => {
        if (disposed) return;
        subscriptions.push(
          eventBus.on("ui:command-palette-opened", () => setPaletteOpen(true)),
          eventBus.on("ui:settings-opened", () => setSettingsOpen(true)),
          eventBus.on("ui:new-note-opened", openNewNoteDialog),
          eventBus.on("link:clicked", (payload) => followClickedLink(payload)),
          // The plugins' toggle commands: a main view's switches the main area, a right-panel
          // view's shows that view in the right panel.
          eventBus.on("ui:panel-toggled", (payload) => {
            const panel = payload?.panel;
            const view = pluginManager.getMainViews().find((v) => ownId(v.id) === panel);
            if (view !== undefined) requestMainView(view.id);
            else if (pluginManager.getRightPanelViews().some((v) => v.view === panel)) {
              eventBus.emitSync("rightpanel:set-view", { view: panel });
            }
          }),
        );
        window.addEventListener("keydown", onKeyDown);
        stopHotkeys = listenForCommandHotkeys(
          pluginManager,
          () => settingsStore.state.hotkeyOverrides,
        );
      });
  });

  return (
    <>
      <WorkspaceLayout
        onNewNote={openNewNoteDialog}
        onOpenCommandPalette={() => setPaletteOpen(true)}
        onOpenSettings={() => setSettingsOpen(true)}
        onMainViewRequested={requestMainView}
      >
        <div class="app-main">
          <Show
            keyed
            when={shownView()}
            fallback={
              <>
                <TabBar onNewNote={openNewNoteDialog} />
                <div class="app-editor">
                  <EditorPane />
                </div>
              </>
            }
          >
            {(view) => (
              <div class="app-editor" data-main-view={ownId(view.id)}>
                <Suspense>
                  <Dynamic
                    component={view.component}
                    onOpenNote={(id: string) => void openFromMainView(id)}
                  />
                </Suspense>
              </div>
            )}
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
