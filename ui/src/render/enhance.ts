// Work on a page element after rendered note HTML is in it: typesetting TeX, folding callouts
// and drawing diagrams. Long notes can defer math and diagrams until they come near the viewport.
// The TeX typesetter and the diagram library are loaded on first use, each in its own script
// chunk.
import { diagramSource } from "./diagramSource";
import { sanitizeGraphic } from "./sanitize";

export const LAZY_MATH_THRESHOLD = 10;
export const LAZY_DIAGRAM_THRESHOLD = 3;
const MATH_MARGIN = "100px";
const DIAGRAM_MARGIN = "200px";

// No \href, \url, \includegraphics or HTML-extension commands, and bounded sizes and macro
// expansion, whatever the note says.
const KATEX_OPTIONS = {
  throwOnError: false,
  trust: false,
  maxSize: 50,
  maxExpand: 1000,
  strict: "ignore" as const,
};

interface DiagramRenderer {
  initialize(config: Record<string, unknown>): void;
  render(id: string, text: string): Promise<{ svg: string }>;
}

const LIGHT_THEME = {
  primaryColor: "#e0e7ff",
  primaryTextColor: "#312e81",
  primaryBorderColor: "#6366f1",
  lineColor: "#6366f1",
  secondaryColor: "#f0fdf4",
  tertiaryColor: "#fef3c7",
  background: "#ffffff",
  mainBkg: "#e0e7ff",
  secondBkg: "#f0fdf4",
  nodeBorder: "#6366f1",
  clusterBkg: "#f8fafc",
  clusterBorder: "#cbd5e1",
  titleColor: "#1e293b",
  edgeLabelBackground: "#ffffff",
  textColor: "#334155",
  nodeTextColor: "#1e293b",
};

const DARK_THEME = {
  primaryColor: "rgba(99, 102, 241, 0.3)",
  primaryTextColor: "#e2e8f0",
  primaryBorderColor: "#818cf8",
  lineColor: "#818cf8",
  secondaryColor: "rgba(16, 185, 129, 0.2)",
  tertiaryColor: "rgba(251, 191, 36, 0.2)",
  background: "transparent",
  mainBkg: "rgba(99, 102, 241, 0.15)",
  secondBkg: "rgba(16, 185, 129, 0.15)",
  nodeBorder: "#818cf8",
  clusterBkg: "rgba(255, 255, 255, 0.05)",
  clusterBorder: "rgba(255, 255, 255, 0.1)",
  titleColor: "#f1f5f9",
  edgeLabelBackground: "rgba(30, 30, 40, 0.9)",
  textColor: "#e2e8f0",
  nodeTextColor: "#f1f5f9",
};

/** The configuration of the page's one diagram renderer, in the theme of the moment. */
export function diagramConfig(): Record<string, unknown> {
  const light = document.documentElement.getAttribute("data-theme") === "light";
  return {
    startOnLoad: false,
    theme: "base",
    // Text in diagrams is encoded, link targets sanitised, no script callbacks.
    securityLevel: "strict",
    // Keys that directives inside a diagram cannot change.
    secure: [
      "secure",
      "securityLevel",
      "startOnLoad",
      "maxTextSize",
      "maxEdges",
      "suppressErrorRendering",
      "theme",
      "themeVariables",
      "themeCSS",
      "fontFamily",
      "altFontFamily",
      "fontSize",
      "htmlLabels",
      "dompurifyConfig",
    ],
    suppressErrorRendering: true,
    fontFamily: "Inter, -apple-system, BlinkMacSystemFont, sans-serif",
    flowchart: { curve: "basis", padding: 20, nodeSpacing: 50, rankSpacing: 50, htmlLabels: true },
    // Actor menus would be toggled by inline click handlers, which the page's policy refuses;
    // with menus "forced" no handler is written, and the drawn menus are removed afterwards.
    sequence: {
      forceMenus: true,
      diagramMarginX: 20,
      diagramMarginY: 20,
      actorMargin: 50,
      boxMargin: 10,
      boxTextMargin: 5,
      noteMargin: 10,
      messageMargin: 35,
    },
    themeVariables: light ? LIGHT_THEME : DARK_THEME,
  };
}

