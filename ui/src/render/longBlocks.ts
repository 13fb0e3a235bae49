// Very long paragraphs (a note of one line of a megabyte) cut into runs that the browser lays
// out and paints only near the viewport. Without them every change inside such a paragraph (a
// formula typeset, a link hovered) lays out all of it again, for seconds. A run starts a new
// line; nothing else changes: the paragraph keeps its attributes and its content its order.

/** Child nodes per run, and the fewest a paragraph must have to be cut. */
export const RUN_NODES = 1000;

export function splitLongBlocks(root: ParentNode): void {
  for (const block of Array.from(root.querySelectorAll("p"))) {
    if (block.childNodes.length <= RUN_NODES) continue;
    const nodes = Array.from(block.childNodes);
    const runs: HTMLElement[] = [];
    for (let i = 0; i < nodes.length; i += RUN_NODES) {
      const run = document.createElement("span");
      run.className = "reading-run";
      run.append(...nodes.slice(i, i + RUN_NODES));
      runs.push(run);
    }
    block.replaceChildren(...runs);
  }
}
