/**
 * The interface language: the current code and its translation table, `t` to look texts up by
 * dotted key (falling back to English, then to the key itself), and the document's `lang` and
 * `dir`. The code is kept under "tessary:locale".
 */
import { createSignal } from "solid-js";
import { useAppServices } from "../core/serviceContext";
import { LANGUAGES } from "./languages";
import { ar } from "./locales/ar";
import { de } from "./locales/de";
import { en } from "./locales/en";
import { es } from "./locales/es";
import { fr } from "./locales/fr";
import { hi } from "./locales/hi";
import { ja } from "./locales/ja";
import { zh } from "./locales/zh";
import type { Direction, LocaleCode, TranslationTable } from "./types";

export type { Direction, Language, LocaleCode, TranslationTable } from "./types";
export { LANGUAGES } from "./languages";
export { en } from "./locales/en";

export const LOCALE_STORAGE_KEY = "tessary:locale";

export const TRANSLATIONS: Readonly<Record<LocaleCode, TranslationTable>> = {
  en,
  es,
  fr,
  de,
  zh,
  ja,
  ar,
  hi,
};

export type TranslationParams = Record<string, string | number>;

export function isLocaleCode(code: unknown): code is LocaleCode {
  return typeof code === "string" && LANGUAGES.some((language) => language.code === code);
}

/** "ltr" or "rtl"; "ltr" for a code that is not one of the interface languages. */
export function getDirection(code: string): Direction {
  return LANGUAGES.find((language) => language.code === code)?.direction ?? "ltr";
}

function initialLocale(): LocaleCode {
  try {
    const stored = localStorage.getItem(LOCALE_STORAGE_KEY);
    if (isLocaleCode(stored)) return stored;
  } catch (error) {
    console.warn("[I18nStore] Failed to read the stored language:", error);
  }
  const preferred = typeof navigator === "undefined" ? "" : (navigator.language ?? "");
  const base = preferred.split("-")[0].toLowerCase();
  return isLocaleCode(base) ? base : "en";
}

function applyToDocument(code: LocaleCode): void {
  document.documentElement.lang = code;
  document.documentElement.dir = getDirection(code);
}

/** The text at a dotted key of a table, or undefined when the walk does not end on a text. */
function lookUp(table: TranslationTable, key: string): string | undefined {
  let node: string | TranslationTable | undefined = table;
  for (const part of key.split(".")) {
    if (typeof node !== "object" || !Object.hasOwn(node, part)) return undefined;
    node = node[part];
  }
  return typeof node === "string" ? node : undefined;
}

/** Replaces every {name} that has a parameter; a placeholder without one stays as it is. */
export function interpolate(text: string, params: TranslationParams): string {
  return text.replace(/\{(\w+)\}/g, (placeholder, name: string) =>
    Object.hasOwn(params, name) && params[name] !== undefined ? String(params[name]) : placeholder,
  );
}

/** Looks a key up in a table, then in English, then gives the key itself. */
export function translate(
  table: TranslationTable,
  key: string,
  params?: TranslationParams,
): string {
  const text = lookUp(table, key) ?? lookUp(en, key) ?? key;
  return params ? interpolate(text, params) : text;
}

/** Reads the stored (or the browser's) language and applies it to the document at once. */
export function createI18nStore() {
  const [locale, setLocaleSignal] = createSignal<LocaleCode>(initialLocale());
  applyToDocument(locale());

  /** The text of a key in the current language (reactive inside a tracking scope). */
  function t(key: string, params?: TranslationParams): string {
    return translate(TRANSLATIONS[locale()], key, params);
  }

  return {
    /** The reactive record {locale, translations}. */
    state: {
      get locale(): LocaleCode {
        return locale();
      },
      get translations(): TranslationTable {
        return TRANSLATIONS[locale()];
      },
    },
    t,
    /** A `t` whose keys are read under `prefix` ("settings.editor" then "lineWrap"). */
    createT(prefix: string): (key: string, params?: TranslationParams) => string {
      return (key, params) => t(`${prefix}.${key}`, params);
    },
    /** Switches the language; a code that is not one of the eight does nothing. */
    setLocale(code: string): void {
      if (!isLocaleCode(code)) return;
      setLocaleSignal(code);
      try {
        localStorage.setItem(LOCALE_STORAGE_KEY, code);
      } catch (error) {
        console.warn("[I18nStore] Failed to store the language:", error);
      }
      applyToDocument(code);
    },
    getLocale(): LocaleCode {
      return locale();
    },
    getDirection,
  };
}

export type I18nStore = ReturnType<typeof createI18nStore>;

export const useI18n = (): I18nStore => useAppServices().i18nStore;
