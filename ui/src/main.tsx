// The page's entry: the page-wide services are created by importing them, in this order,
// before anything is drawn; then the page-level guards, then the root.
import "./core/commandClient";
import "./core/settingsStore";
import "./core/eventBus";
import "./core/serviceRegistry";
import "./core/extensionRegistry";
import "./core/pluginManager";
import "./render/docCache";
import "./stores/editorStore";
import "./stores/vaultStore";
import "./workspace/toasts";
import "./plugins/core-breadcrumb/breadcrumbStore";
import "./stores/themeStore";
import "./i18n";
import { render } from "solid-js/web";
import { AppRoot } from "./app/AppRoot";
import { installUnloadGuards } from "./stores/unloadGuards";
import { installWindowDropGuard } from "./workspace/dragGuard";
import { installWindowTheme } from "./core/windowTheme";
import "./styles.css";

installUnloadGuards();
installWindowDropGuard();
installWindowTheme();

const root = document.getElementById("root");
if (root !== null) render(() => <AppRoot />, root);
