// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import type { PluginAPI } from "../core/pluginTypes";
import { createTestApp, openTab } from "../testing/testApp";

const manifest = {
  id: "probe",
  name: "probe",
  version: "1.0.0",
  description: "",
  author: "",
  capabilities: ["editor:read", "vault:read", "vault:write"],
};

describe("the composition root", () => {
  it("gives the plugin API the active tab from the start and a vault reload after a plugin's change", async () => {
    const app = createTestApp();
    await app.vaultStore.openVault("/vault");
    await openTab(app, { noteId: "n", content: "typed text" });
    let api!: PluginAPI;
    app.pluginManager.register(manifest, { onLoad: (given) => void (api = given) });
    await app.pluginManager.enable("probe");
    expect(api.editor!.getActiveNoteId()).toBe("n");
    expect(api.editor!.getActiveContent()).toBe("typed text");

    app.backend.reset();
    const id = await api.vault!.createNote("Fresh", "");
    await expect.poll(() => app.vaultStore.findNoteById(id)?.title).toBe("Fresh");
    expect(app.backend.commands()).toContain("list_notes");
  });
});
