// The modifier's name in tooltips: "⌘" on macOS, "Ctrl+" elsewhere (key caps and hotkey
// labels follow the same platform rule through the hotkey formatter).
import { isMacPlatform } from "../core/hotkeys";

export function modPrefix(mac = isMacPlatform()): string {
  return mac ? "⌘" : "Ctrl+";
}
