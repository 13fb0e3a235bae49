// The page's entry: creates the page-wide services, installs the page-level guards, then
// draws the root with the services handed down.
import { render } from "solid-js/web";
import { AppProvider } from "./app/AppProvider";
import { AppRoot } from "./app/AppRoot";
import { createApp } from "./app/composition";
import { installAppProbes } from "./app/probes";
import { pageStorage } from "./core/persist";
import { createPageTransport } from "./core/transport";
import { installWindowTheme } from "./core/windowTheme";
import { installUnloadGuards } from "./stores/unloadGuards";
import { installWindowDropGuard } from "./shared/dragGuard";
import "./styles.css";

const transport = createPageTransport();
const app = createApp({ transport, storage: pageStorage() });
// The render cache's console handle is a development aid: a production build drops this
// branch, and the handle's module with it.
if (import.meta.env.DEV)
  void import("./render/docCacheDebug").then(({ installDocCacheDebug }) =>
    installDocCacheDebug(app.docCache),
  );
installAppProbes(app);

installUnloadGuards({
  editor: app.editorStore,
  ask: (notes) => app.closeQuestions.ask(notes),
  onCloseRequested: (handler) => transport.onCloseRequested(handler),
});
installWindowDropGuard();
installWindowTheme(app.themeStore, transport);

const root = document.getElementById("root");
if (root !== null)
  render(
    () => (
      <AppProvider app={app}>
        <AppRoot />
      </AppProvider>
    ),
    root,
  );
