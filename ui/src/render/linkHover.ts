// The reading view's link previews: resting the pointer on a wiki link or an embedded note's
// card shows its preview after a delay; leaving both the link and the preview hides it after
// a shorter one. Another note, or new text, draws the links away, and a shown preview goes with
// them. Lives as long as its view; runs on the page's script thread.
import { createEffect, createSignal, on, onCleanup, type Accessor } from "solid-js";

export const HOVER_DELAY_MS = 300;
export const HIDE_DELAY_MS = 100;

/** A preview to show: the linked note's title and where on the page, below the link. */
export interface LinkPreviewAt {
  title: string;
  x: number;
  y: number;
}

export interface LinkHoverSource {
  // The rendered content, when drawn.
  content(): Element | null;
  // What the links are drawn from: a change hides the preview.
  drawnFrom: Accessor<unknown>[];
}

export function createLinkHover(source: LinkHoverSource) {
  const [preview, setPreview] = createSignal<LinkPreviewAt | null>(null);
  let hoverTimer: ReturnType<typeof setTimeout> | undefined;
  let hideTimer: ReturnType<typeof setTimeout> | undefined;

  const hoverSource = (target: Element | null) => {
    if (target === null) return null;
    const link = target.closest<HTMLElement>(".wikilink");
    const card = target.closest<HTMLElement>(".embed-note");
    const root = source.content();
    const el = link ?? card;
    if (el === null || root === null || !root.contains(el)) return null;
    const title = link?.getAttribute("data-target") ?? card?.getAttribute("data-embed") ?? "";
    return { el, title };
  };

  const onPointerOver = (event: PointerEvent) => {
    const hovered = hoverSource(event.target as Element | null);
    if (hovered === null) return;
    clearTimeout(hoverTimer);
    clearTimeout(hideTimer);
    hoverTimer = setTimeout(() => {
      // A link drawn away meanwhile (the note was followed or changed) has no place to show at.
      if (!hovered.el.isConnected) return;
      const rect = hovered.el.getBoundingClientRect();
      setPreview({ title: hovered.title, x: rect.left, y: rect.bottom });
    }, HOVER_DELAY_MS);
  };

  const popupHovered = () =>
    document.querySelector(".link-preview-popup")?.matches(":hover") ?? false;

  const onPointerOut = (event: PointerEvent) => {
    const related = event.relatedTarget as Element | null;
    if (related?.closest?.(".link-preview-popup")) return;
    const left = hoverSource(event.target as Element | null);
    if (left !== null && related !== null && left.el.contains(related)) return;
    clearTimeout(hoverTimer);
    if (left === null) return;
    clearTimeout(hideTimer);
    hideTimer = setTimeout(() => {
      if (!popupHovered()) setPreview(null);
    }, HIDE_DELAY_MS);
  };

  createEffect(
    on(
      source.drawnFrom,
      () => {
        clearTimeout(hoverTimer);
        clearTimeout(hideTimer);
        setPreview(null);
      },
      { defer: true },
    ),
  );

  onCleanup(() => {
    clearTimeout(hoverTimer);
    clearTimeout(hideTimer);
  });

  return { preview, close: () => setPreview(null), onPointerOver, onPointerOut };
}
