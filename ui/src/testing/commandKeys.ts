// The page's keyboard shortcuts in a test: the built-in plugins that register the shortcuts'
// commands, started on the test's app, and the window's key presses handed to the command
// registry as the root does once its plugins run.
import { listenForCommandHotkeys } from "../app/commandHotkeys";
import type { AppServices } from "../app/composition";
import * as coreCommands from "../plugins/core-commands";
import * as coreSearch from "../plugins/core-search";

type CommandHost = Pick<AppServices, "pluginManager" | "editorStore"> & {
  closeQuestions: Pick<AppServices["closeQuestions"], "ask">;
};

/**
 * Registers and enables "core-commands" and "core-search" on the app's plugin manager, unless
 * they run there already.
 */
export async function startCommandPlugins(app: CommandHost): Promise<void> {
  const { pluginManager } = app;
  const commands = coreCommands.createPlugin({
    editorStore: app.editorStore,
    askToClose: app.closeQuestions.ask,
  });
  const search = coreSearch.createPlugin();
  if (pluginManager.getPlugin(commands.manifest.id)?.state === "enabled") return;
  for (const { manifest, definition } of [commands, search])
    pluginManager.register(manifest, definition);
  await pluginManager.enable(commands.manifest.id);
  await pluginManager.enable(search.manifest.id);
}

/** Starts the command plugins and the window's shortcuts; answers the function that stops them. */
export async function startCommandHotkeys(
  app: CommandHost & Pick<AppServices, "settingsStore">,
): Promise<() => void> {
  await startCommandPlugins(app);
  return listenForCommandHotkeys(app.pluginManager, () => app.settingsStore.state.hotkeyOverrides);
}
