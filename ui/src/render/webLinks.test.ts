// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { followWebLink } from "./webLinks";

// Clicks inside a link of `href`; answers whether followWebLink held the page and what it opened.
function clickOn(href: string, button: number): { held: boolean; opened: unknown[][] } {
  const open = vi.spyOn(window, "open").mockImplementation(() => null);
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
});
