// The backend's records as the interface receives them: each field is named exactly as the
// backend writes its JSON key. These are plain data, never changed in place by the
// interface's services.

export type NoteType = "note" | "concept" | "hub" | "project";

export type SortOrder =
  "name-asc" | "name-desc" | "modified-desc" | "modified-asc" | "created-desc" | "created-asc";

/** A typed frontmatter value, {"type", "value"}; arrays and objects nest further values. */
export type PropertyValue =
  | { type: "string"; value: string }
  | { type: "number"; value: number | null }
  | { type: "boolean"; value: boolean }
  | { type: "date"; value: string }
  | { type: "link"; value: string }
  | { type: "array"; value: PropertyValue[] }
  | { type: "object"; value: Record<string, PropertyValue> };

export interface FrontmatterData {
  raw: string;
  properties: Record<string, PropertyValue>;
  aliases: string[];
  tags: string[];
}

/** One stored property row; `valueBoolean` is 0 or 1, `valueDate` Unix seconds. */
export interface NoteProperty {
  noteId: string;
  key: string;
  valueText: string | null;
  valueNumber: number | null;
  valueBoolean: number | null;
  valueDate: number | null;
  valueType: string;
}

export interface Note {
  id: string;
  title: string;
  content: string;
  filePath: string;
  contentHash: string;
  createdAt: number;
  updatedAt: number;
  wordCount: number;
  noteType: NoteType;
  domains: string[];
  aliases: string[];
  // Absent (the key is left out) when the note has no frontmatter.
  frontmatter?: FrontmatterData;
}

export interface NoteSummary {
  id: string;
  title: string;
  filePath: string;
  noteType: NoteType;
  updatedAt: number;
  wordCount: number;
  // In the note list only: the note's aliases, which wiki links may name it by.
  aliases?: string[];
}

export interface FileTreeNode {
  name: string;
  // Vault-relative, '/'-separated; the empty text for the vault root.
  path: string;
  isDirectory: boolean;
  children: FileTreeNode[];
}

export interface VaultInfo {
  path: string;
  name: string;
  noteCount: number;
  edgeCount: number;
  // Only in the answer of the opening that found the vault's database damaged and rebuilt it
  // from the files: where the damaged file was kept, relative to the vault folder.
  recordsRebuilt?: string;
}

export type EdgeRelation = "links_to" | "alias_of";
export type EdgeCreatedBy = "extracted" | "user" | "ai_suggested";

/**
 * A stored link between two notes. No command sends it; it is here for plugins that speak of
 * links in the backend's own terms.
 */
export interface Edge {
  id: string;
  sourceId: string;
  targetId: string;
  relation: EdgeRelation;
  context: string | null;
  lineNumber: number | null;
  createdBy: EdgeCreatedBy;
  confidence: number;
  createdAt: number;
}

export interface GraphNode {
  id: string;
  label: string;
  noteType: string;
  linkCount: number;
  domains: string[];
}

export interface GraphEdge {
  source: string;
  target: string;
  relation: EdgeRelation;
}

export interface GraphData {
  nodes: GraphNode[];
  edges: GraphEdge[];
}

export interface NoteSearchResult {
  noteId: string;
  title: string;
  snippet: string;
  score: number | null;
}

export type IndexingPhase = "idle" | "preparing" | "reading" | "indexing" | "complete";

/** Payload of "vault:indexing-status". */
export interface IndexingStatus {
  isIndexing: boolean;
  phase: IndexingPhase;
  progress: number;
  total: number;
}

export type QueryOperator = "exists" | "equals" | "contains";
