// Page-side note rendering: the render cache in front of the renderer core, the resolution of
// embedded image names, and the one-line renderer of the live-preview editor.
import { useAppServices } from "../core/serviceContext";
import { isTicked, TASK_LINE } from "../core/taskMarkers";
import { renderNoteHtml } from "./markdownCore";
import type { RenderCache } from "./renderCache";
import { sanitizeHtml } from "./sanitize";
import { escapeHtml, hashText, unescapeHtml } from "./text";
import { WIKI_LINK } from "./wikiLinkPattern";

export interface RenderOptions {
  // The note's folder in the vault, against which relative image names in embeds resolve.
  basePath?: string;
  // Takes part in the cache key only.
  inlineEdit?: boolean;
  // Neither read nor write the render cache.
  noCache?: boolean;
  // Leave embedded image names raw (marked data-needs-path-resolution), as stored in caches.
  keepImageNames?: boolean;
}

export function renderCacheKey(text: string, options: RenderOptions = {}): string {
  return `${hashText(text)}:${hashText(`${options.basePath ?? ""}:${options.inlineEdit ? "1" : "0"}`)}`;
}

/** Turns a vault-relative path into a URL the page can load. */
export type FileUrl = (path: string) => string;

/**
 * Names starting with a scheme of the web or "/" stay; others are joined to the note's folder
 * (vault-relative) and turned into a URL the page can load; a failing conversion keeps the path.
 */
export function resolveImagePath(
  name: string,
  basePath: string | undefined,
  convertFileSrc: FileUrl,
): string {
  if (/^(?:https?:\/\/|\/)/i.test(name) || basePath === undefined) return name;
  const joined = basePath === "" ? name : `${basePath}/${name}`;
  try {
    return convertFileSrc(joined);
  } catch {
    return joined;
  }
}

const MARK = ' data-needs-path-resolution="true"';

/** Resolves the raw image names that renderer HTML (fresh, cached or from the worker) carries. */
export function resolveImagePaths(
  html: string,
  basePath: string | undefined,
  convertFileSrc: FileUrl,
): string {
  if (!html.includes(MARK)) return html;
  return html.replace(/<img\s[^>]*>/g, (tag) =>
    tag.includes(MARK)
      ? tag
          .replace(MARK, "")
          .replace(
            /\ssrc="([^"]*)"/,
            (_m, name: string) =>
              ` src="${escapeHtml(resolveImagePath(unescapeHtml(name), basePath, convertFileSrc))}"`,
          )
      : tag,
  );
}

export interface MarkdownRendererDeps {
  cache: RenderCache;
  convertFileSrc: FileUrl;
}

export function createMarkdownRenderer(deps: MarkdownRendererDeps) {
  return {
    // Renders a note's text to HTML (not yet sanitised: the caller inserts it through
    // sanitizeHtml).
    render(text: string, options: RenderOptions = {}): string {
      const key = options.noCache ? "" : renderCacheKey(text, options);
      let html = options.noCache ? null : deps.cache.get(key, text);
      if (html === null) {
        html = renderNoteHtml(text);
        if (!options.noCache) deps.cache.set(key, text, html);
      }
      return options.keepImageNames
        ? html
        : resolveImagePaths(html, options.basePath, deps.convertFileSrc);
    },
    // Resolves the raw image names that renderer HTML (fresh, cached or from the worker)
    // carries.
    resolveImagePaths(html: string, basePath: string | undefined): string {
      return resolveImagePaths(html, basePath, deps.convertFileSrc);
    },
  };
}

export type MarkdownRenderer = ReturnType<typeof createMarkdownRenderer>;

export const useMarkdownRenderer = (): MarkdownRenderer => useAppServices().markdownRenderer;

