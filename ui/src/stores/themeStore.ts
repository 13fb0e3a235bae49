/**
 * The colour theme of the page: "dark" or "light", kept under "theme-mode" and mirrored on the
 * document element's `data-theme`, which the style sheet's theme variables key on. Created and
 * applied when the module loads, before the first drawing.
 */
import { createSignal } from "solid-js";

export type ThemeMode = "dark" | "light";

export const THEME_STORAGE_KEY = "theme-mode";

function readStoredMode(): ThemeMode {
  try {
    const stored = localStorage.getItem(THEME_STORAGE_KEY);
    if (stored === "light" || stored === "dark") return stored;
  } catch (error) {
    console.warn("[ThemeStore] Failed to read the theme mode:", error);
  }
  return "dark";
}

function applyMode(mode: ThemeMode): void {
  document.documentElement.setAttribute("data-theme", mode);
  try {
    localStorage.setItem(THEME_STORAGE_KEY, mode);
  } catch (error) {
    console.warn("[ThemeStore] Failed to store the theme mode:", error);
  }
}

const [mode, setMode] = createSignal<ThemeMode>(readStoredMode());
applyMode(mode());

/** The reactive record {mode}. */
const state = {
  get mode(): ThemeMode {
    return mode();
  },
};

export const themeStore = {
  state,
  /** The current mode; reactive when read inside a tracking scope. */
  get mode(): ThemeMode {
    return mode();
  },
  setTheme(next: ThemeMode): void {
    const value: ThemeMode = next === "light" ? "light" : "dark";
    setMode(value);
    applyMode(value);
  },
  /** Dark becomes light; anything else becomes dark. */
  toggleTheme(): void {
    themeStore.setTheme(mode() === "dark" ? "light" : "dark");
  },
};
