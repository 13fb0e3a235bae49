// The hovered note's tooltip: its label, its link count and, for a typed note, the type in the
// type's colour.
import { Show, type JSX } from "solid-js";
import type { GraphNode } from "../../core/types";
import { linkCountText, typeFill } from "./drawing";

export interface TooltipPlace {
  id: string;
  left: number;
  top: number;
}

export function GraphTooltip(props: {
  place: TooltipPlace;
  node: GraphNode | undefined;
}): JSX.Element {
  const noteType = () => props.node?.noteType ?? "";
  return (
    <div
      class="graph-tooltip"
      style={{ left: `${props.place.left}px`, top: `${props.place.top}px` }}
    >
      <div class="graph-tooltip-title">{props.node?.label || props.place.id}</div>
      <div class="graph-tooltip-meta">
        {linkCountText(props.node?.linkCount ?? 0)}
        <Show when={noteType() !== "" && noteType() !== "note"}>
          <span
            class="graph-tooltip-type"
            style={{ color: typeFill(noteType()), "border-color": typeFill(noteType()) }}
          >
            {noteType()}
          </span>
        </Show>
      </div>
    </div>
  );
}
