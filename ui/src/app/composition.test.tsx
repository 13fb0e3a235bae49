// @vitest-environment jsdom
import { render } from "@solidjs/testing-library";
import { describe, expect, it } from "vitest";
import { useEventBus } from "../core/eventBus";
import type { PluginAPI } from "../core/pluginTypes";
import { useI18n } from "../i18n";
import { useEditorStore } from "../stores/editorStore";
import { createTestApp, openTab, renderWithApp } from "../testing/testApp";
import type { AppServices } from "./composition";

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

  it("hands every component the services of its own app, and refuses a component outside one", () => {
    // Only who hands what to whom matters here: the services are stand-ins.
    const app = {
      editorStore: { name: "editor" },
      eventBus: { name: "bus" },
      i18nStore: { name: "i18n" },
    } as unknown as AppServices;
    const seen: unknown[] = [];
    const Reader = () => {
      seen.push(useEditorStore(), useEventBus(), useI18n());
      return null;
    };
    renderWithApp(app, () => <Reader />);
    const [editor, bus, i18n] = seen;
    expect(editor).toBe(app.editorStore);
    expect(bus).toBe(app.eventBus);
    expect(i18n).toBe(app.i18nStore);
    expect(() => render(() => <Reader />)).toThrow("The page-wide services were not provided");
  });
});
