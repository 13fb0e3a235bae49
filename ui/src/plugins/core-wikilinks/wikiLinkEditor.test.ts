// @vitest-environment jsdom
import {
  CompletionContext,
  type Completion,
  type CompletionResult,
} from "@codemirror/autocomplete";
import { EditorState } from "@codemirror/state";
import { EditorView } from "@codemirror/view";
import { afterEach, describe, expect, it } from "vitest";
import type { NoteSummary } from "../../core/types";
import {
  buildLinkIndex,
  cachedLinkIndex,
  resolveTarget,
  type LinkIndex,
} from "../../core/linkIndex";
import {
  completionOptions,
  handleLinkClick,
  linkAt,
  refreshWikiLinks,
  unresolvedLinkPostProcessor,
  wikiLinkCompletionSource,
  wikiLinkExtension,
} from "./wikiLinkEditor";

const note = (id: string, title: string, filePath: string, aliases?: string[]) =>
  ({ id, title, filePath, aliases }) as NoteSummary;

const NOTES = [
  note("1", "Zeta", "Alpha.md"),
  note("2", "Beta", "notes/Beta.md"),
  note("3", "Ünïcode", "u.md", ["Gamma Alias"]),
  // Its title is another note's path: the title wins.
  note("4", "u", "other.md"),
  // A shared title names the last note of the list, the least recently updated.
  note("5", "Twin", "t1.md"),
  note("6", "Twin", "t2.md"),
];

describe("link index", () => {
  it.each([
    ["Beta", "2"],
    ["  bEtA ", "2"],
    ["alpha", "1"],
    ["ALPHA", "1"],
    ["notes/beta", "2"],
    ["ünïcode", "3"],
    ["Zeta", "1"],
    ["gamma ALIAS", "3"],
    ["u", "4"],
    ["twin", "6"],
    ["Alpha.md", undefined],
    ["Missing", undefined],
  ])("target %j names note %s", (target, id) => {
    expect(resolveTarget(buildLinkIndex(NOTES), target)?.id).toBe(id);
  });

  it("is rebuilt only when the note list is replaced", () => {
    let notes: NoteSummary[] = NOTES;
    const index = cachedLinkIndex(() => notes);
    const first = index();
    expect(index()).toBe(first);
    notes = [...NOTES, note("4", "Delta", "Delta.md")];
    expect(index()).not.toBe(first);
    expect(resolveTarget(index(), "delta")?.id).toBe("4");
  });
});

describe("decorations", () => {
  let view: EditorView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
  });

  function mount(doc: string, notes: NoteSummary[]) {
    let current = notes;
    let onChange: () => void = () => {};
    const index = cachedLinkIndex(() => current);
    view = new EditorView({
      parent: document.body,
      state: EditorState.create({
        doc,
        extensions: wikiLinkExtension({
          index,
          watchNotes: (callback) => {
            onChange = callback;
            return () => {};
          },
          follow: async () => {},
        }),
      }),
    });
    const marks = () =>
      [...view!.contentDOM.querySelectorAll(".cm-wikilink")].map((el) => [
        el.textContent,
        el.className,
      ]);
    return { marks, setNotes: (next: NoteSummary[]) => ((current = next), onChange()) };
  }

  it("marks resolved and unresolved links, alias included", () => {
    const { marks } = mount("See [[alpha|shown]] and [[Nowhere]].\n[[ Beta ]] [[]] [[a|]]", NOTES);
    expect(marks()).toEqual([
      ["[[alpha|shown]]", "cm-wikilink"],
      ["[[Nowhere]]", "cm-wikilink cm-wikilink-unresolved"],
      ["[[ Beta ]]", "cm-wikilink"],
    ]);
  });

  it("follows edits and changes of the note list", async () => {
    const { marks, setNotes } = mount("[[Gamma]]", NOTES);
    expect(marks()).toEqual([["[[Gamma]]", "cm-wikilink cm-wikilink-unresolved"]]);
    setNotes([...NOTES, note("9", "Gamma", "Gamma.md")]);
    await Promise.resolve();
    expect(marks()).toEqual([["[[Gamma]]", "cm-wikilink"]]);
    view!.dispatch({ changes: { from: 9, insert: " [[Beta]]" } });
    expect(marks()).toEqual([
      ["[[Gamma]]", "cm-wikilink"],
      ["[[Beta]]", "cm-wikilink"],
    ]);
  });

  it("redecorates on the refresh effect alone", () => {
    let notes = NOTES;
    const index = cachedLinkIndex(() => notes);
    view = new EditorView({
      parent: document.body,
      state: EditorState.create({
        doc: "[[Gamma]]",
        extensions: wikiLinkExtension({
          index,
          watchNotes: () => () => {},
          follow: async () => {},
        }),
      }),
    });
    notes = [note("9", "gamma", "g.md")];
    view.dispatch({ effects: refreshWikiLinks.of(null) });
    expect(view.contentDOM.querySelector(".cm-wikilink")?.className).toBe("cm-wikilink");
  });
});

describe("link under the pointer", () => {
  const line = "ab [[One]] cd [[Two|2]]";
  it.each([
    [2, null],
    [3, "One"],
    [10, "One"],
    [11, null],
    [14, "Two"],
    [23, "Two"],
  ])("position %i hits %s", (pos, target) => {
    expect(linkAt(line, 0, pos)?.target ?? null).toBe(target);
  });
});

