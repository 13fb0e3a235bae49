/** The theme manager: the two built-in themes, the community tab and the accent colours. */
import { createSignal, For, Show, type JSX } from "solid-js";
import { useThemeStore, type ThemeMode } from "../../stores/themeStore";
import { Icon } from "../../shared/Icon";
import { AccentSwatches } from "./AccentSwatches";

export interface ThemeManagerProps {
  open: boolean;
  onClose: () => void;
}

interface BuiltInTheme {
  mode: ThemeMode;
  name: string;
  description: string;
  background: string;
  sidebar: string;
  text: string;
}

const BUILT_IN_THEMES: readonly BuiltInTheme[] = [
  {
    mode: "dark",
    name: "Dark",
    description: "A dark theme with soft contrasts, easy on the eyes.",
    background: "#0a0a0c",
    sidebar: "#16161a",
    text: "#e4e4e7",
  },
  {
    mode: "light",
    name: "Light",
    description: "A clean, bright theme for well-lit environments.",
    background: "#ffffff",
    sidebar: "#f4f4f5",
    text: "#09090b",
  },
];

type Tab = "installed" | "community";

export function ThemeManager(props: ThemeManagerProps): JSX.Element {
  const themeStore = useThemeStore();
  const [tab, setTab] = createSignal<Tab>("installed");
  let box: HTMLDivElement | undefined;

  return (
    <Show when={props.open}>
      <div
        class="modal-overlay theme-manager-overlay"
        onMouseDown={(event) => {
          if (event.target === event.currentTarget) props.onClose();
        }}
      >
        <div
          ref={(element) => {
            box = element;
            queueMicrotask(() => box?.focus());
          }}
          class="theme-manager"
          role="dialog"
          aria-modal="true"
          aria-label="Theme Manager"
          tabIndex={-1}
          onKeyDown={(event) => {
            if (event.key !== "Escape") return;
            // Only this layer closes; the settings dialog below stays open.
            event.stopPropagation();
            event.preventDefault();
            props.onClose();
          }}
        >
          <header class="theme-manager-header">
            <div>
              <h2>Theme Manager</h2>
              <p>Customize your Tessary experience</p>
            </div>
            <button type="button" class="icon-button" title="Close" onClick={() => props.onClose()}>
              <Icon name="close" />
            </button>
          </header>

          <div class="theme-manager-tabs" role="tablist">
            <button
              type="button"
              role="tab"
              class="theme-manager-tab"
              classList={{ active: tab() === "installed" }}
              aria-selected={tab() === "installed"}
              onClick={() => setTab("installed")}
            >
              Installed
            </button>
            <button
              type="button"
              role="tab"
              class="theme-manager-tab"
              classList={{ active: tab() === "community" }}
              aria-selected={tab() === "community"}
              onClick={() => setTab("community")}
            >
              Browse Community
            </button>
          </div>

          <div class="theme-manager-body">
            <Show
              when={tab() === "installed"}
              fallback={
                <section>
                  <h3 class="setting-heading">Community Themes</h3>
                  <div class="empty-state">
                    <p>
                      Community theme browsing and installation is coming soon. You'll be able to
                      discover and install themes created by the community.
                    </p>
                    <button type="button" class="btn" disabled>
                      Coming Soon
                    </button>
                  </div>
                </section>
              }
            >
              <section>
                <h3 class="setting-heading">Built-in Themes</h3>
                <div class="theme-cards">
                  <For each={BUILT_IN_THEMES}>
                    {(theme) => <ThemeCard theme={theme} active={themeStore.mode === theme.mode} />}
                  </For>
                </div>
              </section>
              <section>
                <h3 class="setting-heading">Installed Community Themes</h3>
                <div class="empty-state">
                  <div class="empty-state-title">No community themes installed</div>
                  <div>Browse the community tab to find themes</div>
                </div>
              </section>
            </Show>
          </div>

          <footer class="theme-manager-footer">
            <div class="theme-manager-accent">
              <span>Accent color:</span>
              <AccentSwatches />
            </div>
            <button type="button" class="btn btn-primary" onClick={() => props.onClose()}>
              Done
            </button>
          </footer>
        </div>
      </div>
    </Show>
  );
}

function ThemeCard(props: { theme: BuiltInTheme; active: boolean }): JSX.Element {
  const themeStore = useThemeStore();
  return (
    <button
      type="button"
      class="theme-card"
      classList={{ active: props.active }}
      aria-pressed={props.active}
      onClick={() => themeStore.setTheme(props.theme.mode)}
    >
      <div class="theme-preview" style={{ background: props.theme.background }}>
        <div class="theme-preview-sidebar" style={{ background: props.theme.sidebar }} />
        <div class="theme-preview-content">
          <div class="theme-preview-line" style={{ background: props.theme.text, width: "70%" }} />
          <div class="theme-preview-line" style={{ background: props.theme.text, width: "90%" }} />
          <div class="theme-preview-line" style={{ background: props.theme.text, width: "55%" }} />
          <div class="theme-preview-accent" />
        </div>
      </div>
      <div class="theme-card-info">
        <div class="theme-card-name">
          <span>{props.theme.name}</span>
          <Show when={props.active}>
            <span class="badge badge-accent">Active</span>
          </Show>
        </div>
        <div class="setting-description">{props.theme.description}</div>
      </div>
    </button>
  );
}
