/**
 * The colour theme of the page: "dark" or "light", kept under "theme-mode" and mirrored on the
 * document element's `data-theme`, which the style sheet's theme variables key on.
 */
import { createSignal } from "solid-js";
import { useAppServices } from "../core/serviceContext";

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

/** Reads the stored mode and applies it at once, so that the first drawing has its colours. */
export function createThemeStore() {
  const [mode, setMode] = createSignal<ThemeMode>(readStoredMode());
  applyMode(mode());

  const store = {
    /** The reactive record {mode}. */
    state: {
      get mode(): ThemeMode {
        return mode();
      },
    },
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
      store.setTheme(mode() === "dark" ? "light" : "dark");
    },
  };
  return store;
}

export type ThemeStore = ReturnType<typeof createThemeStore>;

export const useThemeStore = (): ThemeStore => useAppServices().themeStore;
