/**
 * The active trail session as a row of notes, the current one last and bold. Clicking an
 * earlier note goes back to it: the notes after it leave the session.
 */
import { For, Show, type JSX } from "solid-js";
import type { TrailItem } from "../../core/hostStores";
import { Icon } from "../../shared/Icon";
import { useTrailStores } from "./trailStores";

export interface NavigationTrailProps {
  onNavigate?: (noteId: string, index: number) => void;
}

export function NavigationTrail(props: NavigationTrailProps): JSX.Element {
  const { trailStore } = useTrailStores();
  const items = () => trailStore.getActiveSessionTrail();

  function choose(item: TrailItem, index: number): void {
    if (index === items().length - 1) return;
    trailStore.navigateToItem(item.noteId, item.sessionId);
    props.onNavigate?.(item.noteId, index);
  }

  return (
    <nav class="navigation-breadcrumb breadcrumb-trail" aria-label="Navigation trail">
      <Show
        when={items().length > 0}
        fallback={<span class="breadcrumb-empty">No navigation history</span>}
      >
        <For each={items()}>
          {(item, i) => (
            <>
              <Show when={i() > 0}>
                <Icon name="chevronRight" size={12} class="breadcrumb-chevron" />
              </Show>
              <button
                type="button"
                class="breadcrumb-item"
                classList={{ "breadcrumb-item-last": i() === items().length - 1 }}
                data-direction={item.direction}
                title={item.title}
                onClick={() => choose(item, i())}
              >
                <Show when={item.direction !== "root"}>
                  <span class="breadcrumb-direction" aria-hidden="true">
                    {item.direction === "backlink" ? "←" : "→"}
                  </span>
                </Show>
                <span class="breadcrumb-item-text">{item.title}</span>
              </button>
            </>
          )}
        </For>
      </Show>
    </nav>
  );
}
