// The note renderer's core: the markdown engine with this system's block openings and fence
// rule, and the steps that add wiki links, embeds, math, tags, highlights, callouts and task
// markers. It is a pure function of the text with no DOM and no shell, so the page and the parse
// worker run the same code. Image embeds keep their raw names here, marked with
// data-needs-path-resolution; the page resolves them when it shows the HTML (resolveImagePaths),
// so stored HTML stays valid when a note moves.
import MarkdownIt, {
  type MarkdownIt as Engine,
  type RendererRule,
  type StateCore,
  type Token,
} from "markdown-it";
import footnote from "markdown-it-footnote";
import hljs from "highlight.js/lib/core";
import bash from "highlight.js/lib/languages/bash";
import c from "highlight.js/lib/languages/c";
import cpp from "highlight.js/lib/languages/cpp";
import csharp from "highlight.js/lib/languages/csharp";
import css from "highlight.js/lib/languages/css";
import diff from "highlight.js/lib/languages/diff";
import go from "highlight.js/lib/languages/go";
import ini from "highlight.js/lib/languages/ini";
import java from "highlight.js/lib/languages/java";
import javascript from "highlight.js/lib/languages/javascript";
import json from "highlight.js/lib/languages/json";
import kotlin from "highlight.js/lib/languages/kotlin";
import markdown from "highlight.js/lib/languages/markdown";
import php from "highlight.js/lib/languages/php";
import plaintext from "highlight.js/lib/languages/plaintext";
import python from "highlight.js/lib/languages/python";
import ruby from "highlight.js/lib/languages/ruby";
import rust from "highlight.js/lib/languages/rust";
import shell from "highlight.js/lib/languages/shell";
import sql from "highlight.js/lib/languages/sql";
import swift from "highlight.js/lib/languages/swift";
import typescript from "highlight.js/lib/languages/typescript";
import xml from "highlight.js/lib/languages/xml";
import yaml from "highlight.js/lib/languages/yaml";
import { renderCallouts } from "./callouts";
import { renderTaskMarkers } from "./tasks";
import { escapeHtml } from "./text";
import { DEFAULT_VIDEO_TITLE, VIDEO_EMBED_PREFIX, videoIdOf } from "./video";
import { EMBED, WIKI_LINK } from "./wikiLinkPattern";

// A common set of languages (with their aliases: js, ts, py, sh, html, yml, ...) keeps the
// bundle small; other fence languages show as plain code.
const LANGUAGES = {
  bash,
  c,
  cpp,
  csharp,
  css,
  diff,
  go,
  ini,
  java,
  javascript,
  json,
  kotlin,
  markdown,
  php,
  plaintext,
  python,
  ruby,
  rust,
  shell,
  sql,
  swift,
  typescript,
  xml,
  yaml,
};
for (const [name, language] of Object.entries(LANGUAGES)) hljs.registerLanguage(name, language);

export const VIDEO_FRAME_ALLOW =
  "accelerometer; autoplay; clipboard-write; encrypted-media; gyroscope; picture-in-picture";

// Private-use characters frame this renderer's own placeholders, which note text cannot then
// forge; note text has them replaced before rendering.
const OPEN = "\uE000";
const CLOSE = "\uE001";
// Stands for each line a removed comment or a collapsed formula took, so that source lines of
// later blocks still count lines of the note as written.
const LOST_LINE = "\uE002";
const PRIVATE_CHARS = /[\uE000-\uE002]/g;

interface RenderEnv {
  lineMap?: number[];
  rawLineCount?: number;
}

function envOf(env: unknown): RenderEnv {
  return (env ?? {}) as RenderEnv;
}

function sourceLines(token: Token, env: RenderEnv): [number, number] | null {
  if (!token.map) return null;
  const [start, end] = token.map;
  const map = env.lineMap;
  if (map === undefined) return [start, end];
  return [map[start] ?? start, end < map.length ? map[end] : (env.rawLineCount ?? end)];
}

function lineAttrs(lines: [number, number] | null): string {
  return lines === null ? "" : ` data-source-line="${lines[0]}" data-source-end="${lines[1]}"`;
}

