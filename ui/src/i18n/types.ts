/** A translation table: nested records of texts, addressed by dotted keys ("settings.title"). */
export interface TranslationTable {
  [key: string]: string | TranslationTable;
}

export type Direction = "ltr" | "rtl";

export type LocaleCode = "en" | "es" | "fr" | "de" | "zh" | "ja" | "ar" | "hi";

export interface Language {
  code: LocaleCode;
  name: string;
  nativeName: string;
  direction: Direction;
}