let diagramRenderer: Promise<DiagramRenderer> | null = null;
let diagramCounter = 0;

// Loaded and initialised once for the page; later theme changes do not re-initialise it.
function loadDiagramRenderer(): Promise<DiagramRenderer> {
  diagramRenderer ??= import("mermaid").then(
    (module) => {
      const renderer = module.default as unknown as DiagramRenderer;
      renderer.initialize(diagramConfig());
      return renderer;
    },
    (error: unknown) => {
      diagramRenderer = null;
      throw error;
    },
  );
  return diagramRenderer;
}

type MathRenderer = typeof import("./mathTypesetter").renderMath;

let mathRenderer: MathRenderer | null = null;
let mathLoading: Promise<MathRenderer> | null = null;

/** Loads the TeX typesetter's chunk, once for the page; a failed load is tried again next time. */
export function loadMathTypesetter(): Promise<MathRenderer> {
  mathLoading ??= import("./mathTypesetter").then(
    (module) => (mathRenderer = module.renderMath),
    (error: unknown) => {
      mathLoading = null;
      throw error;
    },
  );
  return mathLoading;
}

// Typeset formulas by source, kept as parsed markup: notes repeat their formulas, and each
// typesetting also runs the sanitiser. Bounded; emptied when full.
const typesetMarkup = new Map<string, HTMLTemplateElement>();
const TYPESET_MEMO_LIMIT = 500;
/** The work of one task: the formulas left when it is spent wait for the next task. */
export const MATH_SLICE_MS = 30;

function typesetTemplate(tex: string, displayMode: boolean): HTMLTemplateElement {
  const key = `${displayMode ? "D" : "I"}${tex}`;
  let template = typesetMarkup.get(key);
  if (template === undefined) {
    if (mathRenderer === null) throw new Error("The TeX typesetter is not loaded");
    template = document.createElement("template");
    template.innerHTML = sanitizeGraphic(mathRenderer(tex, { ...KATEX_OPTIONS, displayMode }));
    if (typesetMarkup.size >= TYPESET_MEMO_LIMIT) typesetMarkup.clear();
    typesetMarkup.set(key, template);
  }
  return template;
}

function typeset(element: Element): void {
  if (element.classList.contains("math-rendered")) return;
  const source = element.getAttribute("data-math") ?? "";
  try {
    const tex = decodeURIComponent(source);
    const template = typesetTemplate(tex, element.classList.contains("math-block"));
    element.replaceChildren(template.content.cloneNode(true));
    element.classList.add("math-rendered");
  } catch (error) {
    console.warn("[enhanceRendered] Failed to typeset math:", error);
    element.classList.add("math-error");
  }
}

// The block a formula is laid out in: a slice ends only between blocks, as each change inside
// a block lays it out again.
const layoutBlock = (element: Element): Element | null =>
  element.closest(".reading-run, [data-source-line]");

// Typesets the first formulas at once and the rest in later tasks, MATH_SLICE_MS at a time (yet
// never fewer than a note below the lazy threshold holds), so a note of thousands of formulas
// never holds the page. Answers a function that stops the rest, or null when nothing was left.
function typesetInSlices(elements: readonly Element[]): (() => void) | null {
  let next = 0;
  let timer: ReturnType<typeof setTimeout> | undefined;
  const slice = () => {
    const end = performance.now() + MATH_SLICE_MS;
    for (let count = 1; next < elements.length; count++) {
      const element = elements[next++];
      typeset(element);
      if (
        count >= LAZY_MATH_THRESHOLD - 1 &&
        performance.now() >= end &&
        (next === elements.length || layoutBlock(elements[next]) !== layoutBlock(element))
      )
        break;
    }
    if (next < elements.length) timer = setTimeout(slice, 0);
  };
  slice();
  return next < elements.length ? () => clearTimeout(timer) : null;
}

