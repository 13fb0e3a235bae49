// The link index over the open vault's note list, one for the page: the editors' link support,
// the link previews and the root, which follows links clicked in rendered notes, all resolve
// by the same rule over the same index, built once per note list.
//
// A link that is followed names, where several notes share its name, the one the backend
// stored the source note's link to (its backlinks and graph say the same), when exactly one
// of them is among the source's stored links; otherwise the index's choice.
import { createEffect, createRoot, on } from "solid-js";
import { unwrap } from "solid-js/store";
import type { NoteSummary } from "../core/types";
import { cachedLinkIndex, linkedNameKey, resolveTarget, type LinkIndex } from "../core/linkIndex";
import { useAppServices } from "../core/serviceContext";

export interface VaultNotes {
  state: { readonly notes: readonly NoteSummary[] };
}

/** The notes a note's stored links lead to ("get_outlinks"). */
export type StoredOutlinks = (noteId: string) => Promise<readonly NoteSummary[]>;

export interface VaultLinks {
  index: () => LinkIndex;
  // `from`: the note that holds the link, which a bare section ("#Heading") names.
  resolve(target: string, from?: NoteSummary): NoteSummary | undefined;
  // The note a link in the note `sourceId` leads to when followed.
  resolveFollowed(sourceId: string | undefined, target: string): Promise<NoteSummary | undefined>;
  // Calls back after each change of the note list; answers the function that stops it.
  watchNotes(onChange: () => void): () => void;
}

export function createVaultLinks(vault: VaultNotes, outlinks?: StoredOutlinks): VaultLinks {
  // The store replaces the note list whole on every reload, so its identity marks a change.
  const index = cachedLinkIndex(() => unwrap(vault.state.notes));
  const resolve = (target: string, from?: NoteSummary) => resolveTarget(index(), target, from);
  return {
    index,
    resolve,
    async resolveFollowed(sourceId, target) {
      const from = index().sorted.find((note) => note.id === sourceId);
      const sharing = index().allByTitle.get(linkedNameKey(index(), target));
      if (outlinks === undefined || sourceId === undefined || (sharing?.length ?? 0) < 2) {
        return resolve(target, from);
      }
      try {
        const linked = new Set((await outlinks(sourceId)).map((note) => note.id));
        const stored = sharing!.filter((note) => linked.has(note.id));
        if (stored.length === 1) return stored[0];
      } catch (error) {
        console.error("[VaultLinks] Failed to read the stored links:", error);
      }
      return resolve(target, from);
    },
    watchNotes(onChange) {
      return createRoot((dispose) => {
        createEffect(on(() => vault.state.notes, onChange, { defer: true }));
        return dispose;
      });
    },
  };
}

export const useVaultLinks = (): VaultLinks => useAppServices().vaultLinks;
