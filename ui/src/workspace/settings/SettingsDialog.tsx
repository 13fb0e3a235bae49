/**
 * The settings dialog: its own sections and those the plugins declare, in one column on the
 * left, the chosen one on the right. The section last shown is kept for the page's life; the
 * theme manager opens above it.
 */
import {
  createMemo,
  createSignal,
  For,
  Match,
  onCleanup,
  Show,
  Switch,
  type Component,
  type JSX,
} from "solid-js";
import { usePluginManager } from "../../core/pluginManager";
import { useI18n } from "../../i18n";
import { Icon } from "../../shared/Icon";
import { HotkeysSection } from "./HotkeysSection";
import { PluginList } from "./PluginList";
import { ICONS, type IconName } from "../../shared/icons";
import {
  AppearanceSection,
  EditorSection,
  FilesSection,
  GeneralSection,
  SyncSection,
} from "./sections";
import { ThemeManager } from "./ThemeManager";
import { returnFocusOnClose } from "../../shared/focusReturn";

type OwnSection = "general" | "editor" | "files" | "appearance" | "hotkeys" | "plugins" | "sync";

// The dialog's own sections; the plugins' sections take their places among them by `order`.
const OWN_SECTIONS: readonly { id: OwnSection; icon: IconName; order: number }[] = [
  { id: "general", icon: "general", order: 10 },
  { id: "editor", icon: "editor", order: 20 },
  { id: "files", icon: "folder", order: 30 },
  { id: "appearance", icon: "appearance", order: 40 },
  { id: "hotkeys", icon: "hotkeys", order: 50 },
  { id: "plugins", icon: "plugins", order: 60 },
  { id: "sync", icon: "sync", order: 100 },
];

interface NavItem {
  // The section's name: its data-section and the key of its text under settings.sections.
  id: string;
  icon: string;
  order: number;
  component?: Component<Record<string, never>>;
}

// Kept for the page's life: the dialog reopens on the section last shown.
const [section, setSection] = createSignal<string>("appearance");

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
  const pluginManager = usePluginManager();
  const [themeManagerOpen, setThemeManagerOpen] = createSignal(false);
  let dialog: HTMLDivElement | undefined;
  let overlay: HTMLDivElement | undefined;
  returnFocusOnClose(() => overlay);

  function closeThemeManager(): void {
    setThemeManagerOpen(false);
    // Escape must keep working on the dialog below.
    dialog?.focus();
  }
  const sectionName = (id: string) => t(`settings.sections.${id}`);
  const sections = createMemo((): NavItem[] => {
    const own = OWN_SECTIONS.map((item) => ({ ...item, icon: ICONS[item.icon] }));
    const declared = pluginManager.getSettingsSections().map((entry) => ({
      id: entry.section,
      icon: entry.icon,
      order: entry.order,
      component: entry.component,
    }));
    // Stable: a plugin's section of the same order as one of the dialog's comes after it.
    return [...own, ...declared].sort((a, b) => a.order - b.order);
  });
  const declaredSection = () => sections().find((item) => item.id === section())?.component;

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
      ref={overlay}
      class="modal-overlay settings-overlay"
      onMouseDown={(event) => {
        if (event.target !== event.currentTarget) return;
        // The press would move the focus away from where closing gives it back.
        event.preventDefault();
        props.onClose();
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
          <For each={sections()}>
            {(item) => (
              <button
                type="button"
                class="settings-nav-item"
                classList={{ active: section() === item.id }}
                aria-current={section() === item.id ? "page" : undefined}
                data-section={item.id}
                onClick={() => setSection(item.id)}
              >
                <Icon path={item.icon} size={15} />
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
              <Match when={declaredSection()} keyed>
                {(Section) => <Section />}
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
