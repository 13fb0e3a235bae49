// The frame of the page: icon rail, left sidebar, main area and right panel in a row, with the
// status bar below. Hiding both side areas turns on focus mode, which centres the note.
import { createSignal, onCleanup, onMount, Show, type JSX } from "solid-js";
import { useEventBus } from "../core/eventBus";
import { CloseQuestionDialog } from "./CloseQuestionDialog";
import { DiskChangeDialog } from "./DiskChangeDialog";
import { installWindowDropGuard } from "../shared/dragGuard";
import { IconRail, type RailView } from "./IconRail";
import { RightPanel } from "./RightPanel";
import { SidebarHost } from "./SidebarHost";
import { StatusBar } from "./StatusBar";
import "../shared/controls.css";
import "./workspaceLayout.css";

export interface WorkspaceLayoutProps {
  // The main area's content (the tab bar above the editor pane, or a main view).
  children?: JSX.Element;
  // Builds the right panel from the layout's toggle and open state; the shell's own
  // `RightPanel` when absent.
  rightPanel?: (toggle: () => void, isOpen: () => boolean) => JSX.Element;
  onNewNote?: () => void;
  onOpenCommandPalette?: () => void;
  onOpenSettings?: () => void;
  // A main view's rail button, with the view's key.
  onMainViewRequested?: (id: string) => void;
}

export function WorkspaceLayout(props: WorkspaceLayoutProps) {
  const eventBus = useEventBus();
  const [sidebarVisible, setSidebarVisible] = createSignal(true);
  const [rightOpen, setRightOpen] = createSignal(true);
  const [activeView, setActiveView] = createSignal<RailView | null>(null);

  const toggleSidebar = () => setSidebarVisible(!sidebarVisible());
  const toggleRight = () => setRightOpen(!rightOpen());
  const focusMode = () => !sidebarVisible() && !rightOpen();

  function selectView(view: RailView) {
    setActiveView(view);
    if (view === "search") props.onOpenCommandPalette?.();
    else if (view === "settings") props.onOpenSettings?.();
    else props.onMainViewRequested?.(view);
  }

  onMount(() => {
    // Files dropped from the desktop must never replace the page; the root may install the
    // same guard earlier, at start-up.
    onCleanup(installWindowDropGuard());
    // The sidebar's commands: "Toggle Sidebar" and the shortcut named in the status bar's
    // tooltip.
    const subscription = eventBus.on("ui:sidebar-toggled", toggleSidebar);
    onCleanup(() => subscription.unsubscribe());
  });

  return (
    <div class="ws-layout">
      <div class="ws-row">
        <IconRail
          sidebarVisible={sidebarVisible()}
          onToggleSidebar={toggleSidebar}
          activeView={activeView()}
          onSelectView={selectView}
          onNewNote={() => props.onNewNote?.()}
        />
        <Show when={sidebarVisible()}>
          <div class="ws-sidebar">
            <SidebarHost />
          </div>
        </Show>
        <main class="ws-main" classList={{ "focus-mode": focusMode() }}>
          {props.children}
        </main>
        {props.rightPanel ? (
          props.rightPanel(toggleRight, rightOpen)
        ) : (
          <RightPanel isOpen={rightOpen()} onToggle={toggleRight} />
        )}
      </div>
      <StatusBar
        sidebarVisible={sidebarVisible()}
        onToggleSidebar={toggleSidebar}
        onToggleRightPanel={toggleRight}
      />
      <DiskChangeDialog />
      <CloseQuestionDialog />
    </div>
  );
}
