/**
 * The contents of the settings sections. General, editor and appearance read their texts from
 * the translation tables; the other sections are in English.
 */
import { For, Show, type JSX } from "solid-js";
import {
  INTERFACE_FONT_PRESETS,
  MONOSPACE_FONT_PRESETS,
  useSettingsStore,
  TEXT_FONT_PRESETS,
  type AppSettings,
  type Preset,
} from "../../core/settingsStore";
import { useI18n, LANGUAGES } from "../../i18n";
import { useThemeStore, type ThemeMode } from "../../stores/themeStore";
import { AccentSwatches } from "./AccentSwatches";
import {
  Select,
  SettingHeading,
  SettingRow,
  SettingSwitch,
  type BooleanKey,
} from "../../shared/settingControls";

/** A switch row whose title and description come from one translation key. */
function TranslatedSwitch(props: {
  t: (key: string) => string;
  text: string;
  key: BooleanKey;
}): JSX.Element {
  return (
    <SettingSwitch
      key={props.key}
      title={props.t(props.text)}
      description={props.t(`${props.text}Description`)}
    />
  );
}

const presetOptions = (presets: readonly Preset[]) =>
  presets.map((preset) => ({ label: preset.name, value: preset.value }));

export function GeneralSection(): JSX.Element {
  const settingsStore = useSettingsStore();
  const { createT, getLocale, setLocale } = useI18n();
  const t = createT("settings.general");
  return (
    <>
      <SettingHeading>{t("languageRegion")}</SettingHeading>
      <SettingRow title={t("language")} description={t("languageDescription")}>
        <Select
          label={t("language")}
          value={getLocale()}
          options={LANGUAGES.map((language) => ({
            label: `${language.nativeName} (${language.name})`,
            value: language.code,
          }))}
          onChange={(code) => {
            setLocale(code);
            settingsStore.set("language", code);
          }}
        />
      </SettingRow>
      <SettingHeading>{t("startup")}</SettingHeading>
      <TranslatedSwitch t={t} text="openLastVault" key="openLastVaultOnStartup" />
    </>
  );
}

export function EditorSection(): JSX.Element {
  const { createT } = useI18n();
  const t = createT("settings.editor");
  return (
    <>
      <SettingHeading>{t("display")}</SettingHeading>
      <TranslatedSwitch t={t} text="showLineNumbers" key="showLineNumbers" />
      <TranslatedSwitch t={t} text="lineWrap" key="lineWrap" />
      <SettingHeading>{t("behavior")}</SettingHeading>
      <TranslatedSwitch t={t} text="autoSave" key="autoSave" />
      <TranslatedSwitch t={t} text="vimMode" key="vimMode" />
    </>
  );
}

export function FilesSection(): JSX.Element {
  const settingsStore = useSettingsStore();
  return (
    <>
      <SettingHeading>Links</SettingHeading>
      <SettingSwitch
        key="autoUpdateLinks"
        title="Automatically update internal links"
        description="Update links when files are renamed or moved."
      />
      <SettingRow title="Default location for new notes" description="Where to create new notes.">
        <Select
          label="Default location for new notes"
          value={settingsStore.state.defaultNoteLocation}
          options={[
            { label: "Vault root", value: "root" },
            { label: "Same folder as current file", value: "current" },
            { label: "Custom folder", value: "custom" },
          ]}
          onChange={(value) =>
            settingsStore.set("defaultNoteLocation", value as AppSettings["defaultNoteLocation"])
          }
        />
      </SettingRow>
      <Show when={settingsStore.state.defaultNoteLocation === "custom"}>
        <SettingRow
          title="Custom folder path"
          description="Folder path relative to vault root (e.g., 'notes/daily')."
        >
          <input
            class="field file-path"
            type="text"
            placeholder="e.g., notes/daily"
            value={settingsStore.state.defaultNotePath}
            onInput={(event) => settingsStore.set("defaultNotePath", event.currentTarget.value)}
          />
        </SettingRow>
      </Show>
      <SettingHeading>Deleted files</SettingHeading>
      <SettingSwitch
        key="confirmFileDeletion"
        title="Confirm file deletion"
        description="Show a confirmation dialog before deleting files."
      />
    </>
  );
}

export function AppearanceSection(props: { onManageThemes: () => void }): JSX.Element {
  const settingsStore = useSettingsStore();
  const themeStore = useThemeStore();
  const { createT } = useI18n();
  const t = createT("settings.appearance");
  const fonts: {
    key: "interfaceFont" | "textFont" | "monospaceFont";
    presets: readonly Preset[];
  }[] = [
    { key: "interfaceFont", presets: INTERFACE_FONT_PRESETS },
    { key: "textFont", presets: TEXT_FONT_PRESETS },
    { key: "monospaceFont", presets: MONOSPACE_FONT_PRESETS },
  ];
  return (
    <>
      <SettingHeading>{t("colorScheme")}</SettingHeading>
      <SettingRow title={t("baseColorScheme")} description={t("baseColorSchemeDescription")}>
        <Select
          label={t("baseColorScheme")}
          value={themeStore.mode}
          options={[
            { label: t("dark"), value: "dark" },
            { label: t("light"), value: "light" },
          ]}
          onChange={(mode) => themeStore.setTheme(mode as ThemeMode)}
        />
      </SettingRow>
      <SettingRow title={t("accentColor")} description={t("accentColorDescription")}>
        <AccentSwatches />
      </SettingRow>
      <SettingHeading>{t("themes")}</SettingHeading>
      <SettingRow title={t("themes")} description={t("themesDescription")}>
        <button type="button" class="btn" onClick={() => props.onManageThemes()}>
          {t("manage")}
        </button>
      </SettingRow>
      <SettingHeading>{t("font")}</SettingHeading>
      <For each={fonts}>
        {(font) => (
          <SettingRow title={t(font.key)} description={t(`${font.key}Description`)}>
            <Select
              label={t(font.key)}
              value={settingsStore.state[font.key]}
              options={presetOptions(font.presets)}
              onChange={(value) => settingsStore.set(font.key, value)}
            />
          </SettingRow>
        )}
      </For>
      <SettingHeading>{t("interface")}</SettingHeading>
      <TranslatedSwitch t={t} text="showInlineTitle" key="showInlineTitle" />
      <TranslatedSwitch t={t} text="showTabTitleBar" key="showTabTitleBar" />
    </>
  );
}

export function SyncSection(): JSX.Element {
  return (
    <div class="empty-state section-placeholder">
      <div class="empty-state-title">Sync settings</div>
      <div>Coming soon</div>
    </div>
  );
}
