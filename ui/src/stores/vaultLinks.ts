// The link index over the open vault's note list, one for the page: the editors' link support,
// the link previews and the root, which follows links clicked in rendered notes, all resolve
// by the same rule over the same index, built once per note list.
import { createEffect, createRoot, on } from "solid-js";
import { unwrap } from "solid-js/store";
import type { NoteSummary } from "../core/types";
import { cachedLinkIndex, resolveTarget, type LinkIndex } from "../core/linkIndex";
import { serviceContext } from "../core/serviceContext";

export interface VaultNotes {
  state: { readonly notes: readonly NoteSummary[] };
}

export interface VaultLinks {
  index: () => LinkIndex;
  // `from`: the note that holds the link, which a bare section ("#Heading") names.
  resolve(target: string, from?: NoteSummary): NoteSummary | undefined;
  // Calls back after each change of the note list; answers the function that stops it.
  watchNotes(onChange: () => void): () => void;
}

export function createVaultLinks(vault: VaultNotes): VaultLinks {
  // The store replaces the note list whole on every reload, so its identity marks a change.
  const index = cachedLinkIndex(() => unwrap(vault.state.notes));
  return {
    index,
    resolve: (target, from) => resolveTarget(index(), target, from),
    watchNotes(onChange) {
      return createRoot((dispose) => {
        createEffect(on(() => vault.state.notes, onChange, { defer: true }));
        return dispose;
      });
    },
  };
}

export const VaultLinksContext = serviceContext<VaultLinks>("VaultLinks");
export const useVaultLinks = VaultLinksContext.use;
