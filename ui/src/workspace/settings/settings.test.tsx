// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { PluginCommand, PluginRecord } from "../../core/pluginTypes";
import { createTestApp, renderWithApp, type TestApp } from "../../testing/testApp";
import { HotkeyRecorder } from "./HotkeyRecorder";
import { PluginList } from "./PluginList";
import { SettingsDialog } from "./SettingsDialog";

let app: TestApp;

// A plugin as the settings see it: registered, then enabled, disabled or failing as asked,
// with the commands it registers.
async function addPlugin(
  record: PluginRecord,
  commands: PluginCommand[] = [],
  onEnableError?: string,
): Promise<void> {
  const { pluginManager } = app;
  pluginManager.register(record.manifest, {
    onEnable(api) {
      if (onEnableError !== undefined) throw new Error(onEnableError);
      for (const command of commands) api.commands.register(command);
    },
  });
  if (record.state === "unloaded") return;
  await pluginManager.enable(record.manifest.id).catch(() => {});
  if (record.state === "disabled") await pluginManager.disable(record.manifest.id);
}

const cmd = (id: string, name: string, hotkey?: string): PluginCommand => ({
  id,
  name,
  hotkey,
  callback: () => {},
});

const plugin = (
  id: string,
  state: PluginRecord["state"],
  extra: Partial<PluginRecord["manifest"]> = {},
): PluginRecord => ({
  manifest: {
    id,
    name: id,
    version: "1.0.0",
    description: `About ${id}`,
    author: "Tessary",
    ...extra,
  },
  state,
  settings: {},
});

function openSection(name: string) {
  fireEvent.click(document.querySelector(`.settings-nav-item[data-section="${name}"]`)!);
}

beforeEach(() => {
  app = createTestApp();
  app.i18nStore.setLocale("en");
});
afterEach(cleanup);

describe("HotkeyRecorder", () => {
  function recorder(value = "") {
    const onChange = vi.fn();
    const onClear = vi.fn();
    const [current, setCurrent] = createSignal(value);
    onChange.mockImplementation((hotkey: string) => setCurrent(hotkey));
    renderWithApp(app, () => (
      <HotkeyRecorder value={current()} onChange={onChange} onClear={onClear} />
    ));
    const button = screen.getByRole("button");
    return { button, onChange, onClear };
  }

  it("keeps recording on a modifier alone, then records Shift and A", () => {
    const globalShortcut = vi.fn();
    window.addEventListener("keydown", globalShortcut);
    const { button, onChange } = recorder();
    expect(button.textContent).toBe("Click to set");
    fireEvent.click(button);
    expect(button.textContent).toBe("Press keys...");
    fireEvent.keyDown(button, { key: "Shift", shiftKey: true });
    expect(button.textContent).toBe("Press keys...");
    fireEvent.keyDown(button, { key: "A", shiftKey: true });
    expect(onChange).toHaveBeenCalledWith("Shift-a");
    expect(button.textContent).toBe("Shift+A");
    expect(globalShortcut).not.toHaveBeenCalled();
    window.removeEventListener("keydown", globalShortcut);
  });

  it.each([
    ["Backspace alone clears", { key: "Backspace" }, [""], true],
    [
      "Backspace with Command is a combination",
      { key: "Backspace", metaKey: true },
      ["Mod-Backspace"],
      false,
    ],
    ["Escape cancels", { key: "Escape" }, [], false],
  ])("%s", (_case, key, changes, cleared) => {
    const { button, onChange, onClear } = recorder("Mod-k");
    fireEvent.click(button);
    const event = new KeyboardEvent("keydown", { ...key, bubbles: true, cancelable: true });
    button.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(onChange.mock.calls.map((call) => call[0])).toEqual(changes);
    expect(onClear).toHaveBeenCalledTimes(cleared ? 1 : 0);
    expect(button.textContent).not.toBe("Press keys...");
  });

  it("stops recording when it loses focus", () => {
    const { button, onChange } = recorder("Mod-k");
    fireEvent.click(button);
    fireEvent.blur(button);
    fireEvent.keyDown(button, { key: "j", ctrlKey: true });
    expect(onChange).not.toHaveBeenCalled();
    expect(button.textContent).toBe("Ctrl+K");
  });
});

