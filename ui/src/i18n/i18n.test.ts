// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createI18nStore, translate, TRANSLATIONS } from "./index";
import type { TranslationTable } from "./types";

function keysOf(table: TranslationTable, prefix = ""): string[] {
  return Object.entries(table).flatMap(([key, value]) =>
    typeof value === "string" ? [prefix + key] : keysOf(value, `${prefix}${key}.`),
  );
}

function createFresh(options: { stored?: string | null; language?: string } = {}) {
  localStorage.clear();
  if (options.stored != null) localStorage.setItem("tessary:locale", options.stored);
  vi.spyOn(navigator, "language", "get").mockReturnValue(options.language ?? "en-US");
  return createI18nStore();
}

let i18n = createI18nStore();
const t: typeof i18n.t = (key, params) => i18n.t(key, params);
const createT: typeof i18n.createT = (prefix) => i18n.createT(prefix);
const setLocale: typeof i18n.setLocale = (code) => i18n.setLocale(code);

beforeEach(() => {
  localStorage.clear();
  i18n = createFresh();
});
afterEach(() => vi.restoreAllMocks());

describe("translation tables", () => {
  // The partial tables hold the settings dialog's translated families; the rest is English.
  const PARTIAL = (key: string) =>
    /^(app|settings\.sections|settings\.general|settings\.editor|settings\.appearance|commandPalette|diskChange|closeGuard)\./.test(
      key,
    ) ||
    key === "settings.title" ||
    key === "settings.options" ||
    (key.startsWith("settings.hotkeys.") && key !== "settings.hotkeys.tip") ||
    /^themeManager\.(title|description|installed|browseCommunity|builtInThemes|active|accentColor)$/.test(
      key,
    );

  it("has the full key set in en, ar and hi and the partial set in the others", () => {
    const full = keysOf(TRANSLATIONS.en);
    // The Part's 118 keys, editorView.saveFailed for the status bar's failed-save text, and
    // the 15 of the two questions that keep typed text (a note changed on disk, closing with
    // unsaved notes), which every table translates.
    expect(full).toHaveLength(134);
    const partial = full.filter(PARTIAL);
    expect(partial).toHaveLength(90);
    for (const code of ["ar", "hi"] as const) {
      expect(keysOf(TRANSLATIONS[code]).sort(), code).toEqual([...full].sort());
    }
    for (const code of ["es", "fr", "de", "zh", "ja"] as const) {
      expect(keysOf(TRANSLATIONS[code]).sort(), code).toEqual([...partial].sort());
    }
  });

  it("keeps the product name and the placeholders in every table", () => {
    for (const [code, table] of Object.entries(TRANSLATIONS)) {
      expect(translate(table, "app.name"), code).toBe("Tessary");
      expect(translate(table, "themeManager.description"), code).toContain("Tessary");
      expect(translate(table, "settings.hotkeys.conflictsWith"), code).toContain("{command}");
      const enabled = translate(table, "settings.plugins.pluginsEnabled");
      expect(enabled, code).toContain("{count}");
      expect(enabled, code).toContain("{total}");
      // A translated text differs from the English one (real translations, not copies), apart
      // from names and words that stay the same in that language.
      if (code !== "en") expect(translate(table, "settings.title"), code).not.toBe("Settings");
    }
  });
});

describe("t", () => {
  it.each([
    ["a key no table has", "settings.nothing.here", undefined, "settings.nothing.here"],
    ["a key that ends on a family", "settings.sections", undefined, "settings.sections"],
    ["a prototype name", "constructor", undefined, "constructor"],
    [
      "a missing placeholder",
      "settings.plugins.pluginsEnabled",
      { count: 3 },
      "3 of {total} plugins enabled",
    ],
    [
      "both placeholders",
      "settings.plugins.pluginsEnabled",
      { count: 3, total: 10 },
      "3 of 10 plugins enabled",
    ],
    [
      "an unrelated parameter",
      "settings.hotkeys.conflictsWith",
      { name: "x" },
      "Conflicts with: {command}",
    ],
  ])("%s", (_case, key, params, expected) => {
    expect(t(key, params)).toBe(expected);
  });

  it("falls back to English for keys a partial table lacks", () => {
    setLocale("fr");
    expect(t("settings.sections.files")).toBe("Fichiers et liens");
    expect(t("settings.files.links")).toBe("Links");
    expect(t("settings.hotkeys.tip")).toContain("Click a hotkey to edit it.");
    expect(createT("settings.editor")("lineWrap")).toBe("Retour à la ligne");
  });
});

describe("language choice", () => {
  it.each([
    ["stored code", { stored: "de", language: "fr-FR" }, "de"],
    ["unknown stored code, browser language", { stored: "xx", language: "fr-CA" }, "fr"],
    ["browser language not offered", { language: "pt-BR" }, "en"],
    ["browser language in upper case", { language: "JA" }, "ja"],
  ])("starts from the %s", async (_case, options, expected) => {
    const { getLocale } = createFresh(options);
    expect(getLocale()).toBe(expected);
    expect(document.documentElement.lang).toBe(expected);
  });

  it("sets lang, dir and the stored code; ignores unknown codes", async () => {
    const i18nStore = createFresh();
    const { setLocale, getLocale, getDirection } = i18nStore;
    setLocale("ar");
    expect(document.documentElement.dir).toBe("rtl");
    expect(localStorage.getItem("tessary:locale")).toBe("ar");
    expect(i18nStore.state.locale).toBe("ar");
    setLocale("en");
    expect(document.documentElement.dir).toBe("ltr");
    setLocale("klingon");
    expect(getLocale()).toBe("en");
    expect(getDirection("he")).toBe("ltr");
  });
});
