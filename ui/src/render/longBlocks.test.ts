// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { RUN_NODES, splitLongBlocks } from "./longBlocks";

describe("splitLongBlocks", () => {
  it("cuts only paragraphs of more than a run's nodes, keeping their order and attributes", () => {
    const root = document.createElement("div");
    const words = (n: number) => Array.from({ length: n }, (_, i) => `<b>${i}</b>`).join("");
    root.innerHTML =
      `<p data-source-line="0">${words(RUN_NODES)}</p>` +
      `<p data-source-line="1" class="editable-block">${words(RUN_NODES * 2 + 1)}</p>`;
    const text = root.textContent;
    splitLongBlocks(root);
    const [short, long] = root.querySelectorAll("p");
    expect(short.querySelector(".reading-run")).toBeNull();
    expect([...long.children].map((run) => [run.className, run.childNodes.length])).toEqual([
      ["reading-run", RUN_NODES],
      ["reading-run", RUN_NODES],
      ["reading-run", 1],
    ]);
    expect(long.getAttribute("data-source-line")).toBe("1");
    expect(root.textContent).toBe(text);
  });
});