describe("SettingsDialog", () => {
  it("translates the section list but keeps the files rows in English", async () => {
    renderWithApp(app, () => <SettingsDialog open={true} onClose={() => {}} />);
    openSection("general");
    fireEvent.change(screen.getByLabelText("Language"), { target: { value: "fr" } });
    expect(app.i18nStore.getLocale()).toBe("fr");
    expect(app.settingsStore.state.language).toBe("fr");
    expect(screen.getByText("Fichiers et liens")).toBeTruthy();
    expect(screen.getByText("Langue et région")).toBeTruthy();
    openSection("files");
    expect(screen.getByText("Automatically update internal links")).toBeTruthy();
    expect(screen.queryByText("Custom folder path")).toBeNull();
    fireEvent.change(screen.getByLabelText("Default location for new notes"), {
      target: { value: "custom" },
    });
    const path = screen.getByPlaceholderText("e.g., notes/daily") as HTMLInputElement;
    fireEvent.input(path, { target: { value: "notes/d" } });
    expect(app.settingsStore.state.defaultNotePath).toBe("notes/d");
  });

  it("reopens on the section last shown; Escape in the theme manager closes only it", async () => {
    const section = (id: string, order: number) => ({
      id,
      icon: "",
      order,
      component: () => <p>{`${id} rows`}</p>,
    });
    await addPlugin(plugin("core-graph", "enabled", { settingsSections: [section("graph", 80)] }));
    await addPlugin(
      plugin("core-backlinks", "disabled", { settingsSections: [section("backlinks", 70)] }),
    );
    const [open, setOpen] = createSignal(true);
    renderWithApp(app, () => <SettingsDialog open={open()} onClose={() => setOpen(false)} />);
    openSection("appearance");
    fireEvent.click(screen.getByText("Manage"));
    const manager = document.querySelector(".theme-manager")!;
    fireEvent.click(manager.querySelectorAll(".theme-card")[1]);
    expect(app.themeStore.mode).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    fireEvent.keyDown(manager, { key: "Escape" });
    expect(document.querySelector(".theme-manager")).toBeNull();
    expect(open()).toBe(true);
    const names = Array.from(document.querySelectorAll(".settings-nav-item"), (item) =>
      item.getAttribute("data-section"),
    );
    expect(names.slice(-3)).toEqual(["backlinks", "graph", "sync"]);
    openSection("backlinks");
    expect(screen.getByText("backlinks rows")).toBeTruthy();
    openSection("graph");
    expect(screen.getByText("graph rows")).toBeTruthy();
    expect(screen.queryByText("backlinks rows")).toBeNull();
    fireEvent.keyDown(document.querySelector(".settings-dialog")!, { key: "Escape" });
    expect(open()).toBe(false);
    setOpen(true);
    expect(document.querySelector(".settings-header h2")!.textContent).toBe("Graph");
    app.themeStore.setTheme("dark");
  });

  it("closes on Escape that reaches the page after a control inside took the focus away", () => {
    const [open, setOpen] = createSignal(true);
    renderWithApp(app, () => <SettingsDialog open={open()} onClose={() => setOpen(false)} />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(open()).toBe(false);
  });

  it("records, marks, resets and reports conflicts of command hotkeys", async () => {
    await addPlugin(plugin("core-commands", "enabled"), [
      cmd("save", "Save Current Note", "Mod-s"),
      cmd("palette", "Open Command Palette", "Mod-k"),
    ]);
    const updateCommandHotkey = vi.spyOn(app.pluginManager, "updateCommandHotkey");
    renderWithApp(app, () => <SettingsDialog open={true} onClose={() => {}} />);
    openSection("hotkeys");
    const recorders = () => screen.getAllByTitle(/Click to set hotkey|Conflicts with/);
    fireEvent.click(recorders()[0]);
    fireEvent.keyDown(recorders()[0], { key: "k", ctrlKey: true });
    expect(app.settingsStore.state.hotkeyOverrides).toEqual({ "core-commands:save": "Mod-k" });
    expect(updateCommandHotkey).toHaveBeenLastCalledWith("core-commands:save", "Mod-k");
    expect(screen.getByText("Modified")).toBeTruthy();
    expect(screen.getByText("Conflicts with: Open Command Palette")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Reset to default"));
    expect(app.settingsStore.state.hotkeyOverrides).toEqual({});
    expect(updateCommandHotkey).toHaveBeenLastCalledWith("core-commands:save", "Mod-s");
    expect(recorders()[0].textContent).toBe("Ctrl+S");
    expect(screen.queryByText(/Conflicts with/)).toBeNull();
  });
});

describe("PluginList", () => {
  it("filters by state and lists a plugin in error as disabled", async () => {
    await addPlugin(plugin("core-a", "enabled"));
    await addPlugin(plugin("core-b", "enabled"), [], "Boom <b>bad</b>");
    await addPlugin(plugin("core-c", "disabled"));
    renderWithApp(app, () => <PluginList />);
    expect(screen.getByText("1 of 3 plugins enabled")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Disabled" }));
    expect(Array.from(document.querySelectorAll(".plugin-name")).map((e) => e.textContent)).toEqual(
      ["core-b", "core-c"],
    );
    expect(screen.getByText("Boom <b>bad</b>")).toBeTruthy();
    expect(screen.getByText("Error").className).toContain("plugin-state-error");
    // Every plugin enabled: the Disabled filter matches none.
    await addPlugin(plugin("core-b", "enabled"));
    await app.pluginManager.enable("core-c");
    expect(screen.getByText("No plugins found")).toBeTruthy();
    expect(screen.getByText("Try changing the filter")).toBeTruthy();
  });

  it("logs a failed switch and clamps number settings, ignoring empty input", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    await addPlugin(
      plugin("core-breadcrumb", "unloaded", {
        settings: [
          {
            key: "maxBreadcrumbs",
            name: "Maximum Breadcrumbs",
            description: "",
            type: "number",
            default: 10,
            min: 3,
            max: 20,
          },
          { key: "odd", name: "Odd", description: "", type: "weird" as "boolean" },
        ],
      }),
      [],
      "nope",
    );
    renderWithApp(app, () => <PluginList />);
    fireEvent.click(screen.getByRole("switch"));
    await vi.waitFor(() =>
      expect(error).toHaveBeenCalledWith(
        "[PluginList] Failed to enable plugin:",
        expect.any(Error),
      ),
    );
    fireEvent.click(screen.getByTitle("Plugin settings"));
    expect(screen.getByText("Unknown type")).toBeTruthy();
    const field = screen.getByRole("spinbutton") as HTMLInputElement;
    expect(field.value).toBe("10");
    for (const [typed, stored] of [
      ["0", 3],
      ["25", 20],
      ["", 20],
      ["7", 7],
    ] as const) {
      fireEvent.change(field, { target: { value: typed } });
      expect(app.pluginManager.getPluginSettings("core-breadcrumb").maxBreadcrumbs).toBe(stored);
      expect(field.value).toBe(String(stored));
    }
    error.mockRestore();
  });
});
