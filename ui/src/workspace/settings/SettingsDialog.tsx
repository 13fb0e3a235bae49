/**
 * The settings dialog: nine sections in a column on the left, the chosen one on the right.
 * The section last shown is kept for the page's life; the theme manager opens above it.
 */
import { createSignal, For, Match, onCleanup, Show, Switch, type JSX } from "solid-js";
import { useI18n } from "../../i18n";
import { Icon, type IconName } from "../tabs/icons";
import { HotkeysSection } from "./HotkeysSection";
import { PluginList } from "./PluginList";
import {
  AppearanceSection,
  BacklinksSection,
  EditorSection,
  FilesSection,
  GeneralSection,
  GraphSection,
  SyncSection,
} from "./sections";
import { ThemeManager } from "./ThemeManager";

export type SettingsSection =
  | "general"
  | "editor"
  | "files"
  | "appearance"
  | "hotkeys"
  | "plugins"
  | "backlinks"
  | "graph"
  | "sync";

export const SETTINGS_SECTIONS: readonly { id: SettingsSection; icon: IconName }[] = [
  { id: "general", icon: "general" },
  { id: "editor", icon: "editor" },
  { id: "files", icon: "files" },
  { id: "appearance", icon: "appearance" },
  { id: "hotkeys", icon: "hotkeys" },
  { id: "plugins", icon: "plugins" },
  { id: "backlinks", icon: "backlinks" },
  { id: "graph", icon: "graph" },
  { id: "sync", icon: "sync" },
];

// Kept for the page's life: the dialog reopens on the section last shown.
const [section, setSection] = createSignal<SettingsSection>("appearance");

export interface SettingsDialogProps {
  open: boolean;
  onClose: () => void;
}

export function SettingsDialog(props: SettingsDialogProps): JSX.Element {
  return (
    <Show when={props.open}>
      <SettingsDialogBody onClose={props.onClose} />
    </Show>
  );
}

function SettingsDialogBody(props: { onClose: () => void }): JSX.Element {
  const { t } = useI18n();
  const [themeManagerOpen, setThemeManagerOpen] = createSignal(false);
  let dialog: HTMLDivElement | undefined;

  function closeThemeManager(): void {
    setThemeManagerOpen(false);
    // Escape must keep working on the dialog below.
    dialog?.focus();
  }
  const sectionName = (id: SettingsSection) => t(`settings.sections.${id}`);

  function onEscape(event: KeyboardEvent): void {
    if (event.key !== "Escape") return;
    event.stopPropagation();
    event.preventDefault();
    props.onClose();
  }
  // A control that redraws itself when used (a plugin's switch) takes the focus with it, and
  // the page's body receives the next key: Escape from there belongs to this dialog too. The
  // hotkey recorder takes its keys before they get here.
  const onPageKey = (event: KeyboardEvent) => {
    if (event.target === document.body && !themeManagerOpen()) onEscape(event);
  };
  document.addEventListener("keydown", onPageKey);
  onCleanup(() => document.removeEventListener("keydown", onPageKey));

  return (
    <div
      class="modal-overlay settings-overlay"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) props.onClose();
      }}
    >
      <div
        ref={(element) => {
          dialog = element;
          queueMicrotask(() => element.focus());
        }}
        class="settings-dialog"
        role="dialog"
        aria-modal="true"
        aria-label={t("settings.title")}
        tabIndex={-1}
        onKeyDown={onEscape}
      >
        <nav class="settings-nav">
          <div class="settings-nav-header">{t("settings.options")}</div>
          <For each={SETTINGS_SECTIONS}>
            {(item) => (
              <button
                type="button"
                class="settings-nav-item"
                classList={{ active: section() === item.id }}
                aria-current={section() === item.id ? "page" : undefined}
                data-section={item.id}
                onClick={() => setSection(item.id)}
              >
                <Icon name={item.icon} size={15} />
                <span>{sectionName(item.id)}</span>
              </button>
            )}
          </For>
        </nav>
        <div class="settings-main">
          <header class="settings-header">
            <h2>{sectionName(section())}</h2>
            <button
              type="button"
              class="icon-button"
              title={t("app.close")}
              onClick={() => props.onClose()}
            >
              <Icon name="close" />
            </button>
          </header>
          <div class="settings-content" data-section={section()}>
            <Switch>
              <Match when={section() === "general"}>
                <GeneralSection />
              </Match>
              <Match when={section() === "editor"}>
                <EditorSection />
              </Match>
              <Match when={section() === "files"}>
                <FilesSection />
              </Match>
              <Match when={section() === "appearance"}>
                <AppearanceSection onManageThemes={() => setThemeManagerOpen(true)} />
              </Match>
              <Match when={section() === "hotkeys"}>
                <HotkeysSection />
              </Match>
              <Match when={section() === "plugins"}>
                <PluginList />
              </Match>
              <Match when={section() === "backlinks"}>
                <BacklinksSection />
              </Match>
              <Match when={section() === "graph"}>
                <GraphSection />
              </Match>
              <Match when={section() === "sync"}>
                <SyncSection />
              </Match>
            </Switch>
          </div>
        </div>
      </div>
      <ThemeManager open={themeManagerOpen()} onClose={closeThemeManager} />
    </div>
  );
}
