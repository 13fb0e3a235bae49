// Showing the heading or block that a followed link names, after its note opened.
import type { BusEvents } from "../core/eventBus";
import { sectionLine } from "../core/linkIndex";

/** What the helper reads of the editor store. */
export interface ActiveContentSource {
  getActiveTab(): { content: string } | undefined;
}

/**
 * After a link opened its note in the active tab, shows the heading or block its section
 * names, once the view has drawn the note; nothing when the note has no such place.
 */
export function revealLinkedSection(
  editorStore: ActiveContentSource,
  events: {
    emit(event: "outline:scroll-to-line", payload: BusEvents["outline:scroll-to-line"]): unknown;
  },
  target: string,
): void {
  const tab = editorStore.getActiveTab();
  const line = tab && sectionLine(tab.content, target);
  if (line === undefined) return;
  requestAnimationFrame(() =>
    requestAnimationFrame(() => void events.emit("outline:scroll-to-line", { line })),
  );
}
