// Breadcrumb navigation: feeds the navigation-trail store its settings and subscriptions, and
// offers the trail's commands, the "breadcrumb" service and the trail tool. The store keeps the
// mode the user chose last; a stored plugin setting changes it only when that setting changes.
import type { Subscription } from "../../core/eventBus";
import type { PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import {
  DEFAULT_SETTINGS,
  type BreadcrumbMode,
  type BreadcrumbStore,
  type TrailItem,
} from "../../stores/trailStore";
import type { EditorStore } from "../../stores/editorStore";
import { ICONS } from "../../shared/icons";
import { NavigationBreadcrumb } from "./NavigationTrail";

export { DEFAULT_SETTINGS };
export { NavigationBreadcrumb };

export const manifest: PluginManifest = {
  id: "core-breadcrumb",
  name: "Breadcrumb Navigation",
  version: "1.0.0",
  description: "Displays file path or navigation trail breadcrumbs with link direction indicators",
  author: "Tessary",
  capabilities: ["ui:statusbar", "vault:read"],
  settings: [
    {
      key: "maxBreadcrumbs",
      name: "Maximum Breadcrumbs",
      description: "Maximum number of items to show in navigation trail",
      type: "number",
      default: DEFAULT_SETTINGS.maxBreadcrumbs,
      min: 3,
      max: 20,
    },
  ],
};

/**
 * The manifest with the navigation trail it declares, which reads and sets the store's mode.
 * The store keeps the mode whether or not the plugin is enabled.
 */
export function createManifest(deps: Pick<CoreBreadcrumbDeps, "breadcrumbStore">): PluginManifest {
  const { breadcrumbStore } = deps;
  return {
    ...manifest,
    breadcrumbTrail: {
      isOn: () => breadcrumbStore.mode === "navigation",
      setOn: (on) => breadcrumbStore.setMode(on ? "navigation" : "filepath"),
      component: NavigationBreadcrumb,
    },
  };
}

async function openTrailItem(
  api: PluginAPI,
  editorStore: EditorStore,
  item: TrailItem | undefined,
): Promise<void> {
  if (item === undefined) return;
  await api.events.emit("editor:tab-activated", { tabId: "", noteId: item.noteId });
  // Moving along the trail shows that note in the active tab, as following a link did.
  await editorStore.openNoteInPlace(item.noteId);
}

async function move(
  api: PluginAPI,
  deps: CoreBreadcrumbDeps,
  step: () => TrailItem | undefined,
): Promise<void> {
  if (deps.breadcrumbStore.state.mode !== "navigation") {
    api.ui.showNotification("Navigation mode is not active", "info");
    return;
  }
  await openTrailItem(api, deps.editorStore, step());
}

export interface CoreBreadcrumbDeps {
  breadcrumbStore: BreadcrumbStore;
  editorStore: EditorStore;
}

export function createPlugin(deps: CoreBreadcrumbDeps): PluginDefinition {
  const { breadcrumbStore, editorStore } = deps;
  let settingsSubscription: Subscription | null = null;
  return {
    async onLoad(api: PluginAPI) {
      breadcrumbStore.updateSettings({ ...DEFAULT_SETTINGS, ...api.settings.getAll() });
    },

    async onEnable(api: PluginAPI) {
      breadcrumbStore.initializeSubscriptions();
      settingsSubscription = api.events.on<{ pluginId: string; settings: Record<string, unknown> }>(
        "plugin:settings-changed",
        (event) => {
          if (event?.pluginId === manifest.id) breadcrumbStore.updateSettings(event.settings);
        },
      );

      api.services.register("breadcrumb", {
        getMode: () => breadcrumbStore.state.mode,
        getTrail: () => breadcrumbStore.state.trail,
        getCurrentIndex: () => breadcrumbStore.state.currentIndex,
        navigateToIndex: async (index: number) => {
          const item = breadcrumbStore.getActiveSessionTrail()[index];
          if (item === undefined) return;
          breadcrumbStore.navigateToIndex(index);
          await openTrailItem(api, editorStore, item);
        },
        getSettings: () => breadcrumbStore.getSettings(),
      });

      api.commands.register({
        id: "breadcrumb:toggle-mode",
        name: "Toggle Breadcrumb Mode",
        icon: ICONS.trailMode,
        description: "Switch between file path and navigation trail modes",
        callback: async () => {
          const mode: BreadcrumbMode =
            breadcrumbStore.state.mode === "filepath" ? "navigation" : "filepath";
          breadcrumbStore.setMode(mode);
          await api.settings.set("breadcrumbMode", mode);
          api.ui.showNotification(
            `Breadcrumb mode: ${mode === "filepath" ? "File Path" : "Navigation Trail"}`,
            "info",
          );
        },
      });
      api.commands.register({
        id: "breadcrumb:go-back",
        name: "Navigate Back in Breadcrumb",
        icon: ICONS.chevronLeft,
        hotkey: "Alt+Left",
        description: "Go to the previous item in navigation trail",
        callback: () => move(api, deps, () => breadcrumbStore.goBack()),
        checkEnabled: () => breadcrumbStore.canGoBack(),
      });
      api.commands.register({
        id: "breadcrumb:go-forward",
        name: "Navigate Forward in Breadcrumb",
        icon: ICONS.chevronRight,
        hotkey: "Alt+Right",
        description: "Go to the next item in navigation trail",
        callback: () => move(api, deps, () => breadcrumbStore.goForward()),
        checkEnabled: () => breadcrumbStore.canGoForward(),
      });
      api.commands.register({
        id: "breadcrumb:clear-trail",
        name: "Clear Navigation Trail",
        icon: ICONS.delete,
        description: "Clear the breadcrumb navigation history",
        callback: () => {
          breadcrumbStore.clearTrail();
          api.ui.showNotification("Navigation trail cleared", "info");
        },
      });

      api.tools.register({
        name: "get_navigation_trail",
        description: "Get the current navigation breadcrumb trail",
        parameters: [],
        async execute() {
          return {
            success: true,
            mode: breadcrumbStore.state.mode,
            trail: breadcrumbStore.state.trail.map(({ noteId, title, direction }) => ({
              noteId,
              title,
              direction,
            })),
            currentIndex: breadcrumbStore.state.currentIndex,
          };
        },
      });
    },

    async onDisable() {
      breadcrumbStore.cleanupSubscriptions();
      settingsSubscription?.unsubscribe();
      settingsSubscription = null;
      breadcrumbStore.clearTrail();
    },
  };
}
