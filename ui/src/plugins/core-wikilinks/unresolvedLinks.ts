// Marks the wiki links of rendered notes whose target names no note; apart from the editor
// library, so rendered notes get it from the plugin's start.
import { namesANote, type LinkIndex } from "../../core/linkIndex";

export function unresolvedLinkPostProcessor(index: () => LinkIndex) {
  return (element: HTMLElement): void => {
    const target = element.getAttribute("data-target");
    if (target === null || !element.classList.contains("wikilink")) return;
    if (!namesANote(index(), target)) element.classList.add("wikilink-unresolved");
  };
}
