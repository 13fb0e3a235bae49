// Task markers at the start of list items, drawn: each state's item classes and box, on the
// markdown engine's HTML. Which boxes are tasks, their states and their numbering come from
// the task-marker model. No DOM, so the parse worker shares it.
import { RENDERED_BOX, renderedTaskNumbers, taskState, type TaskState } from "../core/taskMarkers";
import { escapeHtml } from "./text";

interface TaskLook {
  classes: string;
  box: (char: string) => string;
}

const LOOKS: Record<TaskState, TaskLook> = {
  unchecked: {
    classes: "task-item",
    box: () => '<input type="checkbox" class="task-checkbox" data-task-state="unchecked" />',
  },
  checked: {
    classes: "task-item task-done",
    box: () =>
      '<input type="checkbox" class="task-checkbox" data-task-state="checked" checked="checked" />',
  },
  partial: {
    classes: "task-item task-partial",
    box: () => '<span class="task-checkbox-partial" data-task-state="partial"></span>',
  },
  cancelled: {
    classes: "task-item task-cancelled",
    box: () => '<span class="task-checkbox-cancelled" data-task-state="cancelled"></span>',
  },
  custom: {
    classes: "task-item task-custom",
    box: (char) =>
      `<span class="task-checkbox-custom" data-task-state="custom">${escapeHtml(char)}</span>`,
  },
};

function withClasses(attrs: string, classes: string): string {
  const existing = /\sclass="([^"]*)"/.exec(attrs);
  if (existing === null) return `${attrs} class="${classes}"`;
  return attrs.replace(existing[0], ` class="${existing[1]} ${classes}"`);
}

// Every list item that opens with a bracketed marker: attributes, what stands before the marker
// (white space and an optional paragraph opening), the marker, and the white space after it.
const TASK_OPENING = new RegExp(
  String.raw`<li((?:\s[^>]*)?)>(\s*(?:<p[^>]*>)?\s*)(${RENDERED_BOX})\s*`,
  "gi",
);

/**
 * Marks each task item with its state's classes and box and its number as data-task-index (in
 * one scan); wraps each item's text in a "task-text" span.
 */
export function renderTaskMarkers(html: string): string {
  const found: {
    start: number;
    end: number;
    attrs: string;
    lead: string;
    state: TaskState;
    char: string;
  }[] = [];
  for (const m of html.matchAll(TASK_OPENING)) {
    const char = m[3].slice(1, -1);
    const state = taskState(char);
    if (state === null) continue;
    found.push({
      start: m.index,
      end: m.index + m[0].length,
      attrs: m[1],
      lead: m[2],
      state,
      char,
    });
  }
  if (found.length === 0) return html;
  const index = renderedTaskNumbers(found.map((task) => task.state));
  let out = "";
  let pos = 0;
  found.forEach((task, i) => {
    const look = LOOKS[task.state];
    let attrs = withClasses(task.attrs, look.classes) + ` data-task-index="${index[i]}"`;
    if (task.state === "custom") attrs += ` data-task-char="${escapeHtml(task.char)}"`;
    out += html.slice(pos, task.start);
    out += `<li${attrs}>${task.lead}${look.box(task.char)}<span class="task-text">`;
    pos = task.end;
  });
  out += html.slice(pos);
  // The text span ends where the item ends or a nested list begins, inside its paragraph.
  return out.replace(
    /<span class="task-text">([\s\S]*?)(?=<\/li>|<ul[\s>]|<ol[\s>])/g,
    (_m, text: string) => {
      const close = /<\/p>\s*$/i.exec(text);
      if (close !== null) return `<span class="task-text">${text.slice(0, close.index)}</span></p>`;
      const body = text.trimEnd();
      return `<span class="task-text">${body}</span>${text.slice(body.length)}`;
    },
  );
}
