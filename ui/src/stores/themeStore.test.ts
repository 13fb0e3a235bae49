// @vitest-environment jsdom
import { beforeEach, describe, expect, it, vi } from "vitest";

async function loadWith(stored: string | null) {
  vi.resetModules();
  localStorage.clear();
  if (stored !== null) localStorage.setItem("theme-mode", stored);
  return (await import("./themeStore")).themeStore;
}

beforeEach(() => document.documentElement.removeAttribute("data-theme"));

// Each case loads the module afresh, which is slow on a loaded machine.
describe("themeStore", { timeout: 20_000 }, () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["blue", "dark"],
    [null, "dark"],
  ])("starts from a stored %j as %j and writes it back", async (stored, expected) => {
    const store = await loadWith(stored);
    expect(store.mode).toBe(expected);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
    expect(localStorage.getItem("theme-mode")).toBe(expected);
  });

  it("sets and toggles the mode, applying and storing each change", async () => {
    const store = await loadWith(null);
    store.toggleTheme();
    expect([store.mode, store.state.mode, document.documentElement.dataset.theme]).toEqual([
      "light",
      "light",
      "light",
    ]);
    store.toggleTheme();
    expect(localStorage.getItem("theme-mode")).toBe("dark");
    store.setTheme("light");
    expect(localStorage.getItem("theme-mode")).toBe("light");
  });
});
