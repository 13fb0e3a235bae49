// A small in-memory backend for the interface's tests: it answers the commands the stores and
// plugins send, records every call, fails a command on request, and sends events to the
// page's listeners when a test emits one; a command's answers can be held back.
import type { FileTreeNode, Note, NoteSummary } from "../core/types";

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export function makeNote(
  id: string,
  title: string,
  filePath: string,
  content = `# ${title}\n`,
): Note {
  return {
    id,
    title,
    content,
    filePath,
    contentHash: "",
    createdAt: 0,
    updatedAt: 0,
    wordCount: 0,
    noteType: "note",
    domains: [],
    aliases: [],
  } as unknown as Note;
}

function summary(note: Note): NoteSummary {
  const { id, title, filePath, noteType, updatedAt, wordCount } = note;
  return { id, title, filePath, noteType, updatedAt, wordCount } as NoteSummary;
}

export function createFakeBackend(initial: Note[] = []) {
  const notes = new Map(initial.map((note) => [note.id, { ...note }]));
  const calls: Call[] = [];
  const failures = new Map<string, string>();
  // A held command answers only once its hold is released.
  const holds = new Map<string, Promise<void>>();
  let created = 0;

  const tree = (): FileTreeNode =>
    ({
      name: "vault",
      path: "",
      isDirectory: true,
      children: [...notes.values()].map((n) => ({
        name: n.filePath.split("/").pop(),
        path: n.filePath,
        isDirectory: false,
        children: [],
      })),
    }) as unknown as FileTreeNode;

  const answers: Record<string, (args: Record<string, unknown>) => unknown> = {
    open_vault: (a) => ({ path: a.path, name: "vault", noteCount: notes.size, folderCount: 0 }),
    get_vault_info: () => ({
      path: "/vault",
      name: "vault",
      noteCount: notes.size,
      folderCount: 0,
    }),
    complete_vault_indexing: () => null,
    list_notes: () => [...notes.values()].map(summary),
    get_file_tree: () => tree(),
    get_note: (a) => {
      const note = notes.get(a.id as string);
      if (!note) throw "Note not found";
      return note;
    },
    get_note_by_title: (a) =>
      [...notes.values()].find((n) => n.title.toLowerCase() === String(a.title).toLowerCase()) ??
      null,
    update_note: (a) => {
      const note = notes.get(a.id as string);
      if (!note) throw "Note not found";
      note.content = a.content as string;
      return note;
    },
    delete_note: (a) => {
      if (!notes.delete(a.id as string)) throw "Note not found";
      return null;
    },
    create_note: (a) => {
      created += 1;
      const note = makeNote(
        `new-${created}`,
        a.title as string,
        `${a.title}.md`,
        (a.content as string) ?? "",
      );
      notes.set(note.id, note);
      return note;
    },
    // The folder commands answer the path they name; the tree is the notes' own.
    create_folder: (a) => a.folderPath,
    rename_folder: (a) => a.newName,
    delete_folder: () => null,
    move_folder: (a) => a.destFolder,
    move_note: (a) => {
      const note = notes.get(a.noteId as string);
      if (!note) throw "Note not found";
      return note;
    },
    search_notes: (a) => [
      { noteId: "a", title: "Alpha", snippet: `…${a.query}…`, score: 1.5, extra: true },
    ],
    quick_open: () => [{ noteId: "a", title: "Alpha", snippet: "Alpha.md", score: 2 }],
    get_frontmatter: (a) =>
      a.noteId === "a"
        ? {
            raw: "tags: [x]",
            properties: { status: { type: "string", value: "draft" } },
            aliases: [],
            tags: ["x"],
          }
        : null,
    get_backlinks: () => [],
    get_outlinks: () => [],
    get_neighbors: () => [],
    query_notes_by_tag: () => [],
    query_notes_by_property: () => [],
  };

  const listeners = new Map<string, Set<(event: { event: string; payload: unknown }) => void>>();

  async function listen<T>(
    event: string,
    handler: (event: { event: string; payload: T }) => void,
  ): Promise<() => void> {
    const set = listeners.get(event) ?? new Set();
    listeners.set(event, set);
    const entry = handler as (event: { event: string; payload: unknown }) => void;
    set.add(entry);
    return () => void set.delete(entry);
  }

  function emit(event: string, payload: unknown): void {
    for (const handler of [...(listeners.get(event) ?? [])]) handler({ event, payload });
  }

  async function invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    calls.push({ command, args });
    await Promise.resolve();
    await holds.get(command);
    const failure = failures.get(command);
    if (failure !== undefined) throw failure;
    const answer = answers[command];
    if (answer === undefined) throw `unknown command ${command}`;
    return (await answer(args)) as T;
  }

  return {
    notes,
    calls,
    failures,
    invoke,
    listen,
    emit,
    commands: () => calls.map((c) => c.command),
    // Answers `command` with `reply` from now on (a promise answers when it settles).
    answer(command: string, reply: (args: Record<string, unknown>) => unknown): void {
      answers[command] = reply;
    },
    // Holds every answer to `command` until the returned function is called.
    hold(command: string): () => void {
      let release!: () => void;
      holds.set(command, new Promise<void>((resolve) => (release = resolve)));
      return () => {
        holds.delete(command);
        release();
      };
    },
    reset() {
      calls.length = 0;
      failures.clear();
      holds.clear();
    },
  };
}

export type FakeBackend = ReturnType<typeof createFakeBackend>;
