// The indexed database under the persistent render cache: opening it (with its schema, and a
// time limit on an opening that never answers), promises for its requests and transactions, and
// the walks over its records' indexes.
import {
  DOC_CACHE_DB_NAME,
  DOC_CACHE_DB_VERSION,
  DOCS_STORE,
  META_STORE,
  sizeOf,
} from "./docCacheRecords";

/** The request's result once it succeeds. */
export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

/** Settles when the transaction has committed; fails when it errs or aborts. */
export function committed(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => resolve();
    tx.onerror = () => reject(tx.error);
    tx.onabort = () => reject(tx.error ?? new Error("transaction aborted"));
  });
}

/**
 * Opens the cache's database, creating the object stores and indexes it lacks. An opening that
 * answers after `timeoutMs` is closed and not used.
 */
export function openDocCacheDb(factory: IDBFactory, timeoutMs: number): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    let settled = false;
    const timer = setTimeout(() => {
      settled = true;
      reject(new Error(`Opening did not finish within ${timeoutMs} ms`));
    }, timeoutMs);
    const finish = (action: () => void) => {
      if (settled) return;
      settled = true;
      clearTimeout(timer);
      action();
    };
    let request: IDBOpenDBRequest;
    try {
      request = factory.open(DOC_CACHE_DB_NAME, DOC_CACHE_DB_VERSION);
    } catch (error) {
      finish(() => reject(error));
      return;
    }
    request.onupgradeneeded = () => {
      const db = request.result;
      const docs = db.objectStoreNames.contains(DOCS_STORE)
        ? request.transaction!.objectStore(DOCS_STORE)
        : db.createObjectStore(DOCS_STORE, { keyPath: "noteId" });
      for (const [name, keyPath] of [
        ["by-accessed", "accessedAt"],
        ["by-created", "createdAt"],
        ["by-size", "size"],
      ]) {
        if (!docs.indexNames.contains(name)) docs.createIndex(name, keyPath);
      }
      if (!db.objectStoreNames.contains(META_STORE)) {
        db.createObjectStore(META_STORE, { keyPath: "key" });
      }
    };
    request.onblocked = () => console.warn("[DocCache] Database upgrade blocked by another tab");
    request.onsuccess = () => {
      // An opening that answers after its time-out is not used.
      if (settled) request.result.close();
      else finish(() => resolve(request.result));
    };
    request.onerror = () => finish(() => reject(request.error));
  });
}

export interface Deleted {
  freed: number;
  removed: number;
}

/**
 * Deletes records in one transaction, least recently accessed first, over the access times in
 * `range` (all when null), until at least `bytes` of estimated size are freed or none are left.
 * Walking the access-time index touches only the records it deletes.
 */
export async function deleteLeastRecent(
  db: IDBDatabase,
  range: IDBKeyRange | null,
  bytes = Infinity,
): Promise<Deleted> {
  const tx = db.transaction(DOCS_STORE, "readwrite");
  const cursor = tx.objectStore(DOCS_STORE).index("by-accessed").openCursor(range);
  const deleted: Deleted = { freed: 0, removed: 0 };
  cursor.onsuccess = () => {
    const c = cursor.result;
    if (c === null || deleted.freed >= bytes) return;
    deleted.freed += sizeOf(c.value);
    deleted.removed += 1;
    c.delete();
    c.continue();
  };
  await committed(tx);
  return deleted;
}

/** The number of records and the sum of their estimated sizes, read from the size index alone. */
export async function countRecords(
  db: IDBDatabase,
): Promise<{ totalSize: number; docCount: number }> {
  const tx = db.transaction(DOCS_STORE);
  const cursor = tx.objectStore(DOCS_STORE).index("by-size").openKeyCursor();
  const counted = { totalSize: 0, docCount: 0 };
  cursor.onsuccess = () => {
    const c = cursor.result;
    if (c === null) return;
    counted.totalSize += typeof c.key === "number" ? c.key : 0;
    counted.docCount += 1;
    c.continue();
  };
  await committed(tx);
  return counted;
}
