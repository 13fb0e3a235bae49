/**
 * The page-wide stores as plugins name them. A plugin is handed the stores themselves through
 * its dependencies (`createPlugin(deps)`) and passes them on to its views; it never imports a
 * store module. This module gives the stores' types, and the trail's default settings that a
 * manifest declares, one place a plugin may name them from.
 */
export type { EditorStore } from "../stores/editorStore";
export type { GraphStore, PathMode } from "../stores/graphStore";
export type { BreadcrumbMode, TrailItem, TrailStore } from "../stores/trailStore";
export { DEFAULT_SETTINGS as TRAIL_DEFAULT_SETTINGS } from "../stores/trailStore";
export type { VaultLinks } from "../stores/vaultLinks";
export type { VaultStore } from "../stores/vaultStore";
