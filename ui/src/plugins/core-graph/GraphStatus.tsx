// The line under the graph: the counts of the data (hidden orphans included) and the legend,
// which names the path's colours while a path is shown.
import { Show, type JSX } from "solid-js";
import { statusLineParts, typeFill } from "./drawing";
import { useGraphStores } from "./graphStores";

function LegendItem(props: { label: string; color?: string; orphan?: boolean }): JSX.Element {
  return (
    <span class="graph-legend-item">
      <Show when={props.orphan} fallback={<i style={{ background: props.color }} />}>
        <i class="graph-legend-orphan" />
      </Show>
      {props.label}
    </span>
  );
}

export function GraphStatus(): JSX.Element {
  const { graphStore } = useGraphStores();
  const state = graphStore.state;
  const statusLine = () => (state.data === null ? "" : statusLineParts(state.data).join(" • "));
  return (
    <div class="graph-status">
      <span class="graph-status-counts">{statusLine()}</span>
      <span class="graph-legend">
        <Show
          when={state.pathMode === "showing" && state.path.length > 0}
          fallback={
            <>
              <LegendItem label="Active" color="rgba(34, 197, 94, 0.85)" />
              <LegendItem label="Note" color={typeFill("note")} />
              <LegendItem label="Concept" color={typeFill("concept")} />
              <LegendItem label="Orphan" orphan />
            </>
          }
        >
          <LegendItem label="Start" color="rgba(34, 197, 94, 0.85)" />
          <LegendItem label="Path" color="rgba(251, 191, 36, 0.85)" />
          <LegendItem label="End" color="rgba(239, 68, 68, 0.85)" />
        </Show>
      </span>
    </div>
  );
}
