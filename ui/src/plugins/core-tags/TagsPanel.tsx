// The tags of the active note as coloured pills; a click asks for a search of that tag.
import { createMemo, createSignal, For, Show } from "solid-js";
import { Icon } from "../../shared/Icon";
import type { RightPanelViewProps } from "../../core/pluginTypes";
import { createActiveText } from "../../shared/activeText";
import { useTagsStores } from "./tagsStores";
import { Empty } from "../../shared/Empty";
import { PAGE_ROWS, ShowMore } from "../../shared/ShowMore";
import { compareTags, extractTags, tagColour, tagTooltip } from "./tags";
import "../../shared/controls.css";
import "../../shared/panels.css";
import "./tagsPanel.css";

export function TagsPanel(props: RightPanelViewProps) {
  const { editorStore, eventBus } = useTagsStores();
  const { text } = createActiveText(editorStore, eventBus);
  const tags = createMemo(() => {
    const t = text();
    return t === null ? [] : extractTags(t);
  });
  const [filter, setFilter] = createSignal("");
  const shown = createMemo(() => {
    const needles = [filter(), props.searchQuery ?? ""]
      .map((q) => q.trim().toLowerCase())
      .filter((q) => q !== "");
    let list = tags().filter((entry) => needles.every((q) => entry.tag.toLowerCase().includes(q)));
    // "Sort tags": most frequent first, ties in name order.
    if (props.sorted)
      list = [...list].sort((a, b) => b.count - a.count || compareTags(a.tag, b.tag));
    return list;
  });
  const [limit, setLimit] = createSignal(PAGE_ROWS);
  const visible = createMemo(() => shown().slice(0, limit()));

  return (
    <div class="ws-panel-body">
      <Show when={text() !== null} fallback={<Empty title="No note open" />}>
        <Show when={tags().length > 3}>
          <div class="ws-panel-filter">
            <input
              class="ws-input"
              type="text"
              placeholder="Filter tags..."
              value={filter()}
              onInput={(e) => setFilter(e.currentTarget.value)}
            />
          </div>
        </Show>
        <Show
          when={tags().length > 0}
          fallback={<Empty title="No tags" text="Add tags with #tag or in frontmatter" />}
        >
          <div class="ws-tag-pills">
            <For each={visible()}>
              {(entry) => (
                <button
                  type="button"
                  class={`ws-tag-pill ws-colour-${tagColour(entry.tag)}`}
                  title={tagTooltip(entry)}
                  onClick={() => eventBus.emitSync("tags:search", { tag: entry.tag })}
                >
                  <span class="ws-tag-name">{`#${entry.tag}`}</span>
                  <Show when={entry.count > 1}>
                    <span class="ws-tag-count">{entry.count}</span>
                  </Show>
                  <Show when={entry.source === "frontmatter"}>
                    <Icon name="fileText" size={11} class="ws-tag-source" />
                  </Show>
                </button>
              )}
            </For>
          </div>
          <Show when={shown().length > limit()}>
            <ShowMore
              hidden={shown().length - limit()}
              onClick={() => setLimit(limit() + PAGE_ROWS)}
            />
          </Show>
          <div class="ws-panel-footer">{`${tags().length} tag${tags().length === 1 ? "" : "s"} in this note`}</div>
        </Show>
      </Show>
    </div>
  );
}
