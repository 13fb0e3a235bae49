// Clicks in the reading view: wiki links and tags go to the bus, in-page links scroll, web links
// open outside the page; the page itself never navigates. Runs on the page's script thread.
import type { EventBus } from "../core/eventBus";
import { followWebLink } from "./webLinks";

export interface ReadingClickSource {
  // The rendered content, when drawn.
  content(): Element | null;
  scrollContainer(): HTMLElement;
  noteId(): string;
  eventBus: Pick<EventBus, "emit">;
}

function scrollToAnchor(root: Element, container: HTMLElement, href: string): void {
  const id = decodeURIComponent(href.slice(1));
  const anchor = Array.from(root.querySelectorAll<HTMLElement>("[id]")).find((el) => el.id === id);
  if (anchor === undefined) return;
  const offset =
    anchor.getBoundingClientRect().top -
    container.getBoundingClientRect().top -
    container.clientHeight / 3;
  container.scrollTo({ top: container.scrollTop + offset, behavior: "smooth" });
}

export function createReadingClicks(source: ReadingClickSource) {
  const onClick = (event: MouseEvent) => {
    const target = event.target as Element | null;
    const root = source.content();
    if (target === null || root === null || !root.contains(target)) return;
    const wikilink = target.closest<HTMLElement>(".wikilink");
    if (wikilink !== null && root.contains(wikilink)) {
      event.preventDefault();
      event.stopPropagation();
      void source.eventBus.emit("link:clicked", {
        sourceId: source.noteId(),
        targetTitle: wikilink.getAttribute("data-target") ?? "",
        resolved: false,
      });
      return;
    }
    const tag = target.closest<HTMLElement>(".tag");
    if (tag !== null && root.contains(tag)) {
      event.preventDefault();
      event.stopPropagation();
      void source.eventBus.emit("tag:clicked", { tag: tag.getAttribute("data-tag") ?? "" });
      return;
    }
    if (target.closest(".callout-title") !== null) return;
    // A task box ticks and unticks where it is drawn; the note's text stays as it is (editing
    // the note is the editors' work).
    if (target.closest(".task-checkbox") !== null) return;
    const link = target.closest<HTMLAnchorElement>("a");
    if (link === null) return;
    event.preventDefault();
    if (followWebLink(event)) return;
    const href = link.getAttribute("href") ?? "";
    if (href.startsWith("#") && href.length > 1) {
      event.stopPropagation();
      scrollToAnchor(root, source.scrollContainer(), href);
    }
  };

  // A middle click opens a web link outside, like a plain one; no other link opens elsewhere.
  const onAuxClick = (event: MouseEvent) => {
    if (followWebLink(event)) return;
    if ((event.target as Element | null)?.closest?.("a") != null) event.preventDefault();
  };

  return { onClick, onAuxClick };
}
