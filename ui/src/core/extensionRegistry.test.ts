// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from "vitest";
import { createRoot, createEffect } from "solid-js";
import type { Extension } from "@codemirror/state";
import { createExtensionRegistry } from "./extensionRegistry";

afterEach(() => vi.restoreAllMocks());

const ext = (name: string) => ({ name }) as unknown as Extension;

describe("lists", () => {
  it("orders by priority, highest first, equal priorities in registration order", () => {
    const registry = createExtensionRegistry(() => 1000);
    registry.registerExtension({ pluginId: "a", extension: ext("a0") });
    registry.registerExtension({ pluginId: "b", extension: ext("b5"), priority: 5 });
    registry.registerExtension({ pluginId: "c", extension: ext("c0") });
    registry.registerExtension({ pluginId: "d", extension: ext("d5"), priority: 5 });
    expect(registry.getAllExtensions().map((e) => (e as unknown as { name: string }).name)).toEqual(
      ["b5", "d5", "a0", "c0"],
    );
    expect(registry.state.extensions[0].id).toBe("b:ext:1000");
  });

  it("a remover removes its own entry even when ids made in the same millisecond collide", () => {
    const registry = createExtensionRegistry(() => 42);
    const first = ext("first");
    const second = ext("second");
    registry.registerExtension({ pluginId: "p", extension: first });
    const removeSecond = registry.registerExtension({ pluginId: "p", extension: second });
    expect(registry.state.extensions.map((e) => e.id)).toEqual(["p:ext:42", "p:ext:42"]);
    removeSecond();
    removeSecond();
    expect(registry.getAllExtensions()).toEqual([first]);
  });

  it("bumps version for every list but the post-processors, reactively", () => {
    const registry = createExtensionRegistry();
    const seen: number[] = [];
    const dispose = createRoot((d) => {
      createEffect(() => void seen.push(registry.state.version));
      return d;
    });
    const removeToken = registry.registerSyntaxTokenStyle({ pluginId: "p", tag: "x" });
    registry.registerMarkdownPostProcessor({ pluginId: "p", process: () => {} });
    registry.registerDecorationProvider({ pluginId: "p", provide: () => [] });
    removeToken();
    expect(seen).toEqual([0, 1, 2, 3]);
    expect(registry.getAllMarkdownPostProcessors()).toHaveLength(1);
    registry.unregisterAllByPlugin("p");
    expect(registry.getByPlugin("p")).toEqual({
      extensions: [],
      autocompleteSources: [],
      markdownPostProcessors: [],
      syntaxTokenStyles: [],
      decorationProviders: [],
    });
    dispose();
  });
});

describe("processMarkdownElement", () => {
  it("a processor that throws on its first match skips its other matches; the next still runs", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const registry = createExtensionRegistry(() => 7);
    const root = document.createElement("div");
    root.innerHTML = "<p class='x'>1</p><p class='x'>2</p>";
    const seen: string[] = [];
    registry.registerMarkdownPostProcessor({
      pluginId: "bad",
      selector: ".x",
      priority: 10,
      process: (el) => {
        seen.push(`bad ${el.textContent}`);
        throw new Error("no");
      },
    });
    registry.registerMarkdownPostProcessor({
      pluginId: "good",
      process: async (el, ctx) => void seen.push(`good ${el.tagName} ${ctx.noteId}`),
    });
    await registry.processMarkdownElement(root, { noteId: "n1", notePath: "a.md" });
    expect(seen).toEqual(["bad 1", "good DIV n1"]);
    expect(error.mock.calls[0][0]).toBe(
      "[ExtensionRegistry] Error in markdown post-processor bad:mdpp:7:",
    );
  });
});
