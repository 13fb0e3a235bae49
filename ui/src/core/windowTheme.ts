// The window's own widgets follow the page's colour theme: the theme shown at start and every
// change after it go to the shell.
import { createEffect, createRoot } from "solid-js";
import type { PageTransport } from "./transport";

export function installWindowTheme(
  theme: { readonly mode: "dark" | "light" },
  transport: Pick<PageTransport, "setWindowTheme">,
): () => void {
  return createRoot((dispose) => {
    createEffect(() => transport.setWindowTheme(theme.mode));
    return dispose;
  });
}
