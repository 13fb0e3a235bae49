// Task markers at the start of list items ("[ ]", "[x]", "[/]", "[-]", "[?]"). Works on the
// markdown engine's HTML; no DOM, so the parse worker shares it.
import { escapeHtml } from "./text";

interface TaskPass {
  marker: string;
  state: string;
  classes: string;
  box: (char: string) => string;
}

const PASSES: TaskPass[] = [
  {
    marker: String.raw`\[\s*\]`,
    state: "unchecked",
    classes: "task-item",
    box: () => '<input type="checkbox" class="task-checkbox" data-task-state="unchecked" />',
  },
  {
    marker: String.raw`\[[xX]\]`,
    state: "checked",
    classes: "task-item task-done",
    box: () =>
      '<input type="checkbox" class="task-checkbox" data-task-state="checked" checked="checked" />',
  },
  {
    marker: String.raw`\[\/\]`,
    state: "partial",
    classes: "task-item task-partial",
    box: () => '<span class="task-checkbox-partial" data-task-state="partial"></span>',
  },
  {
    marker: String.raw`\[-\]`,
    state: "cancelled",
    classes: "task-item task-cancelled",
    box: () => '<span class="task-checkbox-cancelled" data-task-state="cancelled"></span>',
  },
  {
    marker: String.raw`\[([^\]xX\/\-\s])\]`,
    state: "custom",
    classes: "task-item task-custom",
    box: (char) =>
      `<span class="task-checkbox-custom" data-task-state="custom">${escapeHtml(char)}</span>`,
  },
];

function withClasses(attrs: string, classes: string): string {
  const existing = /\sclass="([^"]*)"/.exec(attrs);
  if (existing === null) return `${attrs} class="${classes}"`;
  return attrs.replace(existing[0], ` class="${existing[1]} ${classes}"`);
}

const MARKERS = PASSES.map((pass) => new RegExp(`^${pass.marker}$`));

// Every list item that opens with a bracketed marker: attributes, what stands before the marker
// (white space and an optional paragraph opening), the marker, and the white space after it.
const TASK_OPENING = /<li((?:\s[^>]*)?)>(\s*(?:<p[^>]*>)?\s*)(\[(?:\s*|[^\]\s])\])\s*/gi;

/**
 * Numbers tasks as five passes would (all open ones in document order, then done, partial,
 * cancelled and custom ones), as data-task-index, in one scan; wraps each item's text in a
 * "task-text" span.
 */
export function renderTaskMarkers(html: string): string {
  const found: {
    start: number;
    end: number;
    attrs: string;
    lead: string;
    pass: number;
    char: string;
  }[] = [];
  for (const m of html.matchAll(TASK_OPENING)) {
    const pass = MARKERS.findIndex((marker) => marker.test(m[3]));
    if (pass === -1) continue;
    found.push({
      start: m.index,
      end: m.index + m[0].length,
      attrs: m[1],
      lead: m[2],
      pass,
      char: m[3].slice(1, -1),
    });
  }
  if (found.length === 0) return html;
  const order = found.map((_, i) => i).sort((a, b) => found[a].pass - found[b].pass || a - b);
  const index = new Array<number>(found.length);
  order.forEach((item, n) => (index[item] = n));
  let out = "";
  let pos = 0;
  found.forEach((task, i) => {
    const pass = PASSES[task.pass];
    let attrs = withClasses(task.attrs, pass.classes) + ` data-task-index="${index[i]}"`;
    if (pass.state === "custom") attrs += ` data-task-char="${escapeHtml(task.char)}"`;
    out += html.slice(pos, task.start);
    out += `<li${attrs}>${task.lead}${pass.box(task.char)}<span class="task-text">`;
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
