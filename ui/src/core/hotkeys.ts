/**
 * Hotkey texts: the stored form ("Mod-Shift-s": modifiers "Mod", "Shift", "Alt" in that order,
 * then the key, joined by "-"), the recorder's display form ("Ctrl+Shift+S", "Cmd" on macOS),
 * and the short symbol labels of tooltips and key caps ("⌘E" on macOS, "Ctrl+E" elsewhere).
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
