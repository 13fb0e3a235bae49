// The navigation trail: feeds the trail store its settings and subscriptions, and
// offers the trail's commands, the "breadcrumb" service and the trail tool. The store keeps the
// mode the user chose last; a stored plugin setting changes it only when that setting changes.
import type { Subscription } from "../../core/eventBus";
import {
  TRAIL_DEFAULT_SETTINGS as DEFAULT_SETTINGS,
  type BreadcrumbMode,
  type EditorStore,
  type TrailItem,
  type TrailStore,
} from "../../core/hostStores";
import type { Plugin, PluginAPI, PluginDefinition, PluginManifest } from "../../core/pluginTypes";
import { withLocalContext } from "../../core/localContext";
import { ICONS } from "../../shared/icons";
import { NavigationTrail } from "./NavigationTrail";
import { TrailStoresContext } from "./trailStores";

const PLUGIN_ID = "core-breadcrumb";

/**
 * The manifest with the navigation trail it declares, which reads and sets the store's mode.
 * The store keeps the mode whether or not the plugin is enabled.
 */
function createManifest(deps: CoreTrailDeps): PluginManifest {
  const { trailStore } = deps;
  return {
    id: PLUGIN_ID,
    name: "Breadcrumb Navigation",
    version: "1.0.0",
    description:
      "Displays file path or navigation trail breadcrumbs with link direction indicators",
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
    navigationTrail: {
      isOn: () => trailStore.mode === "navigation",
      setOn: (on) => trailStore.setMode(on ? "navigation" : "filepath"),
      component: withLocalContext(TrailStoresContext, deps, NavigationTrail),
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
  deps: CoreTrailDeps,
  step: () => TrailItem | undefined,
): Promise<void> {
  if (deps.trailStore.state.mode !== "navigation") {
    api.ui.showNotification("Navigation mode is not active", "info");
    return;
  }
  await openTrailItem(api, deps.editorStore, step());
}

export interface CoreTrailDeps {
  trailStore: TrailStore;
  editorStore: EditorStore;
}

export function createPlugin(deps: CoreTrailDeps): Plugin {
  const { trailStore, editorStore } = deps;
  let settingsSubscription: Subscription | null = null;
  const definition: PluginDefinition = {
    async onLoad(api: PluginAPI) {
      trailStore.updateSettings({ ...DEFAULT_SETTINGS, ...api.settings.getAll() });
    },

    async onEnable(api: PluginAPI) {
      trailStore.initializeSubscriptions();
      settingsSubscription = api.events.on<{ pluginId: string; settings: Record<string, unknown> }>(
        "plugin:settings-changed",
        (event) => {
          if (event?.pluginId === PLUGIN_ID) trailStore.updateSettings(event.settings);
        },
      );

      api.services.register("breadcrumb", {
        getMode: () => trailStore.state.mode,
        getTrail: () => trailStore.state.trail,
        getCurrentIndex: () => trailStore.state.currentIndex,
        navigateToIndex: async (index: number) => {
          const item = trailStore.getActiveSessionTrail()[index];
          if (item === undefined) return;
          trailStore.navigateToIndex(index);
          await openTrailItem(api, editorStore, item);
        },
        getSettings: () => trailStore.getSettings(),
      });

      api.commands.register({
        id: "breadcrumb:toggle-mode",
        name: "Toggle Breadcrumb Mode",
        icon: ICONS.trailMode,
        description: "Switch between file path and navigation trail modes",
        callback: async () => {
          const mode: BreadcrumbMode =
            trailStore.state.mode === "filepath" ? "navigation" : "filepath";
          trailStore.setMode(mode);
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
        callback: () => move(api, deps, () => trailStore.goBack()),
        checkEnabled: () => trailStore.canGoBack(),
      });
      api.commands.register({
        id: "breadcrumb:go-forward",
        name: "Navigate Forward in Breadcrumb",
        icon: ICONS.chevronRight,
        hotkey: "Alt+Right",
        description: "Go to the next item in navigation trail",
        callback: () => move(api, deps, () => trailStore.goForward()),
        checkEnabled: () => trailStore.canGoForward(),
      });
      api.commands.register({
        id: "breadcrumb:clear-trail",
        name: "Clear Navigation Trail",
        icon: ICONS.delete,
        description: "Clear the breadcrumb navigation history",
        callback: () => {
          trailStore.clearTrail();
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
            mode: trailStore.state.mode,
            trail: trailStore.state.trail.map(({ noteId, title, direction }) => ({
              noteId,
              title,
              direction,
            })),
            currentIndex: trailStore.state.currentIndex,
          };
        },
      });
    },

    async onDisable() {
      trailStore.cleanupSubscriptions();
      settingsSubscription?.unsubscribe();
      settingsSubscription = null;
      trailStore.clearTrail();
    },
  };
  return { manifest: createManifest(deps), definition };
}
