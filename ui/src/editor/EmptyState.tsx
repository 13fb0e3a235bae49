// What the editor pane shows without an active tab. Key labels follow the platform: Cmd on
// macOS, Ctrl elsewhere.
import { formatHotkey } from "../core/hotkeys";
import { Icon } from "../shared/Icon";

export function EmptyState() {
  return (
    <div class="editor-empty-state">
      <Icon name="fileText" size={48} strokeWidth={1.5} class="editor-empty-icon" />
      <p class="editor-empty-title">No note selected</p>
      <div class="editor-empty-hints">
        <div class="editor-empty-hint">
          <kbd>{formatHotkey("Mod-o")}</kbd>
          <span>Quick open</span>
        </div>
        <div class="editor-empty-hint">
          <kbd>{formatHotkey("Mod-n")}</kbd>
          <span>New note</span>
        </div>
      </div>
    </div>
  );
}
