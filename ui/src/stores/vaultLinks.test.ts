import { describe, expect, it, vi } from "vitest";
import type { NoteSummary } from "../core/types";
import { createVaultLinks } from "./vaultLinks";

function summary(id: string, title: string, filePath: string): NoteSummary {
  return { id, title, filePath, noteType: "note", updatedAt: 0, wordCount: 0 } as NoteSummary;
}

describe("following a link whose name several notes share", () => {
  // The index alone names the last of the list: the copy.
  const notes = [
    summary("orig", "Target", "target.md"),
    summary("copy", "Target", "target-conflict.md"),
    summary("other", "Other", "other.md"),
  ];

  it.each([
    ["the one the source's stored link leads to", ["orig", "other"], "orig"],
    ["the index's choice when the source links to both", ["orig", "copy"], "copy"],
    ["the index's choice when the source links to neither yet", ["other"], "copy"],
  ])("names %s", async (_name, linked, expected) => {
    const outlinks = vi.fn(async () => notes.filter((n) => linked.includes(n.id)));
    const links = createVaultLinks({ state: { notes } }, outlinks);
    expect((await links.resolveFollowed("src", "target"))?.id).toBe(expected);
    expect(outlinks).toHaveBeenCalledWith("src");
  });

  it("asks nothing for a name one note has, and falls back when the links cannot be read", async () => {
    const outlinks = vi.fn(async (): Promise<NoteSummary[]> => {
      throw "Database error: locked";
    });
    vi.spyOn(console, "error").mockImplementation(() => {});
    const links = createVaultLinks({ state: { notes } }, outlinks);
    expect((await links.resolveFollowed("src", "Other"))?.id).toBe("other");
    expect(outlinks).not.toHaveBeenCalled();
    expect((await links.resolveFollowed("src", "Target"))?.id).toBe("copy");
    expect(console.error).toHaveBeenCalled();
  });
});
