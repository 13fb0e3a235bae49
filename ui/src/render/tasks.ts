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

// Numbers tasks pass by pass (all open ones in document order, then done, partial, cancelled and
// custom ones), as data-task-index; wraps each item's text in a "task-text" span.
export function renderTaskMarkers(html: string): string {
  let counter = 0;
  let out = html;
  for (const pass of PASSES) {
    const re = new RegExp(
      String.raw`<li((?:\s[^>]*)?)>(\s*(?:<p[^>]*>)?\s*)${pass.marker}\s*`,
      "gi",
    );
    out = out.replace(re, (_m, attrs: string, lead: string, char?: string) => {
      let itemAttrs = withClasses(attrs, pass.classes) + ` data-task-index="${counter++}"`;
      if (pass.state === "custom") itemAttrs += ` data-task-char="${escapeHtml(char ?? "")}"`;
      return `<li${itemAttrs}>${lead}${pass.box(char ?? "")}<span class="task-text">`;
    });
  }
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
