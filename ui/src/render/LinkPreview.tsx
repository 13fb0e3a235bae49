// A popup showing another note rendered, the one its link names, near the link that was hovered.
import { createResource, Match, Switch, type JSX } from "solid-js";
import { useCommandClient } from "../core/commandClient";
import type { Note } from "../core/types";
import { noteBody } from "../core/frontmatter";
import { useVaultLinks } from "../stores/vaultLinks";
import { useMarkdownRenderer } from "./markdownRenderer";
import { sanitizeHtml } from "./sanitize";

export const PREVIEW_WIDTH = 400;
export const PREVIEW_HEIGHT = 300;
const EDGE = 16;

export interface LinkPreviewProps {
  noteTitle: string;
  position: { x: number; y: number };
  onClose: () => void;
}

/** Below the point, kept inside the window with a 16 px margin; above it when there is no room. */
export function previewPlacement(
  position: { x: number; y: number },
  viewport: { width: number; height: number },
): { x: number; y: number } {
  let x = position.x;
  let y = position.y + 20;
  if (x + PREVIEW_WIDTH > viewport.width - EDGE) x = viewport.width - PREVIEW_WIDTH - EDGE;
  if (x < EDGE) x = EDGE;
  if (y + PREVIEW_HEIGHT > viewport.height - EDGE) y = position.y - PREVIEW_HEIGHT - 10;
  if (y < EDGE) y = EDGE;
  return { x, y };
}

function folderOf(filePath: string): string {
  const slash = filePath.lastIndexOf("/");
  return slash === -1 ? "" : filePath.slice(0, slash);
}

type Loaded = { note: Note | null } | { failed: true };

export function LinkPreview(props: LinkPreviewProps): JSX.Element {
  const commandClient = useCommandClient();
  const renderer = useMarkdownRenderer();
  const vaultLinks = useVaultLinks();
  // Placed once, when the popup opens.
  const place = previewPlacement(props.position, {
    width: window.innerWidth,
    height: window.innerHeight,
  });
  const [loaded] = createResource(
    () => props.noteTitle,
    async (title): Promise<Loaded> => {
      try {
        // The note the wiki-link rule names by its id; any other target by title.
        const named = vaultLinks.resolve(title);
        return {
          note: named
            ? await commandClient.getNote(named.id)
            : await commandClient.getNoteByTitle(title),
        };
      } catch (error) {
        console.error("[LinkPreview] Error loading note:", error);
        return { failed: true };
      }
    },
  );
  const view = (): "loading" | "failed" | "missing" | "ready" => {
    const state = loaded();
    if (loaded.loading || state === undefined) return "loading";
    if ("failed" in state) return "failed";
    return state.note === null ? "missing" : "ready";
  };
  const html = () => {
    const state = loaded();
    if (state === undefined || !("note" in state) || state.note === null) return "";
    // The previewed note's own folder resolves its embedded images; its frontmatter is no body.
    const raw = renderer.render(noteBody(state.note.content).text, { keepImageNames: true });
    return sanitizeHtml(renderer.resolveImagePaths(raw, folderOf(state.note.filePath ?? "")));
  };
  // Nothing in the popup navigates the page.
  const stopLinks = (event: MouseEvent) => {
    if ((event.target as Element | null)?.closest?.("a, input")) event.preventDefault();
  };
  return (
    <div
      class="link-preview-popup"
      style={{ position: "fixed", left: `${place.x}px`, top: `${place.y}px` }}
      onPointerLeave={() => props.onClose()}
      onClick={stopLinks}
      onAuxClick={stopLinks}
    >
      <div class="link-preview-header">
        <span class="link-preview-title">{props.noteTitle}</span>
      </div>
      <div class="link-preview-content">
        <Switch>
          <Match when={view() === "loading"}>
            <div class="link-preview-loading">Loading...</div>
          </Match>
          <Match when={view() === "failed"}>
            <div class="link-preview-error">Failed to load note</div>
          </Match>
          <Match when={view() === "missing"}>
            <div class="link-preview-error">{`Note "${props.noteTitle}" not found`}</div>
          </Match>
          <Match when={view() === "ready"}>
            <div class="link-preview-markdown markdown-preview" innerHTML={html()} />
          </Match>
        </Switch>
      </div>
    </div>
  );
}
