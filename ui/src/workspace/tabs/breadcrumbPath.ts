/** One piece of a note's path in the path breadcrumb: its name and the path up to it. */
export interface PathPiece {
  name: string;
  /** "/" and the pieces up to this one joined by "/": the piece's tooltip. */
  path: string;
}

/**
 * The pieces of a vault path: one leading "/" and a trailing ".md" removed, split at "/",
 * empty pieces dropped ("notes/daily/today.md" gives notes, daily and today).
 */
export function splitBreadcrumbPath(path: string): PathPiece[] {
  let rest = path.startsWith("/") ? path.slice(1) : path;
  if (rest.endsWith(".md")) rest = rest.slice(0, -3);
  const names = rest.split("/").filter((piece) => piece !== "");
  return names.map((name, i) => ({ name, path: `/${names.slice(0, i + 1).join("/")}` }));
}
