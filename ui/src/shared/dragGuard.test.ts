// @vitest-environment jsdom
import { afterEach, describe, expect, it } from "vitest";
import {
  installWindowDropGuard,
  readTreeDragData,
  setTreeDragData,
  TREE_DRAG_TYPE,
} from "./dragGuard";

// jsdom has no DataTransfer: a small one with types, getData and setData.
function transfer(entries: Record<string, string> = {}, files = false): DataTransfer {
  const data = new Map(Object.entries(entries));
  return {
    get types() {
      return [...data.keys(), ...(files ? ["Files"] : [])];
    },
    getData: (type: string) => data.get(type) ?? "",
    setData: (type: string, value: string) => void data.set(type, value),
    dropEffect: "none",
    effectAllowed: "all",
  } as unknown as DataTransfer;
}

function dragEvent(type: string, dataTransfer: DataTransfer): DragEvent {
  const event = new Event(type, { bubbles: true, cancelable: true }) as DragEvent;
  Object.defineProperty(event, "dataTransfer", { value: dataTransfer });
  return event;
}

describe("tree drag payload", () => {
  it("travels under the page's own type and never as plain text", () => {
    const data = transfer();
    setTreeDragData(data, { kind: "folder", path: "a/b" });
    expect(Array.from(data.types)).toEqual([TREE_DRAG_TYPE]);
    expect(data.getData("text/plain")).toBe("");
    expect(readTreeDragData(data)).toEqual({ kind: "folder", path: "a/b" });
  });

  it.each([
    ["plain text that looks like a payload", { "text/plain": "folder:notes" }],
    ["no colon", { [TREE_DRAG_TYPE]: "notes" }],
    ["an unknown kind", { [TREE_DRAG_TYPE]: "link:notes" }],
    ["an empty path", { [TREE_DRAG_TYPE]: "file:" }],
  ])("refuses %s", (_name, entries) => {
    expect(readTreeDragData(transfer(entries))).toBeNull();
  });

  it("keeps colons after the first in the path", () => {
    expect(readTreeDragData(transfer({ [TREE_DRAG_TYPE]: "file:a:b.md" }))).toEqual({
      kind: "file",
      path: "a:b.md",
    });
  });
});

describe("window drop guard", () => {
  let remove: () => void = () => {};
  afterEach(() => remove());

  it("stops desktop files from opening, leaves handled drops and other drags alone", () => {
    remove = installWindowDropGuard();
    // Installing twice adds no second pair of listeners.
    installWindowDropGuard()();

    const over = dragEvent("dragover", transfer({}, true));
    document.body.dispatchEvent(over);
    expect(over.defaultPrevented).toBe(true);
    expect(over.dataTransfer!.dropEffect).toBe("none");

    const drop = dragEvent("drop", transfer({}, true));
    document.body.dispatchEvent(drop);
    expect(drop.defaultPrevented).toBe(true);

    const link = dragEvent("drop", transfer({ "text/uri-list": "https://example.org/" }));
    document.body.dispatchEvent(link);
    expect(link.defaultPrevented).toBe(true);

    const handled = dragEvent("dragover", transfer({}, true));
    handled.dataTransfer!.dropEffect = "copy";
    document.body.addEventListener("dragover", (e) => e.preventDefault(), { once: true });
    document.body.dispatchEvent(handled);
    expect(handled.dataTransfer!.dropEffect).toBe("copy");

    const text = dragEvent("dragover", transfer({ "text/plain": "hello" }));
    document.body.dispatchEvent(text);
    expect(text.defaultPrevented).toBe(false);
  });
});
