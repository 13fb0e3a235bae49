// @vitest-environment jsdom
import { foldEffect } from "@codemirror/language";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import {
  frontmatterDecorations,
  frontmatterExtension,
  frontmatterFoldRange,
  isFrontmatterFolded,
} from "./frontmatterExtension";

const stateOf = (doc: string, crlf = false) =>
  EditorState.create({
    doc,
    extensions: [frontmatterExtension, crlf ? EditorState.lineSeparator.of("\r\n") : []],
  });

describe("colouring", () => {
  it("marks delimiters, keys, typed values, list markers and comments", () => {
    const doc = [
      "---",
      "link: [[Some note]]",
      "when: 2024-01-02",
      "none: ~",
      "n: 3.5",
      "flag: true",
      "name: name",
      "# a comment",
      "  - item",
      "---",
      "body: 1",
    ].join("\n");
    const state = stateOf(doc);
    const found: string[] = [];
    frontmatterDecorations(state).between(0, doc.length, (from, to, deco) => {
      const cls = deco.spec.class as string;
      found.push(
        from === to
          ? `line ${state.doc.lineAt(from).number} ${cls}`
          : `${cls} ${doc.slice(from, to)}`,
      );
    });
    expect(found.filter((f) => !f.startsWith("line"))).toEqual([
      "cm-frontmatter-delimiter ---",
      "cm-yaml-key link",
      "cm-yaml-link [[Some note]]",
      "cm-yaml-key when",
      "cm-yaml-date 2024-01-02",
      "cm-yaml-key none",
      "cm-yaml-null ~",
      "cm-yaml-key n",
      "cm-yaml-number 3.5",
      "cm-yaml-key flag",
      "cm-yaml-boolean true",
      "cm-yaml-key name",
      "cm-yaml-string name",
      "cm-yaml-comment # a comment",
      "cm-yaml-array-marker   - ",
      "cm-yaml-string item",
      "cm-frontmatter-delimiter ---",
    ]);
    expect(found.filter((f) => f.startsWith("line"))).toEqual(
      [2, 3, 4, 5, 6, 7, 8, 9].map((n) => `line ${n} cm-frontmatter`),
    );
    // The value equal to its key is marked in its own place, after the colon.
    expect(found).toContain("cm-yaml-string name");
  });

  it("colours only the lines of a long block that are drawn", () => {
    const doc = ["---", ...Array.from({ length: 1000 }, (_, i) => `  - t${i}`), "---", "body"].join(
      "\n",
    );
    const state = stateOf(doc);
    const drawn = [state.doc.line(500), state.doc.line(502)];
    const lines = new Set<number>();
    frontmatterDecorations(state, [{ from: drawn[0].from, to: drawn[1].to }]).between(
      0,
      doc.length,
      (from) => void lines.add(state.doc.lineAt(from).number),
    );
    expect([...lines]).toEqual([500, 501, 502]);
  });

  it("gives nothing without a block", () => {
    expect(frontmatterDecorations(stateOf("---\na: 1\n")).size).toBe(0);
  });
});

describe("folding", () => {
  let view: EditorView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
  });

  it("folds from the first line's end to the line before the closing fence", () => {
    const state = stateOf("---\na: 1\nb: 2\n---\nbody");
    expect(frontmatterFoldRange(state)).toEqual({ from: 3, to: 13 });
    expect(frontmatterFoldRange(stateOf("---\n\n---"))).toEqual({ from: 3, to: 4 });
    const folded = state.update({ effects: foldEffect.of({ from: 3, to: 13 }) }).state;
    expect([isFrontmatterFolded(state), isFrontmatterFolded(folded)]).toEqual([false, true]);
  });

  it("toggles from the gutter marker on the first line", () => {
    view = new EditorView({ state: stateOf("---\na: 1\nb: 2\n---\nbody"), parent: document.body });
    // The last marker: the gutter's first element is a hidden spacer.
    const marker = () =>
      [
        ...view!.dom.querySelectorAll(".cm-frontmatter-fold-gutter .cm-frontmatter-fold-marker"),
      ].pop()!;
    expect([marker().textContent, marker().getAttribute("title")]).toEqual([
      "▼",
      "Collapse frontmatter",
    ]);
    expect(view.dom.querySelectorAll(".cm-line.cm-frontmatter").length).toBe(2);
    const element = marker().closest(".cm-gutterElement")!;
    element.dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect([marker().textContent, marker().getAttribute("title")]).toEqual([
      "▶",
      "Expand frontmatter",
    ]);
    expect(view.dom.querySelectorAll(".cm-line.cm-frontmatter").length).toBe(0);
    marker()
      .closest(".cm-gutterElement")!
      .dispatchEvent(new MouseEvent("click", { bubbles: true }));
    expect(marker().textContent).toBe("▼");
  });
});