type CoreRule = (state: StateCore) => void;

// The footnote extension's closing rule appends each footnote to a copy of the whole token list,
// which is quadratic in the note's length times its footnotes. Running it on the footnote
// definitions alone, then putting the body in front, gives the same tokens in linear time.
function linearFootnoteTail(md: Engine): void {
  const rules = (md.core.ruler as unknown as { __rules__: { name: string; fn: CoreRule }[] })
    .__rules__;
  const tail = rules.find((rule) => rule.name === "footnote_tail")?.fn;
  if (tail === undefined) return;
  md.core.ruler.at("footnote_tail", (state) => {
    const body: Token[] = [];
    const definitions: Token[] = [];
    let inside = false;
    for (const token of state.tokens) {
      if (token.type === "footnote_reference_open") inside = true;
      (inside ? definitions : body).push(token);
      if (token.type === "footnote_reference_close") inside = false;
    }
    state.tokens = definitions;
    tail(state);
    state.tokens = body.concat(state.tokens);
  });
}

function createEngine(): Engine {
  const md = new MarkdownIt({
    html: false,
    xhtmlOut: true,
    breaks: true,
    linkify: true,
    typographer: true,
  });
  md.use(footnote);
  linearFootnoteTail(md);

  const withLines =
    (editable: boolean, keepOnlyTag: boolean): RendererRule =>
    (tokens, idx, options, env, self) => {
      const token = tokens[idx];
      const lines = sourceLines(token, envOf(env));
      if (keepOnlyTag) token.attrs = null;
      // Each block takes its direction from its own text, whatever the page's direction.
      token.attrSet("dir", "auto");
      if (lines !== null) {
        if (editable) token.attrJoin("class", "editable-block");
        token.attrSet("data-source-line", String(lines[0]));
        token.attrSet("data-source-end", String(lines[1]));
      }
      return self.renderToken(tokens, idx, options);
    };
  md.renderer.rules.paragraph_open = withLines(true, false);
  md.renderer.rules.heading_open = withLines(true, true);
  md.renderer.rules.list_item_open = withLines(false, false);
  md.renderer.rules.blockquote_open = withLines(true, false);
  md.renderer.rules.table_open = withLines(true, false);
  const ownDirection: RendererRule = (tokens, idx, options, _env, self) => {
    tokens[idx].attrSet("dir", "auto");
    return self.renderToken(tokens, idx, options);
  };
  md.renderer.rules.bullet_list_open = ownDirection;
  md.renderer.rules.ordered_list_open = ownDirection;

  md.renderer.rules.fence = (tokens, idx, _options, env) => {
    const token = tokens[idx];
    const info = token.info.trim();
    const source = token.content;
    const lines = lineAttrs(sourceLines(token, envOf(env)));
    if (info === "mermaid") {
      return `<div class="mermaid-container editable-block" data-mermaid="${escapeHtml(encodeURIComponent(source))}"${lines}>${escapeHtml(source)}</div>\n`;
    }
    let code = `<code>${escapeHtml(source)}</code>`;
    if (info !== "" && hljs.getLanguage(info)) {
      try {
        const highlighted = hljs.highlight(source, { language: info, ignoreIllegals: true }).value;
        code = `<code class="language-${escapeHtml(info)}">${highlighted}</code>`;
      } catch {
        // Falls back to plain code.
      }
    }
    return `<pre class="hljs editable-block"${lines}>${code}</pre>\n`;
  };

  // Markdown images: video links become frames, "alt|W" or "alt|WxH" gives a size.
  md.renderer.rules.image = (tokens, idx, options, env, self) => {
    const token = tokens[idx];
    const src = String(token.attrGet("src") ?? "");
    const alt = self.renderInlineAsText(token.children ?? [], options, env);
    const title = token.attrGet("title");
    const titleText = title === null ? "" : String(title);
    const videoId = videoIdOf(src);
    if (videoId !== null) {
      const sized = /^(.+?)\|(\d+)(?:x(\d+))?$/.exec(alt);
      const name = sized ? sized[1].trim() : alt || DEFAULT_VIDEO_TITLE;
      const style =
        sized && sized[3]
          ? ` style="max-width: ${sized[2]}px; aspect-ratio: ${sized[2]} / ${sized[3]}"`
          : sized
            ? ` style="max-width: ${sized[2]}px"`
            : "";
      return (
        `<div class="embed-video"${style}><iframe src="${VIDEO_EMBED_PREFIX}${videoId}" title="${escapeHtml(name)}"` +
        ` frameborder="0" allow="${VIDEO_FRAME_ALLOW}" allowfullscreen="allowfullscreen"` +
        ` sandbox="allow-scripts allow-same-origin allow-presentation"` +
        ` referrerpolicy="strict-origin-when-cross-origin" loading="lazy"></iframe></div>`
      );
    }
    const sized = /^([^|"]*)\|(\d+)(?:x(\d+))?$/i.exec(alt);
    const size = sized ? ` width="${sized[2]}"${sized[3] ? ` height="${sized[3]}"` : ""}` : "";
    const altText = sized ? sized[1] : alt;
    const titleAttr = titleText ? ` title="${escapeHtml(titleText)}"` : "";
    return `<img src="${escapeHtml(src)}" alt="${escapeHtml(altText)}"${size}${titleAttr} />`;
  };
  return md;
}

let engine: Engine | null = null;

function markdownEngine(): Engine {
  engine ??= createEngine();
  return engine;
}

/** The markdown engine alone, with this renderer's options (for comparisons). */
export function renderWithEngineOnly(text: string): string {
  return markdownEngine().render(text);
}

const FENCED_CODE = /```[\s\S]*?```/g;
const INLINE_CODE = /`[^`\n]+`/g;
const COMMENT = /%%[\s\S]*?%%/g;
const DISPLAY_MATH = /\$\$([\s\S]+?)\$\$/g;
const INLINE_MATH = /(?<!\$)\$(?!\$)([^$\n]+?)\$(?!\$)/g;
const IMAGE_NAME = /\.(png|jpg|jpeg|gif|svg|webp|bmp|ico)$/i;
const TAG = /(^|\s)#([a-zA-Z][a-zA-Z0-9_/-]*)/g;
const HIGHLIGHT = /==([^=]+)==/g;
// Runs of text that hold something the text steps change.
const NEEDS_EDIT = /==|#|\uE000|MATH(?:BLOCK|INLINE)PLACEHOLDER/;
const PLACEHOLDER = new RegExp(`${OPEN}([EW])(\\d+)${CLOSE}`, "g");
const LONE_CARD = new RegExp(`<p((?:\\s[^>]*)?)>${OPEN}E(\\d+)${CLOSE}</p>`, "g");
const LONE_DISPLAY_MATH = /<p((?:\s[^>]*)?)>MATHBLOCKPLACEHOLDER(\d+)ENDMATHBLOCK<\/p>/g;

const EXTERNAL_LINK_ICON =
  '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" width="16" height="16" fill="none" stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round"><path d="M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"/><polyline points="15 3 21 3 21 9"/><line x1="10" y1="14" x2="21" y2="3"/></svg>';

interface Embed {
  source: string;
  target: string;
  section?: string;
  alias?: string;
}
interface WikiLink {
  source: string;
  target: string;
  alias?: string;
}

function countNewlines(text: string): number {
  let n = 0;
  for (let i = text.indexOf("\n"); i !== -1; i = text.indexOf("\n", i + 1)) n++;
  return n;
}

// Elements whose text is source shown as written: diagrams and formulas.
const LITERAL_OPENING =
  /^<(?:div class="(?:mermaid-container|math-block)|span class="math-inline)[\s"]/;

// Applies `edit` to the runs of text between tags, leaving tags (and so attribute values) alone,
// and code, preformatted text, diagram sources and formulas literal.
function mapText(html: string, edit: (text: string) => string): string {
  const parts = html.split(/(<[^>]*>)/);
  let codeDepth = 0;
  let literalNext = false;
  for (let i = 0; i < parts.length; i++) {
    const part = parts[i];
    if (i % 2 === 1) {
      if (/^<(?:code|pre)[\s>]/i.test(part)) codeDepth++;
      else if (/^<\/(?:code|pre)>/i.test(part)) codeDepth = Math.max(0, codeDepth - 1);
      literalNext = LITERAL_OPENING.test(part);
      continue;
    }
    if (part !== "" && codeDepth === 0 && !literalNext) parts[i] = edit(part);
    literalNext = false;
  }
  return parts.join("");
}

function embedHtml(embed: Embed, lineAttrs = ""): string {
  const target = escapeHtml(embed.target);
  if (IMAGE_NAME.test(embed.target)) {
    const width = embed.alias !== undefined ? ` width="${escapeHtml(embed.alias)}"` : "";
    return `<img class="embed-image" data-needs-path-resolution="true" src="${target}" alt="${target}"${width} />`;
  }
  const title =
    embed.section !== undefined
      ? `Unable to find "${escapeHtml(embed.section)}" in ${target}`
      : target;
  return (
    `<div class="embed-note" data-embed="${target}" data-section="${escapeHtml(embed.section ?? "")}"${lineAttrs}>` +
    `<div class="embed-note-content"><span class="embed-note-title">${title}</span>` +
    `<a class="embed-note-link wikilink" href="#" data-target="${target}">${EXTERNAL_LINK_ICON}</a></div></div>`
  );
}

function wikiLinkHtml(link: WikiLink): string {
  const target = escapeHtml(link.target);
  const shown = link.alias !== undefined ? escapeHtml(link.alias) : target;
  return `<a class="wikilink" href="#" data-target="${target}">${shown}</a>`;
}

function sourceLineAttrs(attrs: string): string {
  return [...attrs.matchAll(/\s(data-source-(?:line|end))="(\d+)"/g)]
    .map((m) => ` ${m[1]}="${m[2]}"`)
    .join("");
}

function displayMathHtml(body: string, attrs: string): string {
  const tex = body.replace(/<br\s*\/?>/gi, "\n").trim();
  return `<div class="math-block" data-math="${escapeHtml(encodeURIComponent(tex))}"${attrs}>$$${escapeHtml(tex)}$$</div>`;
}

function inlineMathHtml(body: string): string {
  const tex = body.replace(/<br\s*\/?>/gi, "").trim();
  return `<span class="math-inline" data-math="${escapeHtml(encodeURIComponent(tex))}">$${escapeHtml(tex)}$</span>`;
}

function tagHtml(name: string): string {
  return `<span class="tag" data-tag="${escapeHtml(name)}">#${escapeHtml(name)}</span>`;
}

