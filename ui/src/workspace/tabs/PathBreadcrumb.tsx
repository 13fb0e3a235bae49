/** The active note's folder path as a row of pieces, the note's own name last and bold. */
import { For, Show, type JSX } from "solid-js";
import { splitBreadcrumbPath } from "./breadcrumbPath";
import { Icon } from "../../shared/Icon";

export interface PathBreadcrumbProps {
  path: string;
  onNavigate?: (path: string) => void;
}

export function PathBreadcrumb(props: PathBreadcrumbProps): JSX.Element {
  const pieces = () => splitBreadcrumbPath(props.path);
  return (
    <nav class="path-breadcrumb breadcrumb-trail" aria-label="File path">
      <Show
        when={pieces().length > 0}
        fallback={<span class="breadcrumb-empty">No file open</span>}
      >
        <For each={pieces()}>
          {(piece, i) => {
            const last = () => i() === pieces().length - 1;
            return (
              <>
                <Show when={i() > 0}>
                  <Icon name="chevronRight" size={12} class="breadcrumb-chevron" />
                </Show>
                <button
                  type="button"
                  class="breadcrumb-item"
                  classList={{ "breadcrumb-item-last": last(), static: !props.onNavigate }}
                  title={piece.path}
                  onClick={() => props.onNavigate?.(piece.path)}
                >
                  {piece.name}
                </button>
              </>
            );
          }}
        </For>
      </Show>
    </nav>
  );
}
