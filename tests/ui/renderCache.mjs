// The page's persistent render cache as the browser tests and benchmarks read it back: its
// database and store names, taken from the interface's source, and a note's stored record.
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join, resolve } from "node:path";

// The persistent render cache's database name, version and object store of records, read from
// the interface's own source: the readers follow a renamed database or store instead of waiting
// on one the page never writes.
const docCacheNamesByUiDir = new Map();
export function docCacheNames(uiDir) {
  if (!docCacheNamesByUiDir.has(uiDir))
    docCacheNamesByUiDir.set(uiDir, readDocCacheNames(uiDir));
  return docCacheNamesByUiDir.get(uiDir);
}
async function readDocCacheNames(uiDir) {
  const ts = createRequire(resolve(uiDir, "package.json"))("typescript");
  const source = readFileSync(
    join(uiDir, "src/render/docCacheRecords.ts"),
    "utf8",
  );
  const { outputText } = ts.transpileModule(source, {
    compilerOptions: {
      module: ts.ModuleKind.ES2022,
      target: ts.ScriptTarget.ES2022,
    },
  });
  const records = await import(
    `data:text/javascript,${encodeURIComponent(outputText)}`
  );
  return {
    name: records.DOC_CACHE_DB_NAME,
    version: records.DOC_CACHE_DB_VERSION,
    docs: records.DOCS_STORE,
  };
}

// The number of rendered chunks in the page's cached record of the note, or null when it has
// none (or the database cannot be read).
export async function cachedChunkCount(page, uiDir, noteId) {
  const names = await docCacheNames(uiDir);
  return page.evaluate(
    ({ names, noteId }) =>
      new Promise((resolve) => {
        const open = indexedDB.open(names.name, names.version);
        open.onsuccess = () => {
          const get = open.result
            .transaction(names.docs)
            .objectStore(names.docs)
            .get(noteId);
          get.onsuccess = () =>
            resolve(get.result ? (get.result.htmlChunks?.length ?? 0) : null);
          get.onerror = () => resolve(null);
        };
        open.onerror = () => resolve(null);
      }),
    { names, noteId },
  );
}
