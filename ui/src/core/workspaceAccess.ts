// What the plugin API needs from the workspace stores — the active tab, and a refresh of the
// vault's mirror after a plugin changed the vault — reached without importing the stores:
// they are created after the plugin manager and import the core themselves, so the modules
// are loaded on first need instead.

export interface ActiveTabView {
  noteId: string;
  content: string;
}

export interface WorkspaceAccess {
  // Resolves once `activeTab` can answer.
  ready(): Promise<void>;
  activeTab(): ActiveTabView | null;
  // A plugin created, changed or deleted a note: reload the vault's mirror.
  vaultChanged(): void;
}

interface EditorStoreLike {
  getActiveTab(): ActiveTabView | undefined;
}

// `refreshNotes` reloads the note list, the file tree and the vault information together.
interface VaultStoreLike {
  refreshNotes?: () => unknown;
}

type Loader<T> = () => Promise<T>;

const editorModules = import.meta.glob<{ editorStore?: EditorStoreLike }>(
  "../stores/editorStore.ts",
);
const vaultModules = import.meta.glob<{ vaultStore?: VaultStoreLike }>("../stores/vaultStore.ts");

function firstLoader<T>(modules: Record<string, Loader<T>>): Loader<T> | null {
  return Object.values(modules)[0] ?? null;
}

function logFailure(what: string, error: unknown): void {
  console.error(`[PluginAPI] Failed to ${what}:`, error);
}

export function createLazyWorkspace(): WorkspaceAccess {
  let editor: EditorStoreLike | null = null;
  let loading: Promise<void> | null = null;

  function ready(): Promise<void> {
    const load = firstLoader(editorModules);
    if (load === null) return Promise.resolve();
    loading ??= load()
      .then((module) => {
        editor = module.editorStore ?? null;
      })
      .catch((error) => logFailure("reach the editor store", error));
    return loading;
  }

  return {
    ready,
    activeTab() {
      if (editor === null) {
        void ready();
        return null;
      }
      return editor.getActiveTab() ?? null;
    },
    vaultChanged() {
      const load = firstLoader(vaultModules);
      if (load === null) return;
      load()
        .then(async ({ vaultStore }) => {
          await vaultStore?.refreshNotes?.();
        })
        .catch((error) => logFailure("refresh the vault after a plugin's change", error));
    },
  };
}
