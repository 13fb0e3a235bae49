// The graph view's toolbar: the mode and depth buttons, then settings, path, export, filter,
// focus, fit and refresh. Mode, depth and path mode are the graph store's; the rest is the view's.
import { createSignal, For, Show, type JSX } from "solid-js";
import { Icon } from "../../shared/Icon";
import { useGraphStores } from "./graphStores";

export interface GraphToolbarProps {
  activeNoteId: string | null;
  settingsOpen: boolean;
  filterOpen: boolean;
  onToggleSettings(): void;
  onToggleFilter(): void;
  onFocus(): void;
  onFit(): void;
  onRefresh(): void;
  onExportPng(): void;
  onExportSvg(): void;
  onExportJson(): void;
}

export function GraphToolbar(props: GraphToolbarProps): JSX.Element {
  const { graphStore } = useGraphStores();
  const state = graphStore.state;
  const [exportOpen, setExportOpen] = createSignal(false);
  // Each entry closes the menu first.
  const exporting = (run: () => void) => () => {
    setExportOpen(false);
    run();
  };

  return (
    <div class="graph-toolbar">
      <div class="graph-toolbar-group">
        <button
          type="button"
          class="graph-mode-button"
          classList={{ active: state.mode === "full" }}
          title="Show all notes"
          onClick={() => graphStore.setMode("full")}
        >
          Full
        </button>
        <button
          type="button"
          class="graph-mode-button"
          classList={{ active: state.mode === "local" }}
          title="Show notes around current note"
          onClick={() => graphStore.setMode("local")}
        >
          Local
        </button>
        <Show when={state.mode === "local"}>
          <span class="graph-depth-label">Depth:</span>
          <For each={[1, 2, 3]}>
            {(value) => (
              <button
                type="button"
                class="graph-depth-button"
                classList={{ active: state.depth === value }}
                onClick={() => graphStore.setDepth(value)}
              >
                {value}
              </button>
            )}
          </For>
        </Show>
      </div>
      <div class="graph-toolbar-group">
        <button
          type="button"
          class="graph-icon-button"
          classList={{ active: props.settingsOpen }}
          title="Graph settings"
          onClick={() => props.onToggleSettings()}
        >
          <Icon name="settings" strokeWidth={2} />
        </button>
        <button
          type="button"
          class="graph-icon-button"
          classList={{ active: state.pathMode !== "off" }}
          title={state.pathMode === "off" ? "Find path between nodes" : "Clear path"}
          onClick={() => graphStore.togglePathMode()}
        >
          <Icon name="route" strokeWidth={2} />
        </button>
        <div class="graph-export">
          <button
            type="button"
            class="graph-icon-button"
            title="Export graph"
            onClick={() => setExportOpen(!exportOpen())}
          >
            <Icon name="download" strokeWidth={2} />
          </button>
          <Show when={exportOpen()}>
            <div class="graph-export-menu" role="menu">
              <button type="button" role="menuitem" onClick={exporting(props.onExportPng)}>
                Export as PNG
              </button>
              <button type="button" role="menuitem" onClick={exporting(props.onExportSvg)}>
                Export as SVG
              </button>
              <button type="button" role="menuitem" onClick={exporting(props.onExportJson)}>
                Export as JSON
              </button>
            </div>
          </Show>
        </div>
        <button
          type="button"
          class="graph-icon-button"
          classList={{ active: props.filterOpen }}
          title="Search nodes"
          onClick={() => props.onToggleFilter()}
        >
          <Icon name="magnifier" strokeWidth={2} />
        </button>
        <button
          type="button"
          class="graph-icon-button"
          title="Focus on current note"
          disabled={props.activeNoteId === null}
          onClick={() => props.onFocus()}
        >
          <Icon name="target" strokeWidth={2} />
        </button>
        <button
          type="button"
          class="graph-icon-button"
          title="Fit to view"
          onClick={() => props.onFit()}
        >
          <Icon name="fit" strokeWidth={2} />
        </button>
        <button
          type="button"
          class="graph-icon-button"
          title="Refresh graph"
          onClick={() => props.onRefresh()}
        >
          <Icon name="reload" strokeWidth={2} />
        </button>
      </div>
    </div>
  );
}
