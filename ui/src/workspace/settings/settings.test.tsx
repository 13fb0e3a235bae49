// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { createStore } from "solid-js/store";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AppServices } from "../../app/composition";
import type { PluginCommand, PluginRecord } from "../../core/pluginTypes";
import { createTestApp, renderWithApp } from "../../testing/testApp";
import { createHotkeyDefaults } from "./hotkeys";
import { HotkeyRecorder } from "./HotkeyRecorder";
import { PluginList } from "./PluginList";
import { SettingsDialog } from "./SettingsDialog";

function makeManager() {
  const [commands, setCommands] = createSignal<PluginCommand[]>([]);
  const [plugins, setPlugins] = createStore<PluginRecord[]>([]);
  const [settings, setSettings] = createStore<Record<string, Record<string, unknown>>>({});
  return {
    setCommands,
    setPlugins,
    getCommands: () => commands(),
    updateCommandHotkey: vi.fn((id: string, hotkey: string) =>
      setCommands((list) => list.map((c) => (c.id === id ? { ...c, hotkey } : c))),
    ),
    getAllPlugins: () => plugins,
    enable: vi.fn(async (_id: string) => {}),
    disable: vi.fn(async (_id: string) => {}),
    getPluginSettings: (id: string) => settings[id] ?? {},
    setPluginSettings: vi.fn((id: string, value: Record<string, unknown>) =>
      setSettings(id, value),
    ),
    getContextMenuItems: () => [],
  };
}

// The manager as the settings read it, and the hotkey defaults over it as the page makes them.
const fake = { manager: makeManager() };
const base = createTestApp();
const app = {
  ...base,
  pluginManager: fake.manager,
  hotkeyDefaults: createHotkeyDefaults(
    () => fake.manager.getCommands(),
    (commandId) => base.settingsStore.getHotkeyOverride(commandId),
    (commandId, hotkey) => fake.manager.updateCommandHotkey(commandId, hotkey),
  ),
} as unknown as AppServices;
const { settingsStore, themeStore } = app;
const { getLocale, setLocale } = app.i18nStore;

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
  error?: string,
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
  error,
});

function openSection(name: string) {
  fireEvent.click(document.querySelector(`.settings-nav-item[data-section="${name}"]`)!);
}

beforeEach(() => {
  setLocale("en");
  settingsStore.reset();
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
    expect(getLocale()).toBe("fr");
    expect(settingsStore.state.language).toBe("fr");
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
    expect(settingsStore.state.defaultNotePath).toBe("notes/d");
  });

  it("reopens on the section last shown; Escape in the theme manager closes only it", async () => {
    const [open, setOpen] = createSignal(true);
    renderWithApp(app, () => <SettingsDialog open={open()} onClose={() => setOpen(false)} />);
    openSection("appearance");
    fireEvent.click(screen.getByText("Manage"));
    const manager = document.querySelector(".theme-manager")!;
    fireEvent.click(manager.querySelectorAll(".theme-card")[1]);
    expect(themeStore.mode).toBe("light");
    expect(document.documentElement.getAttribute("data-theme")).toBe("light");
    fireEvent.keyDown(manager, { key: "Escape" });
    expect(document.querySelector(".theme-manager")).toBeNull();
    expect(open()).toBe(true);
    openSection("graph");
    fireEvent.keyDown(document.querySelector(".settings-dialog")!, { key: "Escape" });
    expect(open()).toBe(false);
    setOpen(true);
    expect(document.querySelector(".settings-header h2")!.textContent).toBe("Graph");
    themeStore.setTheme("dark");
  });

  it("closes on Escape that reaches the page after a control inside took the focus away", () => {
    const [open, setOpen] = createSignal(true);
    renderWithApp(app, () => <SettingsDialog open={open()} onClose={() => setOpen(false)} />);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(open()).toBe(false);
  });

  it("records, marks, resets and reports conflicts of command hotkeys", () => {
    fake.manager.setCommands([
      cmd("core-commands:save", "Save Current Note", "Mod-s"),
      cmd("core-commands:palette", "Open Command Palette", "Mod-k"),
    ]);
    renderWithApp(app, () => <SettingsDialog open={true} onClose={() => {}} />);
    openSection("hotkeys");
    const recorders = () => screen.getAllByTitle(/Click to set hotkey|Conflicts with/);
    fireEvent.click(recorders()[0]);
    fireEvent.keyDown(recorders()[0], { key: "k", ctrlKey: true });
    expect(settingsStore.state.hotkeyOverrides).toEqual({ "core-commands:save": "Mod-k" });
    expect(fake.manager.updateCommandHotkey).toHaveBeenLastCalledWith(
      "core-commands:save",
      "Mod-k",
    );
    expect(screen.getByText("Modified")).toBeTruthy();
    expect(screen.getByText("Conflicts with: Open Command Palette")).toBeTruthy();
    fireEvent.click(screen.getByTitle("Reset to default"));
    expect(settingsStore.state.hotkeyOverrides).toEqual({});
    expect(fake.manager.updateCommandHotkey).toHaveBeenLastCalledWith(
      "core-commands:save",
      "Mod-s",
    );
    expect(recorders()[0].textContent).toBe("Ctrl+S");
    expect(screen.queryByText(/Conflicts with/)).toBeNull();
  });
});

describe("PluginList", () => {
  it("filters by state and lists a plugin in error as disabled", () => {
    fake.manager.setPlugins([
      plugin("core-a", "enabled"),
      plugin("core-b", "error", {}, "Boom <b>bad</b>"),
      plugin("core-c", "disabled"),
    ]);
    renderWithApp(app, () => <PluginList />);
    expect(screen.getByText("1 of 3 plugins enabled")).toBeTruthy();
    fireEvent.click(screen.getByRole("tab", { name: "Disabled" }));
    expect(Array.from(document.querySelectorAll(".plugin-name")).map((e) => e.textContent)).toEqual(
      ["core-b", "core-c"],
    );
    expect(screen.getByText("Boom <b>bad</b>")).toBeTruthy();
    expect(screen.getByText("Error").className).toContain("plugin-state-error");
    fake.manager.setPlugins([plugin("core-a", "enabled")]);
    expect(screen.getByText("No plugins found")).toBeTruthy();
    expect(screen.getByText("Try changing the filter")).toBeTruthy();
  });

  it("logs a failed switch and clamps number settings, ignoring empty input", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    fake.manager.enable.mockRejectedValueOnce(new Error("nope"));
    fake.manager.setPlugins([
      plugin("core-breadcrumb", "disabled", {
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
    ]);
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
      expect(fake.manager.getPluginSettings("core-breadcrumb").maxBreadcrumbs).toBe(stored);
      expect(field.value).toBe(String(stored));
    }
    error.mockRestore();
  });
});
