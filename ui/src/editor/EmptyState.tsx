// What the editor pane shows without an active tab. Key labels follow the platform: Cmd on
// macOS, Ctrl elsewhere.
import { formatHotkey } from "../core/hotkeys";

export function EmptyState() {
  return (
    <div class="editor-empty-state">
      <svg
        class="editor-empty-icon"
        width="48"
        height="48"
        viewBox="0 0 24 24"
        fill="none"
        stroke="currentColor"
        stroke-width="1.5"
        stroke-linecap="round"
        stroke-linejoin="round"
        aria-hidden="true"
      >
        <path d="M14 2H6a2 2 0 0 0-2 2v16a2 2 0 0 0 2 2h12a2 2 0 0 0 2-2V8z" />
        <polyline points="14 2 14 8 20 8" />
        <line x1="8" y1="13" x2="16" y2="13" />
        <line x1="8" y1="17" x2="13" y2="17" />
      </svg>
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
