// What floats over the graph's canvas at its top: the filter box with its match count, the path
// bar, and the line naming a failed load.
import { Show, type JSX } from "solid-js";
import type { GraphData } from "../../core/types";
import { pathBarText } from "./drawing";
import type { GraphFilter } from "./graphFilter";
import { Icon } from "../../shared/Icon";
import { useGraphStores } from "./graphStores";

function matchingCount(data: GraphData | null, filter: string): number {
  if (data === null) return 0;
  return data.nodes.filter((node) =>
    (node.label !== "" ? node.label : node.id).toLowerCase().includes(filter),
  ).length;
}

export function GraphOverlays(props: { filter: GraphFilter }): JSX.Element {
  const { graphStore } = useGraphStores();
  const state = graphStore.state;
  const barText = () =>
    pathBarText(
      state.pathMode,
      state.findingPath,
      state.path,
      state.pathStart?.label ?? null,
      state.pathEnd?.label ?? null,
    );

  return (
    <div class="graph-overlays">
      <Show when={props.filter.open()}>
        <div class="graph-filter">
          <div class="graph-filter-box">
            <input
              type="text"
              placeholder="Filter nodes..."
              value={props.filter.text()}
              onInput={(event) => props.filter.input(event.currentTarget.value)}
              autofocus
            />
            <Show when={props.filter.text() !== ""}>
              <button
                type="button"
                class="graph-icon-button"
                title="Clear"
                onClick={() => props.filter.input("")}
              >
                <Icon name="close" strokeWidth={2} />
              </button>
            </Show>
          </div>
          <div class="graph-filter-count">
            {matchingCount(state.data, props.filter.filter())} of {state.data?.nodes.length ?? 0}{" "}
            nodes match
          </div>
        </div>
      </Show>

      <Show when={state.pathMode !== "off"}>
        <div class="graph-path-bar">
          <span>{barText()}</span>
          <button
            type="button"
            class="graph-icon-button"
            title="Clear path"
            onClick={() => graphStore.clearPath()}
          >
            <Icon name="close" strokeWidth={2} />
          </button>
        </div>
      </Show>

      <Show when={state.error !== null}>
        <div class="graph-error-line">Could not load the graph: {state.error}</div>
      </Show>
    </div>
  );
}
