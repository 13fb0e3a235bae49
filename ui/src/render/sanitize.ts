// The one sanitiser between rendered note HTML and the page. Every insertion of renderer output
// (reading view, chunks, link preview, live-preview widgets; fresh, from a worker or from a
// cache) goes through sanitizeHtml, or sanitizedFragment where the page takes its nodes. It allows what the renderer makes and nothing more: its
// elements, classes, data-* attributes, links to the web, mail and in-page targets, images from
// the app, the local-file scheme or data:image, and frames of the video embed host only.
import createDOMPurify, { type DOMPurify } from "dompurify";
import { isVideoEmbedAddress } from "./video";

const ALLOWED_TAGS = [
  "a",
  "blockquote",
  "br",
  "code",
  "del",
  "div",
  "em",
  "h1",
  "h2",
  "h3",
  "h4",
  "h5",
  "h6",
  "hr",
  "iframe",
  "img",
  "input",
  "li",
  "mark",
  "ol",
  "p",
  "pre",
  "s",
  "section",
  "span",
  "strong",
  "sub",
  "sup",
  "table",
  "tbody",
  "td",
  "th",
  "thead",
  "tr",
  "ul",
  "svg",
  "path",
  "circle",
  "line",
  "polyline",
  "polygon",
  "rect",
];

const ALLOWED_ATTR = [
  "class",
  "id",
  "href",
  "src",
  "alt",
  "title",
  "width",
  "height",
  "style",
  "type",
  "checked",
  "disabled",
  "colspan",
  "rowspan",
  "dir",
  "allow",
  "allowfullscreen",
  "frameborder",
  "sandbox",
  "referrerpolicy",
  "loading",
  "viewBox",
  "fill",
  "stroke",
  "stroke-width",
  "stroke-linecap",
  "stroke-linejoin",
  "d",
  "cx",
  "cy",
  "r",
  "x",
  "y",
  "x1",
  "y1",
  "x2",
  "y2",
  "rx",
  "ry",
  "points",
  "xmlns",
];

