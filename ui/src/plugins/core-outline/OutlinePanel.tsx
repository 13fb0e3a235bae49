// The outline of the active note: its headings nested by level, filtered by the panel's
// search text, collapsible, with the heading in view marked.
import {
  createEffect,
  createMemo,
  createSignal,
  For,
  on,
  onCleanup,
  onMount,
  Show,
} from "solid-js";
import { Icon } from "../../shared/Icon";
import type { RightPanelViewProps } from "../../core/pluginTypes";
import { createActiveText } from "../../shared/activeText";
import { useOutlineStores } from "./outlineStores";
import { Empty } from "../../shared/Empty";
import { createOverflowCut } from "../../shared/overflowCut";
import { PAGE_ROWS, ShowMore } from "../../shared/ShowMore";
import { filterOutline, parseOutline, reuseHeadings, splitAtMatch, type Heading } from "./outline";
import "../../shared/controls.css";
import "../../shared/panels.css";
import "./outlinePanel.css";

function linesWithChildren(nodes: readonly Heading[], into = new Set<number>()): Set<number> {
  for (const node of nodes) {
    if (node.children.length > 0) {
      into.add(node.line);
      linesWithChildren(node.children, into);
    }
  }
  return into;
}

export function OutlinePanel(props: RightPanelViewProps) {
  const { editorStore, eventBus } = useOutlineStores();
  const { text } = createActiveText(editorStore, eventBus);
  const tree = createMemo<Heading[]>((previous) => {
    const t = text();
    return t === null ? [] : reuseHeadings(previous, parseOutline(t));
  }, []);
  const query = () => (props.searchQuery ?? "").trim();
  const filtered = createMemo(() => filterOutline(tree(), query()));
  const [closed, setClosed] = createSignal<ReadonlySet<number>>(new Set());
  const [activeLine, setActiveLine] = createSignal<number | null>(null);
  let list: HTMLDivElement | undefined;
  const cutIfLong = createOverflowCut();

  createEffect(
    on(
      () => props.collapsed,
      (collapsed) => setClosed(collapsed ? linesWithChildren(tree()) : new Set<number>()),
    ),
  );

  function toggle(line: number) {
    const next = new Set(closed());
    if (next.has(line)) next.delete(line);
    else next.add(line);
    setClosed(next);
  }

  onMount(() => {
    const onVisible = (payload: { line?: unknown } | undefined) => {
      const line = payload?.line;
      if (typeof line !== "number") return;
      setActiveLine(line);
      const row = list?.querySelector<HTMLElement>(`[data-heading-line="${line}"]`);
      if (row && list) {
        const box = list.getBoundingClientRect();
        const r = row.getBoundingClientRect();
        if (r.top < box.top || r.bottom > box.bottom)
          row.scrollIntoView?.({ behavior: "smooth", block: "nearest" });
      }
    };
    const subscription = eventBus.on("outline:heading-visible", onVisible);
    onCleanup(() => subscription.unsubscribe());
  });

  const Rows = (p: { nodes: Heading[]; depth: number }) => {
    const [limit, setLimit] = createSignal(PAGE_ROWS);
    return (
      <>
        <For each={p.nodes.slice(0, limit())}>
          {(node) => {
            const hasChildren = node.children.length > 0;
            const open = () =>
              !hasChildren || filtered().forcedOpen.has(node.line) || !closed().has(node.line);
            const parts = () => splitAtMatch(node.text, query());
            return (
              <>
                <div
                  class="ws-outline-row"
                  classList={{ active: activeLine() === node.line, "level-1": node.level === 1 }}
                  style={{ "padding-inline-start": `${8 + 12 * p.depth}px` }}
                  data-heading-line={node.line}
                  role="treeitem"
                  aria-expanded={hasChildren ? open() : undefined}
                  title={node.text}
                  onClick={() => eventBus.emitSync("outline:scroll-to-line", { line: node.line })}
                >
                  <span
                    class="ws-chevron"
                    classList={{ hidden: !hasChildren, turned: open() }}
                    onClick={(e) => {
                      e.stopPropagation();
                      if (hasChildren) toggle(node.line);
                    }}
                  >
                    <Icon name="chevronRight" size={12} />
                  </span>
                  <span class="ws-level-badge">{`H${node.level}`}</span>
                  <span class="ws-outline-text" ref={cutIfLong}>
                    {parts().before}
                    <Show when={parts().match !== ""}>
                      <mark>{parts().match}</mark>
                    </Show>
                    {parts().after}
                  </span>
                </div>
                <Show when={hasChildren && open()}>
                  <Rows nodes={node.children} depth={p.depth + 1} />
                </Show>
              </>
            );
          }}
        </For>
        <Show when={p.nodes.length > limit()}>
          <ShowMore
            hidden={p.nodes.length - limit()}
            indent={8 + 12 * p.depth}
            onClick={() => setLimit(limit() + PAGE_ROWS)}
          />
        </Show>
      </>
    );
  };

  return (
    <div class="ws-panel-body" ref={list} role="tree">
      <Show when={text() !== null} fallback={<Empty title="No note open" />}>
        <Show
          when={tree().length > 0}
          fallback={<Empty title="No headings" text="Add headings with # to see the outline" />}
        >
          <Show
            when={filtered().tree.length > 0}
            fallback={<Empty title="No matches" text={`No headings match "${query()}"`} />}
          >
            <Rows nodes={filtered().tree} depth={0} />
          </Show>
        </Show>
      </Show>
    </div>
  );
}
