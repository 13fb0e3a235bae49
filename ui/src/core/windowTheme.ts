// The window's own widgets follow the page's colour theme: the theme shown at start and every
// change after it go to the shell.
import { createEffect, createRoot } from "solid-js";
import { themeStore } from "../stores/themeStore";
import { shell } from "./shell";

export function installWindowTheme(): () => void {
  return createRoot((dispose) => {
    createEffect(() => shell().setWindowTheme(themeStore.mode));
    return dispose;
  });
}
