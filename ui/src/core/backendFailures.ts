// The backend's failure texts that the interface acts on. A command fails with a text only, so
// the few failures whose kind changes what the interface does are recognised here, and nowhere
// else; a browser test of the suite brings about each through the real backend and checks that
// this module recognises what it answers.

/**
 * How "update_note" refuses a save when the note's file changed on disk since the note was last
 * read or written; the note's vault path follows.
 */
export const CHANGED_ON_DISK_PREFIX = "Note changed on disk: ";

/** How "create_note" refuses a file name that is taken (inside its "Invalid path: " text). */
export const FILE_EXISTS_TEXT = "File already exists";

/** The note's vault path when `message` refuses a save for a change on disk, else null. */
export function changedOnDiskPath(message: string): string | null {
  return message.startsWith(CHANGED_ON_DISK_PREFIX)
    ? message.slice(CHANGED_ON_DISK_PREFIX.length)
    : null;
}

/** Whether `message` refuses a new note because its file name is taken. */
export function isFileExists(message: string): boolean {
  return message.includes(FILE_EXISTS_TEXT);
}