/** Renders a note's text (steps after the render cache): returns HTML for the sanitiser. */
export function renderNoteHtml(source: string): string {
  const codeBlocks: string[] = [];
  const inlineCodes: string[] = [];
  const displayMath: string[] = [];
  const inlineMath: string[] = [];
  const embeds: Embed[] = [];
  const links: WikiLink[] = [];

  let text = source.replace(PRIVATE_CHARS, "\uFFFD");
  text = text.replace(FENCED_CODE, (m) => `__CODE_BLOCK_${codeBlocks.push(m) - 1}__`);
  text = text.replace(INLINE_CODE, (m) => `__INLINE_CODE_${inlineCodes.push(m) - 1}__`);
  text = text.replace(COMMENT, (m) => LOST_LINE.repeat(countNewlines(m)));
  text = text.replace(
    DISPLAY_MATH,
    (m, body: string) =>
      `MATHBLOCKPLACEHOLDER${displayMath.push(body) - 1}ENDMATHBLOCK` +
      LOST_LINE.repeat(countNewlines(m)),
  );
  text = text.replace(
    INLINE_MATH,
    (_m, body: string) => `MATHINLINEPLACEHOLDER${inlineMath.push(body) - 1}ENDMATHINLINE`,
  );
  // Link and embed targets are taken from the text as written, before the engine escapes or
  // typesets it, and outside code.
  text = text.replace(EMBED, (m, target: string, section?: string, alias?: string) => {
    const embed: Embed = { source: m, target: target.trim() };
    if (section !== undefined) embed.section = section.trim();
    if (alias !== undefined) embed.alias = alias;
    return `${OPEN}E${embeds.push(embed) - 1}${CLOSE}`;
  });
  text = text.replace(WIKI_LINK, (m, target: string, alias?: string) => {
    const link: WikiLink = { source: m, target: target.trim() };
    if (alias !== undefined) link.alias = alias.trim();
    return `${OPEN}W${links.push(link) - 1}${CLOSE}`;
  });
  text = text.replace(/__INLINE_CODE_(\d+)__/g, (m, i: string) => inlineCodes[+i] ?? m);
  text = text.replace(/__CODE_BLOCK_(\d+)__/g, (m, i: string) => codeBlocks[+i] ?? m);

  const env: RenderEnv = {};
  if (text.includes(LOST_LINE)) {
    const lineMap = [0];
    let raw = 0;
    for (let i = 0; i < text.length; i++) {
      const ch = text[i];
      if (ch === "\n") lineMap.push(++raw);
      else if (ch === LOST_LINE) raw++;
    }
    env.lineMap = lineMap;
    env.rawLineCount = raw + 1;
    text = text.replace(/\uE002/g, "");
  }

  let html = markdownEngine().render(text, env as Record<string, unknown>);

  const placeholderHtml = (kind: string, index: string): string | undefined => {
    const item = kind === "E" ? embeds[+index] : links[+index];
    if (item === undefined) return undefined;
    return kind === "E" ? embedHtml(item as Embed) : wikiLinkHtml(item);
  };
  // A note card alone in its paragraph takes the paragraph's place (a div cannot sit in a p).
  html = html.replace(LONE_CARD, (m, attrs: string, i: string) => {
    const embed = embeds[+i];
    return embed === undefined || IMAGE_NAME.test(embed.target)
      ? m
      : embedHtml(embed, sourceLineAttrs(attrs));
  });
  // Math comes after the other steps on each run of text, so that none of them acts inside a
  // formula.
  html = html.replace(LONE_DISPLAY_MATH, (m, attrs: string, i: string) =>
    displayMath[+i] === undefined ? m : displayMathHtml(displayMath[+i], sourceLineAttrs(attrs)),
  );
  html = mapText(html, (run) =>
    NEEDS_EDIT.test(run)
      ? run
          .replace(HIGHLIGHT, "<mark>$1</mark>")
          .replace(TAG, (_m, lead: string, name: string) => lead + tagHtml(name))
          .replace(PLACEHOLDER, (m, kind: string, i: string) => placeholderHtml(kind, i) ?? m)
          .replace(/MATHBLOCKPLACEHOLDER(\d+)ENDMATHBLOCK/g, (m, i: string) =>
            displayMath[+i] === undefined ? m : displayMathHtml(displayMath[+i], ""),
          )
          .replace(/MATHINLINEPLACEHOLDER(\d+)ENDMATHINLINE/g, (m, i: string) =>
            inlineMath[+i] === undefined ? m : inlineMathHtml(inlineMath[+i]),
          )
      : run,
  );
  // Placeholders left inside attribute values (an image's alt, a link's title) show as written.
  html = html
    .replace(PLACEHOLDER, (m, kind: string, i: string) => {
      const item = kind === "E" ? embeds[+i] : links[+i];
      return item === undefined ? m : escapeHtml(item.source);
    })
    .replace(/MATHBLOCKPLACEHOLDER(\d+)ENDMATHBLOCK/g, (m, i: string) =>
      displayMath[+i] === undefined ? m : escapeHtml(`$$${displayMath[+i]}$$`),
    )
    .replace(/MATHINLINEPLACEHOLDER(\d+)ENDMATHINLINE/g, (m, i: string) =>
      inlineMath[+i] === undefined ? m : escapeHtml(`$${inlineMath[+i]}$`),
    );
  return renderTaskMarkers(renderCallouts(html));
}
