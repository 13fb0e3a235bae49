// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import { createThemeStore } from "./themeStore";

function createWith(stored: string | null) {
  localStorage.clear();
  if (stored !== null) localStorage.setItem("theme-mode", stored);
  return createThemeStore();
}

beforeEach(() => document.documentElement.removeAttribute("data-theme"));

describe("themeStore", () => {
  it.each([
    ["light", "light"],
    ["dark", "dark"],
    ["blue", "dark"],
    [null, "dark"],
  ])("starts from a stored %j as %j and writes it back", async (stored, expected) => {
    const store = createWith(stored);
    expect(store.mode).toBe(expected);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
    expect(localStorage.getItem("theme-mode")).toBe(expected);
  });

  it("sets and toggles the mode, applying and storing each change", async () => {
    const store = createWith(null);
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
