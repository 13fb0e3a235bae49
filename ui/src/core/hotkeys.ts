/**
 * Hotkey texts: the stored form ("Mod-Shift-s": modifiers "Mod", "Shift", "Alt" in that order,
 * then the key, joined by "-"), reading looser texts ("Ctrl+Shift+G", "Alt+Left") into it,
 * matching key presses against it, the recorder's display form ("Ctrl+Shift+S", "Cmd" on
 * macOS), and the short symbol labels of tooltips and key caps ("⌘E" on macOS, "Ctrl+E"
 * elsewhere).
 */

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta", "AltGraph", "OS"]);

/** Whether the web view's platform name says macOS. */
export function isMacPlatform(platform: string = currentPlatform()): boolean {
  return platform.toUpperCase().includes("MAC");
}

function currentPlatform(): string {
  if (typeof navigator === "undefined") return "";
  return navigator.platform ?? "";
}

/** The pieces of a stored hotkey; a trailing "--" is the minus key ("Mod--"). */
function splitHotkey(hotkey: string): string[] {
  if (hotkey.endsWith("--")) return [...hotkey.slice(0, -2).split("-").filter(Boolean), "-"];
  return hotkey.split("-");
}

/**
 * The combination of a key press in stored form, or null for a press of a modifier alone.
 * Command or Control give "Mod"; the space bar is "Space"; a one-character key is lowercased.
 */
export function hotkeyFromEvent(
  event: Pick<KeyboardEvent, "key" | "metaKey" | "ctrlKey" | "shiftKey" | "altKey">,
): string | null {
  if (MODIFIER_KEYS.has(event.key)) return null;
  const parts: string[] = [];
  if (event.metaKey || event.ctrlKey) parts.push("Mod");
  if (event.shiftKey) parts.push("Shift");
  if (event.altKey) parts.push("Alt");
  const key =
    event.key === " " ? "Space" : event.key.length === 1 ? event.key.toLowerCase() : event.key;
  parts.push(key);
  return parts.join("-");
}

/**
 * A combination in stored form without the given modifiers ("Mod-Alt-k" without Alt is
 * "Mod-k").
 */
export function hotkeyWithout(hotkey: string, modifiers: readonly string[]): string {
  let rest = hotkey;
  const kept: string[] = [];
  for (const name of ["Mod", "Shift", "Alt"]) {
    if (!rest.startsWith(`${name}-`)) continue;
    rest = rest.slice(name.length + 1);
    if (!modifiers.includes(name)) kept.push(name);
  }
  return [...kept, rest].join("-");
}

// Key names used in hotkey texts, as the web view names the keys.
const KEY_NAMES: Readonly<Record<string, string>> = {
  left: "ArrowLeft",
  right: "ArrowRight",
  up: "ArrowUp",
  down: "ArrowDown",
  esc: "Escape",
  space: "Space",
};

const MODIFIERS = ["Mod", "Shift", "Alt"] as const;

/**
 * A hotkey text ("Mod-Shift-s", "Alt+Left") in the form a key press gives: modifiers in the
 * order Mod, Shift, Alt, joined by "-", a one-character key lower-cased. Null for no key.
 */
export function normalizeHotkey(text: string): string | null {
  if (text.trim() === "") return null;
  const pieces = text.split(/[-+]/);
  let key = pieces.pop() ?? "";
  // A trailing separator twice over is the minus or plus key itself ("Mod--").
  if (key === "" && pieces.at(-1) === "") {
    pieces.pop();
    key = text.at(-1) as string;
  }
  if (key === "") return null;
  const held = new Set(pieces.map((piece) => piece.toLowerCase()));
  const modifiers = MODIFIERS.filter(
    (name) =>
      held.has(name.toLowerCase()) || (name === "Mod" && (held.has("ctrl") || held.has("cmd"))),
  );
  const named = KEY_NAMES[key.toLowerCase()] ?? key;
  return [...modifiers, named.length === 1 ? named.toLowerCase() : named].join("-");
}

/**
 * Whether a hotkey text, in any form `normalizeHotkey` reads, names the combination pressed
 * (as `hotkeyFromEvent` gives it: a press is read once and held against many texts).
 */
export function hotkeyMatches(pressed: string, hotkey: string): boolean {
  return normalizeHotkey(hotkey) === pressed;
}

/**
 * Display form: "Mod" becomes "Cmd" on macOS and "Ctrl" elsewhere, the pieces are joined by
 * "+", and a final single letter is uppercased ("Mod-Shift-s" shows as Ctrl+Shift+S).
 */
export function formatHotkey(hotkey: string, platform: string = currentPlatform()): string {
  if (hotkey === "") return "";
  const mod = isMacPlatform(platform) ? "Cmd" : "Ctrl";
  const parts = hotkey.includes("-") ? splitHotkey(hotkey) : [hotkey];
  const shown = parts.map((part) => (part === "Mod" ? mod : part));
  const last = shown.length - 1;
  if (/^[a-z]$/.test(shown[last])) shown[last] = shown[last].toUpperCase();
  return shown.join("+");
}

/**
 * A short label for a shortcut in tooltips and key caps: the macOS symbols ("⌘⇧S") on macOS,
 * the display form ("Ctrl+Shift+S") elsewhere, where there is no Command key.
 */
export function shortcutLabel(hotkey: string, platform: string = currentPlatform()): string {
  if (!isMacPlatform(platform)) return formatHotkey(hotkey, platform);
  if (!hotkey.includes("-")) return hotkey.toUpperCase();
  const symbols: Record<string, string> = { Mod: "⌘", Shift: "⇧", Alt: "⌥", Ctrl: "⌃" };
  const parts = splitHotkey(hotkey);
  const key = parts.pop() ?? "";
  const modifiers = parts.map((part) => symbols[part] ?? `${part}+`).join("");
  return `${modifiers}${key.toUpperCase()}`;
}

/**
 * The modifier's name in tooltips: "⌘" on macOS, "Ctrl+" elsewhere (key caps and hotkey labels
 * follow the same platform rule).
 */
export function modPrefix(mac = isMacPlatform()): string {
  return mac ? "⌘" : "Ctrl+";
}
