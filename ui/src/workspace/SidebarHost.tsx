// The left sidebar: the registered left panel of highest priority, and below it the New Note
// button with its inline form.
import { createEffect, createMemo, createSignal, on, Show, type Component } from "solid-js";
import { Dynamic } from "solid-js/web";
import type { SidebarPanel } from "../core/pluginTypes";
import { usePluginManager } from "../core/pluginManager";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { PluginErrorBoundary } from "./ErrorBoundary";
import { Icon } from "../shared/Icon";
import "../shared/controls.css";
import "../shared/panels.css";
import "./sidebarHost.css";
import { errorText } from "../core/errorText";

/** Highest priority first (missing counts as 0); equal priorities keep registration order. */
export function pickLeftPanel(panels: readonly SidebarPanel[]): SidebarPanel | undefined {
  let best: SidebarPanel | undefined;
  for (const panel of panels) {
    if (panel.position !== undefined && panel.position !== "left") continue;
    if (best === undefined || (panel.priority ?? 0) > (best.priority ?? 0)) best = panel;
  }
  return best;
}

const NO_VAULT = "Please open a vault first";

export function SidebarHost() {
  const pluginManager = usePluginManager();
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const panel = createMemo(() => {
    pluginManager.uiVersion();
    return pickLeftPanel(pluginManager.getSidebarPanels());
  });
  const [formOpen, setFormOpen] = createSignal(false);
  const [title, setTitle] = createSignal("");
  const [error, setError] = createSignal<string | null>(null);
  const [busy, setBusy] = createSignal(false);
  // The request to open a vault is answered once one is open.
  createEffect(
    on(
      () => vaultStore.state.isOpen,
      (open) => {
        if (open && error() === NO_VAULT) setError(null);
      },
    ),
  );

  function openForm() {
    if (!vaultStore.state.isOpen) {
      setError(NO_VAULT);
      return;
    }
    setError(null);
    setFormOpen(true);
  }

  function closeForm() {
    setFormOpen(false);
    setTitle("");
    setError(null);
  }

  async function create() {
    const name = title().trim();
    if (name === "" || busy()) return;
    if (!vaultStore.state.isOpen) {
      setError(NO_VAULT);
      return;
    }
    setBusy(true);
    try {
      const note = await vaultStore.createNote(name);
      await editorStore.openNote(note.id);
      setTitle("");
      setError(null);
      setFormOpen(false);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  }

  return (
    <div class="ws-sidebar-host">
      <div class="ws-sidebar-panel">
        <Show
          keyed
          when={panel()}
          fallback={<div class="ws-placeholder-text ws-no-panels">No panels available</div>}
        >
          {(p) => (
            <PluginErrorBoundary pluginId={p.id.split(":")[0]}>
              <Dynamic component={p.component as Component} />
            </PluginErrorBoundary>
          )}
        </Show>
      </div>
      <div class="ws-sidebar-footer">
        <Show
          when={formOpen()}
          fallback={
            <button type="button" class="ws-button ws-button-block" onClick={openForm}>
              <Icon name="plus" size={14} />
              New Note
            </button>
          }
        >
          <form
            class="ws-new-note-form"
            onSubmit={(e) => {
              e.preventDefault();
              void create();
            }}
          >
            <input
              class="ws-input"
              type="text"
              placeholder="Note title..."
              value={title()}
              onInput={(e) => setTitle(e.currentTarget.value)}
              onKeyDown={(e) => {
                if (e.key === "Escape") {
                  e.preventDefault();
                  closeForm();
                }
              }}
              ref={(el) => queueMicrotask(() => el.focus())}
            />
            <div class="ws-form-buttons">
              <button type="submit" class="ws-button ws-button-primary" disabled={busy()}>
                Create
              </button>
              <button type="button" class="ws-button" onClick={closeForm}>
                Cancel
              </button>
            </div>
          </form>
        </Show>
        <Show when={error()}>{(text) => <div class="ws-error-line">{text()}</div>}</Show>
      </div>
    </div>
  );
}
