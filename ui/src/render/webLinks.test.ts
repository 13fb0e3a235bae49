// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { followWebLink } from "./webLinks";

// Clicks inside a link of `href`; answers whether followWebLink held the page and what it opened.
function clickOn(
  href: string,
  button: number,
  open = vi.spyOn(window, "open").mockImplementation(() => null),
): { held: boolean; opened: unknown[][] } {
  const link = document.createElement("a");
  link.setAttribute("href", href);
  link.innerHTML = "<span>text</span>";
  document.body.append(link);
  let held = false;
  link.addEventListener("click", (event) => {
    followWebLink(event);
    held = event.defaultPrevented;
    event.preventDefault(); // the test's document never navigates
  });
  link.firstElementChild!.dispatchEvent(
    new MouseEvent("click", { button, bubbles: true, cancelable: true }),
  );
  return { held, opened: open.mock.calls };
}

afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = "";
});

describe("followWebLink", () => {
  it.each([
    ["https://example.org/a?b#c", 0],
    ["HTTP://example.org/", 0],
    ["mailto:someone@example.org", 1],
  ])("opens %j beside the page on button %i", (href, button) => {
    const { held, opened } = clickOn(href, button);
    expect(opened).toEqual([[href, "_blank", "noopener,noreferrer"]]);
    expect(held).toBe(true);
  });

  it.each([
    ["javascript:alert(1)", 0],
    ["file:///etc/hostname", 0],
    ["notes/other.md", 0],
    ["#heading", 0],
    ["https://example.org/", 2],
  ])("leaves %j on button %i alone", (href, button) => {
    const { held, opened } = clickOn(href, button);
    expect(opened).toEqual([]);
    expect(held).toBe(false);
  });

  it.each(['https://x.invalid "a]] onmouseover=pwn(', "https://[bad", "http://"])(
    "holds the page and opens nothing for %j, which no browser can open",
    (href) => {
      const { held, opened } = clickOn(href, 0);
      expect(opened).toEqual([]);
      expect(held).toBe(true);
    },
  );

  it("holds the page quietly when the window refuses to open an address", () => {
    const refusing = vi.spyOn(window, "open").mockImplementation(() => {
      throw new DOMException("Unable to open a window", "SyntaxError");
    });
    const { held, opened } = clickOn("https://example.org/", 0, refusing);
    expect(opened).toHaveLength(1);
    expect(held).toBe(true);
  });
});