// Schemes a link or image may use; scheme-less (relative, "#", "/") values pass too. DOMPurify
// strips white space and control characters before testing, as URL parsing would.
const ALLOWED_URI =
  /^(?:(?:https?|mailto):|asset:\/\/localhost\/|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

const DATA_IMAGE = /^data:image\/(?:png|gif|jpe?g|webp|bmp|avif|x-icon|svg\+xml)[;,]/i;

// The only inline styles the renderer writes: table cell alignment and a video's size.
const STYLE_DECLARATION =
  /^\s*(?:text-align\s*:\s*(?:left|right|center)|max-width\s*:\s*\d+px|aspect-ratio\s*:\s*\d+\s*\/\s*\d+)\s*$/i;

export const VIDEO_FRAME_SANDBOX = "allow-scripts allow-same-origin allow-presentation";
export const VIDEO_FRAME_REFERRER_POLICY = "strict-origin-when-cross-origin";

function styleIsAllowed(style: string): boolean {
  return style
    .split(";")
    .filter((part) => part.trim() !== "")
    .every((part) => STYLE_DECLARATION.test(part));
}

// `asFragment`: the instance answers with the cleaned nodes themselves instead of their text.
function createPurifier(asFragment = false): DOMPurify {
  // An instance of our own: other libraries add and remove hooks on the shared default one.
  const purifier = createDOMPurify(window);
  purifier.addHook("uponSanitizeAttribute", (_node, data) => {
    if (data.attrName === "style" && !styleIsAllowed(data.attrValue)) data.keepAttr = false;
  });
  purifier.addHook("afterSanitizeAttributes", (node) => {
    const element = node as Element;
    switch (element.nodeName) {
      case "IMG": {
        const src = element.getAttribute("src") ?? "";
        if (/^\s*data:/i.test(src) && !DATA_IMAGE.test(src.trim())) element.removeAttribute("src");
        break;
      }
      case "IFRAME": {
        // Frames show videos of the embed host only, can never move the page, and load late.
        if (!isVideoEmbedAddress(element.getAttribute("src") ?? "")) {
          element.remove();
          break;
        }
        element.setAttribute("sandbox", VIDEO_FRAME_SANDBOX);
        element.setAttribute("referrerpolicy", VIDEO_FRAME_REFERRER_POLICY);
        element.setAttribute("loading", "lazy");
        break;
      }
      case "INPUT":
        element.setAttribute("type", "checkbox");
        break;
    }
  });
  // Set once: a configuration passed to each call is parsed again every time, which costs more
  // than sanitising a line of the live preview or a small formula.
  purifier.setConfig({
    ALLOWED_TAGS,
    ALLOWED_ATTR,
    ALLOW_DATA_ATTR: true,
    ALLOW_ARIA_ATTR: false,
    ALLOWED_URI_REGEXP: ALLOWED_URI,
    ADD_URI_SAFE_ATTR: [],
    RETURN_DOM_FRAGMENT: asFragment,
  });
  return purifier;
}

let purifier: DOMPurify | null = null;
let fragmentPurifier: DOMPurify | null = null;

// DOMPurify keeps what it removed for inspection; each entry holds a node of the parsed input,
// and through it the whole parsed document, alive until the next call. Dropped at once, so that
// a huge note's markup does not outlive its tab.
function releaseRemoved(instance: DOMPurify): void {
  instance.removed = [];
}

// Recent short outputs of sanitizeHtml. Output that is put into the page as it came out (a
// live-preview line rendered once and drawn again as its widget) needs no second pass; a string
// equal to one the sanitiser produced is that output. Bounded in count and in characters, and
// emptied when full.
const producedOutputs = new Set<string>();
const PRODUCED_LIMIT = 2000;
const PRODUCED_LONGEST = 20_000;
const PRODUCED_CHARACTERS = 2_000_000;
let producedCharacters = 0;

export function sanitizeHtml(html: string): string {
  purifier ??= createPurifier();
  try {
    const clean = purifier.sanitize(html) as string;
    if (clean.length <= PRODUCED_LONGEST && !producedOutputs.has(clean)) {
      if (
        producedOutputs.size >= PRODUCED_LIMIT ||
        producedCharacters + clean.length > PRODUCED_CHARACTERS
      ) {
        producedOutputs.clear();
        producedCharacters = 0;
      }
      producedOutputs.add(clean);
      producedCharacters += clean.length;
    }
    return clean;
  } finally {
    releaseRemoved(purifier);
  }
}

/**
 * The cleaned nodes of renderer HTML, for a caller that puts them into the page itself: a whole
 * note's HTML is then parsed once, not parsed to be cleaned, written out and parsed again, and
 * can be reworked before it is attached (see longBlocks).
 */
export function sanitizedFragment(html: string): DocumentFragment {
  fragmentPurifier ??= createPurifier(true);
  try {
    // Its configuration, set once, asks for the fragment; a call's own would be ignored.
    return fragmentPurifier.sanitize(html) as unknown as DocumentFragment;
  } finally {
    releaseRemoved(fragmentPurifier);
  }
}

let graphicPurifier: DOMPurify | null = null;

const HTML_NAMESPACE = "http://www.w3.org/1999/xhtml";
const LABEL_TAGS = new Set(ALLOWED_TAGS);

function createGraphicPurifier(): DOMPurify {
  const instance = createDOMPurify(window);
  // A diagram's labels are HTML inside foreignObject: only the elements a note may hold stay.
  instance.addHook("afterSanitizeElements", (node) => {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    const element = node as Element;
    if (element.namespaceURI !== HTML_NAMESPACE || element.closest("foreignObject") === null) {
      return;
    }
    // Images, frames and inputs are forbidden to graphics as a whole.
    if (!LABEL_TAGS.has(element.localName)) element.remove();
  });
  instance.setConfig({
    USE_PROFILES: { html: true, svg: true, svgFilters: true, mathMl: true },
    ADD_TAGS: ["foreignObject", "style"],
    HTML_INTEGRATION_POINTS: { foreignobject: true },
    FORBID_TAGS: [
      "img",
      "image",
      "iframe",
      "object",
      "embed",
      "a",
      "form",
      "input",
      "video",
      "audio",
    ],
    ALLOW_DATA_ATTR: true,
  });
  return instance;
}

/**
 * Typeset formulas and drawn diagrams: their own markup (SVG, MathML, the inline styles that
 * place glyphs, a diagram's style sheet, and HTML labels of the elements a note may hold) with
 * no images, frames, scripts or handlers, so that text of the note inside a formula or a label
 * never becomes an element of its own. A separate instance: the note purifier's style rule
 * would break their layout.
 */
export function sanitizeGraphic(markup: string): string {
  graphicPurifier ??= createGraphicPurifier();
  try {
    return graphicPurifier.sanitize(markup) as string;
  } finally {
    releaseRemoved(graphicPurifier);
  }
}

/**
 * Puts renderer HTML into an element through the sanitiser (once: its own recent output goes in
 * as it is).
 */
export function setSanitizedHtml(element: Element, html: string): void {
  element.innerHTML = producedOutputs.has(html) ? html : sanitizeHtml(html);
}
