import { describe, expect, it, vi } from "vitest";

const refreshNotes = vi.fn(async () => {});
let active: { noteId: string; content: string } | undefined;
vi.mock("../stores/editorStore.ts", () => ({ editorStore: { getActiveTab: () => active } }));
vi.mock("../stores/vaultStore.ts", () => ({ vaultStore: { refreshNotes } }));

const { createLazyWorkspace } = await import("./workspaceAccess");

describe("lazy workspace access", () => {
  it("reads the editor store's active tab once ready and refreshes the vault store", async () => {
    const workspace = createLazyWorkspace();
    active = { noteId: "n", content: "text" };
    await workspace.ready();
    expect(workspace.activeTab()).toEqual({ noteId: "n", content: "text" });
    active = undefined;
    expect(workspace.activeTab()).toBeNull();
    workspace.vaultChanged();
    await vi.waitFor(() => expect(refreshNotes).toHaveBeenCalledTimes(1));
  });
});