describe("Mod-click", () => {
  it.each([
    ["with Control on a rendered link follows its target", { ctrlKey: true }, [" Beta "], true],
    ["with Meta as well", { metaKey: true }, [" Beta "], true],
    ["without a modifier leaves the click to the editor", {}, [], false],
  ])("%s", (_name, modifiers, expected, handled) => {
    const followed: string[] = [];
    const view = new EditorView({ parent: document.body, state: EditorState.create({ doc: "x" }) });
    const link = document.createElement("a");
    link.className = "wikilink";
    link.setAttribute("data-target", " Beta ");
    view.contentDOM.appendChild(link);
    const event = new MouseEvent("mousedown", { bubbles: true, cancelable: true, ...modifiers });
    Object.defineProperty(event, "target", { value: link });
    const deps = {
      index: () => buildLinkIndex(NOTES),
      watchNotes: () => () => {},
      follow: async (t: string) => void followed.push(t),
    };
    expect(handleLinkClick(view, event, deps)).toBe(handled);
    expect(followed).toEqual(expected.map((t) => t.trim()));
    expect(event.defaultPrevented).toBe(handled);
    view.destroy();
  });
});

describe("completion", () => {
  const many: NoteSummary[] = Array.from({ length: 30 }, (_, i) =>
    note(`n${i}`, `Note ${String(i).padStart(2, "0")}`, `dir/n${i}.md`),
  );

  function complete(doc: string, index: LinkIndex) {
    const state = EditorState.create({ doc, selection: { anchor: doc.length } });
    return wikiLinkCompletionSource(() => index)(
      new CompletionContext(state, doc.length, false),
    ) as CompletionResult | null;
  }

  const labels = (options: readonly Completion[]) => options.map((o) => o.label);

  it("offers the first twenty notes by title after two brackets", () => {
    const result = complete("see [[", buildLinkIndex([...many].reverse()));
    expect(result?.from).toBe(6);
    expect(labels(result!.options)).toEqual(many.slice(0, 20).map((n) => n.title));
    expect(result!.options[0]).toMatchObject({ detail: "dir/n0.md", type: "text" });
  });

  it("offers one create entry, lower-cased, when nothing matches", () => {
    const result = complete("[[Zz", buildLinkIndex(many));
    expect(result!.options.map(({ label, detail, type }) => ({ label, detail, type }))).toEqual([
      { label: "zz", detail: "Create new note", type: "keyword" },
    ]);
  });

  it.each([
    ["matches the path as well as the title", "dir/n2", ["Note 02", "Note 20", "Note 21"]],
    ["puts an exact title first", "beta", ["Beta", "Alphabeta", "Betamax"]],
  ])("%s", (_name, query, expected) => {
    const index = buildLinkIndex([
      ...many,
      note("x", "Betamax", "x.md"),
      note("y", "Alphabeta", "y.md"),
      note("z", "Beta", "z.md"),
    ]);
    expect(labels(completionOptions(index, query)).slice(0, expected.length)).toEqual(expected);
  });

  it("matches aliases, an exact alias first", () => {
    const index = buildLinkIndex([
      note("a", "Gammas", "a.md"),
      note("b", "Graph Visualization", "graph-view.md", ["Gamma"]),
    ]);
    expect(labels(completionOptions(index, "gamma"))).toEqual(["Graph Visualization", "Gammas"]);
  });

  it("is not active without two brackets, nor after a closed link", () => {
    const index = buildLinkIndex(many);
    expect(complete("[Note", index)).toBeNull();
    expect(complete("[[Note 01]] and", index)).toBeNull();
  });

  it.each([
    ["replaces the query", "x [[bet", "", "x [[Beta]]"],
    ["takes over closing brackets already there", "x [[bet", "]] y", "x [[Beta]] y"],
  ])("applying %s and puts the cursor after the brackets", (_name, before, after, expected) => {
    const index = buildLinkIndex([note("b", "Beta", "b.md")]);
    const view = new EditorView({
      parent: document.body,
      state: EditorState.create({ doc: before + after, selection: { anchor: before.length } }),
    });
    const option = completionOptions(index, "bet")[0];
    (option.apply as (v: EditorView, c: Completion, from: number, to: number) => void)(
      view,
      option,
      before.indexOf("[[") + 2,
      before.length,
    );
    expect(view.state.doc.toString()).toBe(expected);
    expect(view.state.selection.main.head).toBe("x [[Beta]]".length);
    view.destroy();
  });
});

describe("rendered links", () => {
  it("marks rendered links whose target names no note", () => {
    const root = document.createElement("div");
    root.innerHTML =
      '<a class="wikilink" data-target="ALPHA">a</a><a class="wikilink" data-target="nope">b</a><a class="wikilink">c</a>';
    const process = unresolvedLinkPostProcessor(() => buildLinkIndex(NOTES));
    for (const link of root.querySelectorAll<HTMLElement>(".wikilink")) process(link);
    expect([...root.children].map((el) => el.className)).toEqual([
      "wikilink",
      "wikilink wikilink-unresolved",
      "wikilink",
    ]);
  });
});
