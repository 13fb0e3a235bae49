// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { sanitizedFragment, sanitizeGraphic, sanitizeHtml, setSanitizedHtml } from "./sanitize";

// The two ways of the same sanitiser into the page: its text, and its nodes.
function viaText(html: string): HTMLElement {
  const div = document.createElement("div");
  div.innerHTML = sanitizeHtml(html);
  return div;
}

function viaNodes(html: string): HTMLElement {
  const div = document.createElement("div");
  div.append(sanitizedFragment(html));
  return div;
}

describe.each([
  ["sanitizeHtml", viaText],
  ["sanitizedFragment", viaNodes],
])("%s", (_way, dom) => {
  it.each([
    ["script element", "<p>a</p><script>alert(1)</script>", "script"],
    ["event handler", '<img src="x.png" onerror="alert(1)">', "[onerror]"],
    ["style element", "<style>body{display:none}</style>", "style"],
    ["object", '<object data="x.swf"></object>', "object"],
    ["base", '<base href="https://evil.example/">', "base"],
    ["form", '<form action="https://evil.example"><button>x</button></form>', "form, button"],
    ["link target", '<a href="https://x.example" target="_top">x</a>', "[target]"],
    ["meta refresh", '<meta http-equiv="refresh" content="0;url=https://evil.example">', "meta"],
    ["svg script", "<svg><script>alert(1)</script></svg>", "script"],
  ])("drops %s", (_name, html, selector) => {
    expect(dom(html).querySelector(selector)).toBeNull();
  });

  it.each([
    ["javascript: href", '<a href="javascript:alert(1)">x</a>'],
    ["tab inside the scheme", '<a href="java\tscript:alert(1)">x</a>'],
    ["leading control character", '<a href="\u0001javascript:alert(1)">x</a>'],
    ["vbscript", '<a href="vbscript:msgbox(1)">x</a>'],
    ["data: link", '<a href="data:text/html,<script>alert(1)</script>">x</a>'],
    ["file: link", '<a href="file:///etc/passwd">x</a>'],
  ])("removes a %s", (_name, html) => {
    expect(dom(html).querySelector("a")!.hasAttribute("href")).toBe(false);
  });

  it.each([
    ["web link", "a", "href", "https://example.com/a==b"],
    ["mail link", "a", "href", "mailto:me@example.com"],
    ["in-page link", "a", "href", "#fn1"],
    ["local-file image", "img", "src", "asset://localhost/%2Fvault%2Fa.png"],
    ["data image", "img", "src", "data:image/png;base64,iVBORw0KGgo="],
    ["app image", "img", "src", "/files/a.png"],
  ])("keeps a %s", (_name, tag, attr, value) => {
    const el = dom(`<${tag} ${attr}="${value}">`).querySelector(tag)!;
    expect(el.getAttribute(attr)).toBe(value);
  });

  it("drops data: images that are not images", () => {
    const img = dom('<img src="data:text/html;base64,PHNjcmlwdD4=">').querySelector("img")!;
    expect(img.hasAttribute("src")).toBe(false);
  });

  it("keeps classes, data attributes and the renderer's icons", () => {
    const root = dom(
      '<div class="callout callout-note" data-callout="note"><div class="callout-icon"><svg viewBox="0 0 24 24" width="18" height="18" fill="none" stroke="currentColor" stroke-width="2"><circle cx="12" cy="12" r="10"></circle></svg></div></div>',
    );
    expect(root.querySelector(".callout")!.getAttribute("data-callout")).toBe("note");
    expect(root.querySelector("svg circle")!.getAttribute("r")).toBe("10");
  });

  it("keeps frames of the embed host only, sandboxed, without referrer leak, lazy", () => {
    const ok = dom(
      '<iframe src="https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ" sandbox="allow-top-navigation allow-scripts"></iframe>',
    ).querySelector("iframe")!;
    expect(ok.getAttribute("src")).toBe("https://www.youtube-nocookie.com/embed/dQw4w9WgXcQ");
    expect(ok.getAttribute("sandbox")).not.toContain("top-navigation");
    expect(ok.getAttribute("referrerpolicy")).toBe("strict-origin-when-cross-origin");
    expect(ok.getAttribute("loading")).toBe("lazy");
    const other = dom('<p>a<iframe src="https://evil.example/embed/dQw4w9WgXcQ"></iframe>b</p>');
    expect(other.querySelector("iframe")).toBeNull();
    expect(other.textContent).toBe("ab");
  });

  it("keeps only the renderer's inline styles", () => {
    expect(
      dom('<table><tbody><tr><td style="text-align:right">1</td></tr></tbody></table>').innerHTML,
    ).toContain("text-align:right");
    const video = dom(
      '<div class="embed-video" style="max-width: 640px; aspect-ratio: 16 / 9"></div>',
    );
    expect(video.querySelector("div")!.getAttribute("style")).toContain("aspect-ratio");
    const hostile = dom('<div style="background:url(https://evil.example/x)">x</div>');
    expect(hostile.querySelector("div")!.hasAttribute("style")).toBe(false);
  });

  it("keeps task boxes as checkboxes", () => {
    const box = dom('<input class="task-checkbox" type="text" checked>').querySelector("input")!;
    expect(box.type).toBe("checkbox");
    expect(box.checked).toBe(true);
  });
});

it("gives the same nodes either way", () => {
  const html =
    '<p data-source-line="0">a <a href="javascript:x()">l</a><img src="x" onerror="y()"></p><script>z()</script><td style="text-align:left">c</td>';
  expect(viaNodes(html).innerHTML).toBe(viaText(html).innerHTML);
});

describe("setSanitizedHtml", () => {
  it("takes the sanitiser's own output as it is, and sanitises anything else", () => {
    const hostile = '<img src="x" onerror="alert(1)"><b onclick="x()">ok</b>';
    const clean = sanitizeHtml(hostile);
    const element = document.createElement("div");
    setSanitizedHtml(element, clean);
    expect(element.innerHTML).toBe(clean);
    setSanitizedHtml(element, hostile);
    expect(element.innerHTML).toBe(clean);
    expect(element.querySelector("[onerror], [onclick]")).toBeNull();
  });
});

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
