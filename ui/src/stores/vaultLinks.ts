// The link index over the open vault's note list, shared by the editors' link support and by
// the root, which follows links clicked in rendered notes by the same rule.
import { createEffect, createRoot, on } from "solid-js";
import { unwrap } from "solid-js/store";
import type { NoteSummary } from "../core/types";
import { vaultStore } from "./vaultStore";
import { cachedLinkIndex, resolveTarget } from "../core/linkIndex";

// The store replaces the note list whole on every reload, so its identity marks a change.
export const vaultLinkIndex = cachedLinkIndex(() => unwrap(vaultStore.state.notes));

export function resolveVaultLink(target: string): NoteSummary | undefined {
  return resolveTarget(vaultLinkIndex(), target);
}

// Calls back after each change of the note list; answers the function that stops it.
export function watchVaultNotes(onChange: () => void): () => void {
  return createRoot((dispose) => {
    createEffect(on(() => vaultStore.state.notes, onChange, { defer: true }));
    return dispose;
  });
}