async function drawDiagram(element: Element): Promise<void> {
  if (element.classList.contains("mermaid-rendered")) return;
  let source = element.getAttribute("data-mermaid") ?? "";
  try {
    source = decodeURIComponent(source);
    const renderer = await loadDiagramRenderer();
    const id = `mermaid-diagram-${Date.now()}-${diagramCounter++}`;
    const { svg } = await renderer.render(id, diagramSource(source));
    element.innerHTML = sanitizeGraphic(svg);
    for (const menu of Array.from(element.querySelectorAll(".actorPopupMenu"))) menu.remove();
    element.classList.add("mermaid-rendered");
  } catch (error) {
    console.warn("[enhanceRendered] Failed to render diagram:", error);
    element.classList.add("mermaid-error");
    const message = document.createElement("div");
    message.className = "mermaid-error-message";
    message.textContent = "Failed to render diagram";
    const pre = document.createElement("pre");
    pre.textContent = source;
    element.replaceChildren(message, pre);
  }
}

const foldBound = new WeakSet<Element>();

function setupFolding(root: Element): void {
  for (const callout of Array.from(root.querySelectorAll(".callout-foldable, .callout-folded"))) {
    const title = callout.querySelector<HTMLElement>(".callout-title");
    const content = callout.querySelector<HTMLElement>(".callout-content");
    const icon = callout.querySelector<HTMLElement>(".callout-fold-icon");
    if (title === null || content === null || icon === null || foldBound.has(callout)) continue;
    foldBound.add(callout);
    const show = (open: boolean) => {
      content.style.display = open ? "" : "none";
      icon.textContent = open ? "▾" : "▸";
      callout.classList.toggle("callout-folded", !open);
      callout.classList.toggle("callout-foldable", open);
    };
    show(!callout.classList.contains("callout-folded"));
    title.style.cursor = "pointer";
    title.addEventListener("click", () => show(callout.classList.contains("callout-folded")));
  }
}

// Calls `work` on each element when it first comes within `margin` of the viewport.
function whenNear(
  elements: Element[],
  margin: string,
  work: (element: Element) => void,
): IntersectionObserver {
  const observer = new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        observer.unobserve(entry.target);
        work(entry.target);
      }
    },
    { rootMargin: margin, threshold: 0 },
  );
  for (const element of elements) observer.observe(element);
  return observer;
}

/**
 * Typesets math, sets up callout folding and draws diagrams in `element`. When some of the work
 * was deferred, resolves to a function that stops it.
 */
export async function enhanceRendered(
  element: Element,
  lazy = false,
): Promise<(() => void) | undefined> {
  const observers: IntersectionObserver[] = [];
  let stopMath: (() => void) | null = null;
  const canDefer = lazy && typeof IntersectionObserver !== "undefined";

  const math = Array.from(
    element.querySelectorAll(".math-inline:not(.math-rendered), .math-block:not(.math-rendered)"),
  );
  // A typesetter that fails to load leaves each formula as source, marked as an error.
  if (math.length > 0) await loadMathTypesetter().catch(() => undefined);
  if (canDefer && math.length >= LAZY_MATH_THRESHOLD) {
    observers.push(whenNear(math, MATH_MARGIN, typeset));
  } else {
    stopMath = typesetInSlices(math);
  }

  setupFolding(element);

  const diagrams = Array.from(
    element.querySelectorAll(".mermaid-container:not(.mermaid-rendered)"),
  );
  if (canDefer && diagrams.length >= LAZY_DIAGRAM_THRESHOLD) {
    observers.push(whenNear(diagrams, DIAGRAM_MARGIN, (d) => void drawDiagram(d)));
  } else {
    for (const diagram of diagrams) await drawDiagram(diagram);
  }

  if (observers.length === 0 && stopMath === null) return undefined;
  return () => {
    stopMath?.();
    observers.forEach((observer) => observer.disconnect());
  };
}