// Link targets the one-line renderer makes links of: the web, mail and in-page targets, judged
// after removing what URL parsing removes (surrounding spaces and control characters, and tabs
// and newlines anywhere).
function isSafeLinkTarget(target: string): boolean {
  // eslint-disable-next-line no-control-regex
  const cleaned = target
    .replace(/^[\u0000-\u0020]+|[\u0000-\u0020]+$/g, "")
    .replace(/[\t\n\r]/g, "");
  return /^(?:https?:|mailto:|#)/i.test(cleaned);
}

// Applies `edit` to the text between tags only.
function mapTextRuns(html: string, edit: (text: string) => string): string {
  return html
    .split(/(<[^>]*>)/)
    .map((part, i) => (i % 2 === 1 || part === "" ? part : edit(part)))
    .join("");
}

function inline(source: string): string {
  const codes: string[] = [];
  // Code spans first, so nothing inside them is formatted.
  let html = escapeHtml(source.replace(/[\uE000\uE001]/g, "\uFFFD")).replace(
    /`([^`]+)`/g,
    (_m, code: string) => {
      return `\uE000${codes.push(code) - 1}\uE001`;
    },
  );
  html = html.replace(
    WIKI_LINK,
    (_m, target: string, alias?: string) =>
      `<a class="wikilink" href="#" data-target="${target.trim()}">${(alias ?? target).trim()}</a>`,
  );
  html = mapTextRuns(html, (run) =>
    // A label holds no "[": each try then ends at the next opening, and a line of wiki-link
    // openings that never close is read in one pass.
    run.replace(/\[([^[\]]+)\]\(([^)]+)\)/g, (m, label: string, target: string) =>
      isSafeLinkTarget(unescapeHtml(target))
        ? `<a class="external-link" href="${target}">${label}</a>`
        : m,
    ),
  );
  html = mapTextRuns(html, (run) =>
    run
      .replace(/\*\*([^*]+)\*\*/g, "<strong>$1</strong>")
      .replace(/__([^_]+)__/g, "<strong>$1</strong>")
      .replace(/(?<!\*)\*(?!\*)([^*]+)(?<!\*)\*(?!\*)/g, "<em>$1</em>")
      .replace(/(?<![a-zA-Z0-9])_([^_]+)_(?![a-zA-Z0-9])/g, "<em>$1</em>")
      .replace(/~~([^~]+)~~/g, "<del>$1</del>")
      .replace(/==([^=]+)==/g, '<mark class="highlight">$1</mark>'),
  );
  html = mapTextRuns(html, (run) =>
    run.replace(
      /(^|\s)#([a-zA-Z][a-zA-Z0-9_/-]*)/g,
      (_m, lead: string, name: string) =>
        `${lead}<span class="tag" data-tag="${name}">#${name}</span>`,
    ),
  );
  return html.replace(/\uE000(\d+)\uE001/g, (_m, i: string) => `<code>${codes[+i]}</code>`);
}

function renderLineHtml(line: string): string {
  const t = line.trim();
  if (
    t === "" ||
    t.startsWith("```") ||
    t === "---" ||
    t.startsWith("%%") ||
    t.startsWith("<!--")
  ) {
    return "";
  }
  let m = /^(#{1,6})\s+(.+)$/.exec(t);
  if (m) return `<span class="heading-${m[1].length}">${inline(m[2])}</span>`;
  m = TASK_LINE.exec(t);
  if (m) {
    const checked = isTicked(m[1]) ? ' checked="checked"' : "";
    return `<input type="checkbox" class="task-checkbox-inline" disabled="disabled"${checked} /> ${inline(m[2])}`;
  }
  m = /^[-*+]\s+(.+)$/.exec(t);
  if (m) return `<span class="list-bullet">•</span> ${inline(m[1])}`;
  m = /^(\d+)\.\s+(.+)$/.exec(t);
  if (m) return `<span class="list-number">${m[1]}.</span> ${inline(m[2])}`;
  m = /^>\s*(.*)$/.exec(t);
  if (m) return `<span class="blockquote-line">${m[1] === "" ? "" : inline(m[1])}</span>`;
  if (/^[-*_]{3,}$/.test(t)) return '<hr class="inline-hr" />';
  return inline(line);
}

/**
 * One source line of the live-preview editor as sanitised HTML; "" means show the line as source.
 */
export function renderLine(line: string): string {
  const html = renderLineHtml(line);
  return html === "" ? "" : sanitizeHtml(html);
}
