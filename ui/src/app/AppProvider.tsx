// Hands the page-wide services made by `createApp` to every component below it; each
// component reads the ones it needs with that service's own accessor (`useVaultStore()`...).
import type { JSX } from "solid-js";
import { CommandClientContext } from "../core/commandClient";
import { EventBusContext } from "../core/eventBus";
import { ExtensionRegistryContext } from "../core/extensionRegistry";
import { PluginManagerContext } from "../core/pluginManager";
import { ServiceRegistryContext } from "../core/serviceRegistry";
import { SettingsStoreContext } from "../core/settingsStore";
import { GraphStoreContext } from "../stores/graphStore";
import { I18nStoreContext } from "../i18n";
import { MarkdownRendererContext } from "../render/markdownRenderer";
import { TrailStoreContext } from "../stores/trailStore";
import { DocCacheContext } from "../render/docCache";
import { EditorStoreContext } from "../stores/editorStore";
import { ThemeStoreContext } from "../stores/themeStore";
import { CloseQuestionsContext } from "../stores/unloadGuards";
import { VaultLinksContext } from "../stores/vaultLinks";
import { VaultStoreContext } from "../stores/vaultStore";
import { ContextMenuStoreContext } from "../shared/ContextMenu";
import { HotkeyDefaultsContext } from "../workspace/settings/hotkeys";
import { ToastStoreContext } from "../workspace/toasts";
import type { AppServices } from "./composition";

export function AppProvider(props: { app: AppServices; children: JSX.Element }): JSX.Element {
  const app = props.app;
  return (
    <CommandClientContext.Provider value={app.commandClient}>
      <SettingsStoreContext.Provider value={app.settingsStore}>
        <EventBusContext.Provider value={app.eventBus}>
          <ServiceRegistryContext.Provider value={app.serviceRegistry}>
            <ExtensionRegistryContext.Provider value={app.extensionRegistry}>
              <PluginManagerContext.Provider value={app.pluginManager}>
                <DocCacheContext.Provider value={app.docCache}>
                  <MarkdownRendererContext.Provider value={app.markdownRenderer}>
                    <EditorStoreContext.Provider value={app.editorStore}>
                      <GraphStoreContext.Provider value={app.graphStore}>
                        <VaultStoreContext.Provider value={app.vaultStore}>
                          <VaultLinksContext.Provider value={app.vaultLinks}>
                            <ToastStoreContext.Provider value={app.toastStore}>
                              <TrailStoreContext.Provider value={app.trailStore}>
                                <ThemeStoreContext.Provider value={app.themeStore}>
                                  <I18nStoreContext.Provider value={app.i18nStore}>
                                    <HotkeyDefaultsContext.Provider value={app.hotkeyDefaults}>
                                      <ContextMenuStoreContext.Provider value={app.contextMenu}>
                                        <CloseQuestionsContext.Provider value={app.closeQuestions}>
                                          {props.children}
                                        </CloseQuestionsContext.Provider>
                                      </ContextMenuStoreContext.Provider>
                                    </HotkeyDefaultsContext.Provider>
                                  </I18nStoreContext.Provider>
                                </ThemeStoreContext.Provider>
                              </TrailStoreContext.Provider>
                            </ToastStoreContext.Provider>
                          </VaultLinksContext.Provider>
                        </VaultStoreContext.Provider>
                      </GraphStoreContext.Provider>
                    </EditorStoreContext.Provider>
                  </MarkdownRendererContext.Provider>
                </DocCacheContext.Provider>
              </PluginManagerContext.Provider>
            </ExtensionRegistryContext.Provider>
          </ServiceRegistryContext.Provider>
        </EventBusContext.Provider>
      </SettingsStoreContext.Provider>
    </CommandClientContext.Provider>
  );
}
