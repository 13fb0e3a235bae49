// Reading a note's headings for the outline panel: a flat list in document order, the nested
// tree built from it, and the filter that keeps matching headings with their ancestors.

export interface Heading {
  level: number;
  text: string;
  // 1-based line number in the note's text.
  line: number;
  children: Heading[];
}

// One to six "#", white space, then the text. Every line counts, code blocks and frontmatter
// included, so the outline follows the text exactly as typed.
const HEADING = /^(#{1,6})\s+(\S[\s\S]*)$/;

/** Walks the text line by line without cutting out the lines that cannot be headings. */
export function extractHeadings(text: string): Heading[] {
  const headings: Heading[] = [];
  let start = 0;
  for (let number = 1; ; number++) {
    const newline = text.indexOf("\n", start);
    const end = newline < 0 ? text.length : newline;
    if (text.charCodeAt(start) === 35 /* # */) {
      const match = HEADING.exec(text.slice(start, end));
      if (match)
        headings.push({
          level: match[1].length,
          text: match[2].trim(),
          line: number,
          children: [],
        });
    }
    if (newline < 0) return headings;
    start = newline + 1;
  }
}

/** Nests headings under the nearest earlier heading of a lower level. Builds new records. */
export function buildHeadingTree(flat: readonly Heading[]): Heading[] {
  const roots: Heading[] = [];
  const stack: Heading[] = [];
  for (const h of flat) {
    const node: Heading = { level: h.level, text: h.text, line: h.line, children: [] };
    while (stack.length > 0 && stack[stack.length - 1].level >= node.level) stack.pop();
    if (stack.length === 0) roots.push(node);
    else stack[stack.length - 1].children.push(node);
    stack.push(node);
  }
  return roots;
}

export function parseOutline(text: string): Heading[] {
  return buildHeadingTree(extractHeadings(text));
}

const sameList = (a: readonly Heading[], b: readonly Heading[]) =>
  a.length === b.length && a.every((node, i) => node === b[i]);

/**
 * The new tree with every heading that reads as before (level, text, line and children) replaced
 * by the earlier record, and the earlier tree itself when nothing changed, so the panel keeps the
 * rows of unchanged headings instead of drawing every row again after each edit.
 */
export function reuseHeadings(previous: readonly Heading[], next: Heading[]): Heading[] {
  const earlier = new Map<string, Heading>();
  const index = (nodes: readonly Heading[]) => {
    for (const node of nodes) {
      earlier.set(`${node.line}:${node.level}:${node.text}`, node);
      index(node.children);
    }
  };
  index(previous);
  const reuse = (nodes: Heading[]): Heading[] => {
    const mapped = nodes.map((node) => {
      const children = reuse(node.children);
      const old = earlier.get(`${node.line}:${node.level}:${node.text}`);
      if (old !== undefined && sameList(old.children, children)) return old;
      return children === node.children ? node : { ...node, children };
    });
    return sameList(nodes, mapped) ? nodes : mapped;
  };
  const reused = reuse(next);
  return sameList(previous, reused) ? (previous as Heading[]) : reused;
}

export interface FilteredOutline {
  tree: Heading[];
  // Lines of headings kept only for a matching descendant: shown expanded whatever the user chose.
  forcedOpen: Set<number>;
}

export function filterOutline(tree: readonly Heading[], query: string): FilteredOutline {
  const needle = query.trim().toLowerCase();
  const forcedOpen = new Set<number>();
  if (needle === "") return { tree: tree as Heading[], forcedOpen };
  const walk = (nodes: readonly Heading[]): Heading[] => {
    const kept: Heading[] = [];
    for (const node of nodes) {
      const children = walk(node.children);
      const own = node.text.toLowerCase().includes(needle);
      if (!own && children.length === 0) continue;
      if (!own) forcedOpen.add(node.line);
      kept.push({ ...node, children });
    }
    return kept;
  };
  return { tree: walk(tree), forcedOpen };
}

/** Splits a text around the first case-insensitive occurrence of the query, for highlighting. */
export function splitAtMatch(
  text: string,
  query: string,
): { before: string; match: string; after: string } {
  const needle = query.trim().toLowerCase();
  const at = needle === "" ? -1 : text.toLowerCase().indexOf(needle);
  if (at < 0) return { before: text, match: "", after: "" };
  return {
    before: text.slice(0, at),
    match: text.slice(at, at + needle.length),
    after: text.slice(at + needle.length),
  };
}
