// The user's choices for a note whose file changed on disk under typed text: write the typed
// text over the version the user was asked about (`keepMine`), keep it as a new note beside the
// file and show the file's text (`keepDiskVersion`), or, where the file is gone or holds no
// text, move it into a new note beside it (`keepAsNewNote`). Until one is made the typed text
// stays in its tabs. Owned by the editor store; runs on the page's script thread.
import { isFileExists } from "../core/backendFailures";
import { errorText } from "../core/errorText";
import { frontmatterFields, inferPropertyValue, setPropertyValue } from "../core/frontmatter";
import type { Note } from "../core/types";
import type { EditorStoreDeps, TabState } from "./editorState";
import type { NoteSaveRoad } from "./noteSaves";

// Names tried for the copy of typed text that lost to a change on disk.
const MAX_COPY_NAMES = 100;

/**
 * The title for the copy number `n` (from 1) of a note kept beside it at `filePath`: the
 * file's own name and " conflict", so the copy's file sits next to it as "<name>-conflict.md".
 */
export function conflictCopyTitle(filePath: string, n: number): string {
  const name = filePath.slice(filePath.lastIndexOf("/") + 1).replace(/\.md$/i, "");
  return n === 1 ? `${name} conflict` : `${name} conflict ${n}`;
}

// A heading line as the backend reads one: blanks, a run of one to six '#', and some text.
const HEADING_LINE = /^\s*(#+)([\s\S]*)$/;

/**
 * The typed text of copy number `n`, retitled so that the copy names a note of its own and
 * takes no link from the original: the title the backend reads from it (a frontmatter "title",
 * else a first heading of level 1) gets " (conflict)" added. A text without either is titled
 * by the copy's own file name, and is kept as typed.
 */
export function conflictCopyText(text: string, n: number): string {
  const mark = n === 1 ? " (conflict)" : ` (conflict ${n})`;
  const title = frontmatterFields(text)?.title;
  if (title !== undefined && title !== "") {
    const value = inferPropertyValue(title).value;
    return setPropertyValue(text, "title", { type: "string", value: `${String(value)}${mark}` });
  }
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const line = lines[i];
    const heading = HEADING_LINE.exec(line);
    if (heading === null || heading[1].length > 6 || heading[2].trim() === "") continue;
    if (heading[1].length !== 1) return text;
    const end = line.length - (line.length - line.trimEnd().length);
    lines[i] = line.slice(0, end) + mark + line.slice(end);
    return lines.join("\n");
  }
  return text;
}

function folderOf(filePath: string): string | undefined {
  const slash = filePath.lastIndexOf("/");
  return slash < 0 ? undefined : filePath.slice(0, slash);
}

export function createDiskChoices(tabs: TabState, saves: NoteSaveRoad, deps: EditorStoreDeps) {
  const { state, updateTabsOfNote, noteIsDirty } = tabs;

  // The user's choice for a note changed on disk: write the typed text over the version the
  // user was asked about. True once it is written; false when it was refused again (a newer
  // version came meanwhile, to be asked about) or failed.
  async function keepMine(noteId: string): Promise<boolean> {
    await saves.inFlight(noteId);
    if (!state.tabs.some((t) => t.noteId === noteId && t.changedOnDisk !== undefined))
      return !noteIsDirty(noteId);
    await saves.sendNow(noteId, true);
    if (state.tabs.some((t) => t.noteId === noteId && t.changedOnDisk !== undefined)) return false;
    return saves.flushNote(noteId);
  }

  // Creates a note beside the file at `filePath` holding `text` retitled as a copy, under the
  // first free copy name; create_note never replaces a file, so a taken name only moves on to
  // the next.
  async function createCopy(filePath: string, text: string): Promise<Note> {
    for (let n = 1; ; n++) {
      try {
        return await deps.commands.createNote(
          conflictCopyTitle(filePath, n),
          conflictCopyText(text, n),
          folderOf(filePath),
        );
      } catch (error) {
        if (n >= MAX_COPY_NAMES || !isFileExists(errorText(error))) throw error;
      }
    }
  }

  function dropCachedNote(noteId: string): void {
    deps.cache
      .invalidate(noteId)
      .catch((error) => console.error("[EditorStore] Failed to invalidate cached note:", error));
  }

  // The user's choice for a note changed on disk: keep the typed text as a new note beside it,
  // then show the file's text in the note's tabs. Answers the new note, or null when either
  // step failed (the typed text then stays where it was, and the failure in `saveError`). A
  // file that turns out gone or not text is shown nowhere: the typed text stays, and the
  // question comes back offering what can be done.
  async function keepDiskVersion(noteId: string): Promise<Note | null> {
    const tab = state.tabs.find((t) => t.noteId === noteId && t.changedOnDisk !== undefined);
    if (tab === undefined) return null;
    const typed = tab.content;
    let disk: Note;
    try {
      disk = await deps.commands.getNote(noteId);
    } catch (error) {
      console.error("[EditorStore] Failed to load the disk version:", error);
      updateTabsOfNote(noteId, () => ({ diskHash: undefined, diskError: errorText(error) }));
      return null;
    }
    try {
      const copy = await createCopy(disk.filePath, typed);
      // Text typed while the copy was made is in no copy: it stays, and the choice comes again.
      if (state.tabs.some((t) => t.noteId === noteId && t.content !== typed)) return copy;
      saves.cancelTimer(noteId);
      updateTabsOfNote(noteId, () => ({
        title: disk.title,
        content: disk.content,
        isDirty: false,
        saveError: undefined,
        changedOnDisk: undefined,
        baseHash: disk.contentHash || undefined,
        diskHash: undefined,
        diskError: undefined,
      }));
      dropCachedNote(noteId);
      return copy;
    } catch (error) {
      console.error("[EditorStore] Failed to keep the typed text beside the note:", error);
      updateTabsOfNote(noteId, () => ({ saveError: errorText(error) }));
      return null;
    }
  }

  // The user's choice for a note whose file is gone or holds no text: the typed text becomes a
  // new note beside it, which the note's tabs then show. Answers the new note, or null when it
  // could not be made (the typed text then stays where it was, and the failure in `saveError`).
  async function keepAsNewNote(noteId: string): Promise<Note | null> {
    const tab = state.tabs.find((t) => t.noteId === noteId && t.changedOnDisk !== undefined);
    if (tab === undefined) return null;
    const typed = tab.content;
    try {
      const copy = await createCopy(tab.changedOnDisk!, typed);
      if (state.tabs.some((t) => t.noteId === noteId && t.content !== typed)) return copy;
      saves.cancelTimer(noteId);
      updateTabsOfNote(noteId, () => ({
        noteId: copy.id,
        title: copy.title,
        content: copy.content,
        isDirty: false,
        saveError: undefined,
        changedOnDisk: undefined,
        baseHash: copy.contentHash || undefined,
        diskHash: undefined,
        diskError: undefined,
      }));
      return copy;
    } catch (error) {
      console.error("[EditorStore] Failed to keep the typed text as a new note:", error);
      updateTabsOfNote(noteId, () => ({ saveError: errorText(error) }));
      return null;
    }
  }

  return { keepMine, keepDiskVersion, keepAsNewNote };
}
