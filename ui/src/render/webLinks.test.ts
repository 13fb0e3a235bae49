// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { followWebLink } from "./webLinks";

function clickOn(href: string, button: number): { event: MouseEvent; opened: unknown[][] } {
  const open = vi.spyOn(window, "open").mockImplementation(() => null);
  const link = document.createElement("a");
  link.setAttribute("href", href);
  link.innerHTML = "<span>text</span>";
  document.body.append(link);
  const event = new MouseEvent("click", { button, bubbles: true, cancelable: true });
  link.firstElementChild!.dispatchEvent(event);
  followWebLink(event);
  return { event, opened: open.mock.calls };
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
    const { event, opened } = clickOn(href, button);
    expect(opened).toEqual([[href, "_blank", "noopener,noreferrer"]]);
    expect(event.defaultPrevented).toBe(true);
  });

  it.each([
    ["javascript:alert(1)", 0],
    ["file:///etc/hostname", 0],
    ["notes/other.md", 0],
    ["#heading", 0],
    ["https://example.org/", 2],
  ])("leaves %j on button %i alone", (href, button) => {
    const { event, opened } = clickOn(href, button);
    expect(opened).toEqual([]);
    expect(event.defaultPrevented).toBe(false);
  });
});
