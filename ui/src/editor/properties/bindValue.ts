// Keeps a field showing its value, except while the user types in it: a partly typed entry is
// never overwritten by what was read back.
import { createRenderEffect } from "solid-js";

export function bindValue(el: HTMLInputElement, value: () => string): void {
  const show = () => {
    if (el.value !== value()) el.value = value();
  };
  createRenderEffect(() => {
    value();
    if (document.activeElement !== el) show();
  });
  el.addEventListener("blur", show);
}
