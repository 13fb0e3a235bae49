// The road of typed text back to the backend, per note: the auto-save timer, and the
// "update_note" in flight with at most one save queued behind it, so the backend can never
// finish an older text last. Every save names the version of the file its text was based on;
// a refusal for a change on disk marks the note's tabs with what the file holds now, and
// nothing more is sent for the note until the user chooses (see `diskChoices`). Owned by the
// editor store; runs on the page's script thread.
import type { SaveBase } from "../core/commandClient";
import type { Note } from "../core/types";
import { changedOnDiskPath } from "../core/backendFailures";
import { errorText } from "../core/errorText";
import type { EditorStoreDeps, EditorTab, TabState } from "./editorState";

export const AUTO_SAVE_DELAY_MS = 2000;

interface NoteSaves {
  // The "update_note" on its way, settled after its answer has been applied.
  inFlight: Promise<void> | null;
  // The save that runs once `inFlight` settles, with the text current at that moment.
  queued: Promise<void> | null;
}

export function createNoteSaves(tabs: TabState, deps: EditorStoreDeps) {
  const { state, updateTabsOfNote, noteIsDirty } = tabs;
  const delay = deps.autoSaveDelayMs ?? AUTO_SAVE_DELAY_MS;
  // One auto-save timer per note: tabs of one note share its text and so its pending save.
  const timers = new Map<string, ReturnType<typeof setTimeout>>();
  const saves = new Map<string, NoteSaves>();

  function cancelTimer(noteId: string): void {
    const timer = timers.get(noteId);
    if (timer !== undefined) {
      clearTimeout(timer);
      timers.delete(noteId);
    }
  }

  function startTimer(noteId: string): void {
    cancelTimer(noteId);
    timers.set(
      noteId,
      setTimeout(() => {
        timers.delete(noteId);
        void saveNote(noteId);
      }, delay),
    );
  }

  // What the file holds now, for a note whose save was refused: the version to ask about, or
  // why there is none to load.
  async function probeDisk(noteId: string): Promise<Pick<EditorTab, "diskHash" | "diskError">> {
    try {
      const disk = await deps.commands.getNote(noteId);
      return { diskHash: disk.contentHash, diskError: undefined };
    } catch (error) {
      return { diskHash: undefined, diskError: errorText(error) };
    }
  }

  // Sends the note's current text now, based on the version it was loaded or saved as; nothing
  // while the note waits for the user's choice about a change on disk, unless `keepMine` is
  // that choice: the text then goes over the version the user was asked about, or over
  // whatever is there when there was none to load. REQUIRES: no save of the note in flight,
  // except from `flushNow` (the page is going away and waiting is no option; its save then
  // names no base, as the text in flight would be the file's by the time it arrives).
  function sendNow(noteId: string, keepMine = false): Promise<void> {
    const entry = saves.get(noteId) ?? { inFlight: null, queued: null };
    const holder = state.tabs.find((t) => t.noteId === noteId && t.isDirty);
    if (holder === undefined || (holder.changedOnDisk !== undefined && !keepMine)) {
      dropIfIdle(noteId, entry);
      return Promise.resolve();
    }
    let base: SaveBase = {};
    if (keepMine) {
      base = holder.diskHash !== undefined ? { baseHash: holder.diskHash } : { overwrite: true };
    } else if (entry.inFlight === null && holder.baseHash) {
      base = { baseHash: holder.baseHash };
    }
    saves.set(noteId, entry);
    cancelTimer(noteId);
    const text = holder.content;
    let request: Promise<Note>;
    try {
      request = deps.commands.updateNote(noteId, text, base);
    } catch (error) {
      request = Promise.reject(error);
    }
    const settled: Promise<void> = request
      .then(
        (saved) => {
          const written = {
            saveError: undefined,
            changedOnDisk: undefined,
            baseHash: saved?.contentHash || undefined,
            diskHash: undefined,
            diskError: undefined,
          };
          updateTabsOfNote(noteId, (tab) =>
            tab.content === text ? { ...written, isDirty: false } : written,
          );
        },
        async (error) => {
          console.error("[EditorStore] Failed to save note:", error);
          const message = errorText(error);
          const changedOnDisk = changedOnDiskPath(message);
          if (changedOnDisk === null) {
            updateTabsOfNote(noteId, () => ({ saveError: message }));
            return;
          }
          const disk = await probeDisk(noteId);
          updateTabsOfNote(noteId, () => ({ saveError: message, changedOnDisk, ...disk }));
        },
      )
      .finally(() => {
        if (entry.inFlight === settled) entry.inFlight = null;
        dropIfIdle(noteId, entry);
      });
    entry.inFlight = settled;
    return settled;
  }

  function dropIfIdle(noteId: string, entry: NoteSaves): void {
    if (entry.inFlight === null && entry.queued === null && saves.get(noteId) === entry) {
      saves.delete(noteId);
    }
  }

  // Writes the note's newest text, one "update_note" at a time. Resolves once the text current
  // at the call has been sent and answered (or has failed).
  function saveNote(noteId: string): Promise<void> {
    const entry = saves.get(noteId);
    if (entry?.inFlight == null) return sendNow(noteId);
    if (entry.queued === null) {
      const queued = entry.inFlight.then(() => {
        entry.queued = null;
        return sendNow(noteId);
      });
      entry.queued = queued;
    }
    return entry.queued;
  }

  // Saves until the note is clean; false when a save failed (the text stays in its tabs).
  async function flushNote(noteId: string): Promise<boolean> {
    for (;;) {
      if (!noteIsDirty(noteId)) return true;
      await saveNote(noteId);
      const failed = state.tabs.some((t) => t.noteId === noteId && t.saveError !== undefined);
      if (failed) return !noteIsDirty(noteId);
    }
  }

  return {
    startTimer,
    cancelTimer,
    sendNow,
    saveNote,
    flushNote,
    /** The note's "update_note" on its way, settled once its answer is applied; null when none. */
    inFlight: (noteId: string): Promise<void> | null => saves.get(noteId)?.inFlight ?? null,
    /** True while some save is on its way or queued. */
    busy: (): boolean => saves.size > 0,
  };
}

export type NoteSaveRoad = ReturnType<typeof createNoteSaves>;
