// Gives the focus back to where it was when a layer (the palette, a dialog) opened, once the
// layer goes. Call it in the layer's component, before anything inside takes the focus.
import { onCleanup } from "solid-js";

// The focus is still the layer's to give back: on the page's body (the focused element was
// drawn away), or inside the layer. Elsewhere, what the layer ran put it there on purpose.
function focusLeftWithLayer(layer: Element | undefined): boolean {
  const active = document.activeElement;
  if (active === null || active === document.body || !active.isConnected) return true;
  return layer?.contains(active) ?? false;
}

export function returnFocusOnClose(layer: () => Element | undefined): void {
  const before = document.activeElement;
  onCleanup(() => {
    if (!(before instanceof HTMLElement) || before === document.body || !before.isConnected) {
      return;
    }
    if (focusLeftWithLayer(layer())) before.focus({ preventScroll: true });
  });
}

/**
 * The same for a layer drawn inside a `Show`: placed first among the layer's children, it is
 * made when the layer opens and goes with it.
 */
export function ReturnFocus(props: { layer: () => Element | undefined }): null {
  returnFocusOnClose(() => props.layer());
  return null;
}
