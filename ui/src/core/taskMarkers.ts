// Task markers: a list item that opens with a box in square brackets. The one model of them for
// the renderer, which draws every box it knows, the live-preview editor, which draws the boxes
// the editors write, and the editor store, which ticks and unticks a box in the note's text.
// Tasks are numbered from 0 in two ways, both here: the rendered view's `data-task-index`
// (state by state) and the text order that "task:toggled" names. No DOM, so the parse worker
// shares it.

export type TaskState = "unchecked" | "checked" | "partial" | "cancelled" | "custom";

/** The states in the order the rendered view numbers them. */
export const TASK_STATES: readonly TaskState[] = [
  "unchecked",
  "checked",
  "partial",
  "cancelled",
  "custom",
];

/**
 * A box the renderer may read as a task, in a regular expression: white space only, or one
 * character other than "]" and white space. `taskState` says which state it stands for.
 */
export const RENDERED_BOX = String.raw`\[(?:\s*|[^\]\s])\]`;

/** The state a box's inner text (between "[" and "]") stands for; null when it marks no task. */
export function taskState(inner: string): TaskState | null {
  if (/^\s*$/.test(inner)) return "unchecked";
  if (inner === "x" || inner === "X") return "checked";
  if (inner === "/") return "partial";
  if (inner === "-") return "cancelled";
  if (inner.length === 1 && !/[\]\s]/.test(inner)) return "custom";
  return null;
}

/**
 * The rendered view's numbers for tasks given in document order: first all open ones in
 * document order, then the done, partial, cancelled and custom ones, each state in document
 * order.
 */
export function renderedTaskNumbers(states: readonly TaskState[]): number[] {
  const rank = states.map((state) => TASK_STATES.indexOf(state));
  const order = states.map((_, i) => i).sort((a, b) => rank[a] - rank[b] || a - b);
  const numbers = new Array<number>(states.length);
  order.forEach((item, n) => (numbers[item] = n));
  return numbers;
}

/** Whether an editable box's inner text stands for a ticked task. */
export function isTicked(inner: string): boolean {
  return inner === "x" || inner === "X";
}

/**
 * A task line as the live-preview editor draws it, on the trimmed line: a bullet, optional
 * blanks, an editable box (space, "x", "X", "/" or "-"), and the rest of the line.
 */
export const TASK_LINE = /^[-*+]\s*\[([ xX/-])\]\s*(.*)$/;

// A task marker in a note's text at a line start: indent and bullet (or number and dot),
// optional blanks, an editable box. Blanks never cross a line end, so a bullet and a box on
// different lines are no task.
const TEXT_TASK = /^([ \t]*[-*+]|[ \t]*\d+\.)[ \t]*\[([ xX/-])\]/gm;

/**
 * The text with the task numbered `taskIndex` (from 0, in text order, as "task:toggled" names
 * it) set to a plain ticked or empty box after exactly one space; null when there is no such
 * task.
 */
export function toggleTaskInText(text: string, taskIndex: number, checked: boolean): string | null {
  let index = 0;
  let found = false;
  const next = text.replace(TEXT_TASK, (match, bullet: string) => {
    if (index++ !== taskIndex) return match;
    found = true;
    return `${bullet} ${checked ? "[x]" : "[ ]"}`;
  });
  return found ? next : null;
}
