// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sanitizeGraphic } from "./sanitize";

// A diagram's node as the diagram library draws it, its label HTML inside foreignObject.
const node = (label: string) =>
  `<svg xmlns="http://www.w3.org/2000/svg"><style>.node{fill:red}</style><g class="node">` +
  `<rect width="10" height="10"></rect><foreignObject width="80" height="24">` +
  `<div xmlns="http://www.w3.org/1999/xhtml" style="display: table-cell; white-space: nowrap;">` +
  `<span class="nodeLabel"><p>${label}</p></span></div></foreignObject></g></svg>`;

function drawn(markup: string): HTMLElement {
  const host = document.createElement("div");
  host.innerHTML = sanitizeGraphic(markup);
  return host;
}

describe("sanitizeGraphic: diagram labels", () => {
  it("keeps a label's HTML, its layout style and the diagram's style sheet", () => {
    const host = drawn(node("Start <strong>here</strong>"));
    expect(host.querySelector("foreignObject .nodeLabel")?.textContent).toBe("Start here");
    expect(host.querySelector("foreignObject strong")).not.toBeNull();
    expect(host.querySelector("foreignObject div")?.getAttribute("style")).toContain("table-cell");
    expect(host.querySelector("svg > style")).not.toBeNull();
  });

  it.each([
    ["an image with a handler", '<img src="x" onerror="alert(1)">', "img"],
    ["a script", "<script>alert(1)</script>", "script"],
    ["a style sheet", "<style>body{display:none}</style>", "foreignObject style"],
    ["a form control", "<button>press</button>", "button"],
    ["a frame", '<iframe src="https://x.example"></iframe>', "iframe"],
    ["a link", '<a href="https://x.example">go</a>', "a"],
  ])("drops %s inside a label and keeps the label's text", (_name, hostile, selector) => {
    const host = drawn(node(`Safe ${hostile}`));
    expect(host.querySelector(selector)).toBeNull();
    expect(host.querySelector("[onerror]")).toBeNull();
    expect(host.querySelector(".nodeLabel")?.textContent).toContain("Safe");
  });
});
