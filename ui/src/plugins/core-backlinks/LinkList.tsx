// The notes linking to the active note (backlinks) and the notes it links to (outlinks).
// Both lists load together whenever the active tab or its note changes; answers that arrive
// after a newer change are dropped.
import { createEffect, createMemo, createSignal, For, on, Show } from "solid-js";
import type { NoteSummary } from "../../core/types";
import { Icon } from "../../shared/Icon";
import type { RightPanelViewProps } from "../../core/pluginTypes";
import "../../shared/controls.css";
import "../../shared/panels.css";
import "./linkList.css";
import { useLinkStores } from "./linkStores";

export type LinkView = "backlinks" | "outlinks";

/** Where the lists come from: the plugin's own vault access. */
export interface LinkSource {
  getBacklinks(noteId: string): Promise<NoteSummary[]>;
  getOutlinks(noteId: string): Promise<NoteSummary[]>;
}

export interface LinkListProps extends RightPanelViewProps {
  links: LinkSource;
  initialView?: LinkView;
  hideSwitch?: boolean;
}

// The backend answers one row per link; a note that links twice is listed once.
function uniqueNotes(list: readonly NoteSummary[]): NoteSummary[] {
  const seen = new Set<string>();
  return list.filter((note) => !seen.has(note.id) && (seen.add(note.id), true));
}

export function LinkList(props: LinkListProps) {
  const { editorStore, vaultStore, eventBus } = useLinkStores();
  const [view, setView] = createSignal<LinkView>(props.initialView ?? "backlinks");
  const [backlinks, setBacklinks] = createSignal<NoteSummary[]>([]);
  const [outlinks, setOutlinks] = createSignal<NoteSummary[]>([]);
  const [loading, setLoading] = createSignal(false);
  let request = 0;

  const activeTab = () => editorStore.getActiveTab();
  // Changes only when another tab, another note or another vault is shown.
  const shownNote = createMemo(() => {
    const tab = activeTab();
    return tab ? `${tab.id}\u0000${tab.noteId}\u0000${vaultStore.state.info?.path ?? ""}` : null;
  });
  createEffect(
    on(shownNote, (shown) => {
      const mine = ++request;
      const noteId = activeTab()?.noteId;
      if (shown === null || noteId === undefined) {
        setBacklinks([]);
        setOutlinks([]);
        setLoading(false);
        return;
      }
      setLoading(true);
      Promise.all([props.links.getBacklinks(noteId), props.links.getOutlinks(noteId)])
        .then(([back, out]) => {
          if (mine !== request) return;
          setBacklinks(uniqueNotes(back));
          setOutlinks(uniqueNotes(out));
        })
        .catch((error) => {
          if (mine !== request) return;
          console.error("[LinkList] Failed to load links:", error);
          setBacklinks([]);
          setOutlinks([]);
        })
        .finally(() => {
          if (mine === request) setLoading(false);
        });
    }),
  );

  const shown = createMemo(() => {
    let list = view() === "backlinks" ? backlinks() : outlinks();
    const query = (props.searchQuery ?? "").trim().toLowerCase();
    if (query !== "") list = list.filter((note) => note.title.toLowerCase().includes(query));
    if (props.sorted) list = [...list].sort((a, b) => a.title.localeCompare(b.title));
    return list;
  });

  async function follow(target: NoteSummary) {
    const tab = activeTab();
    const direction = view() === "backlinks" ? "backlink" : "outlink";
    const source = tab ? vaultStore.findNoteById(tab.noteId) : undefined;
    let opened = false;
    try {
      opened = await editorStore.openNoteInPlace(target.id);
    } catch (error) {
      console.error("[LinkList] Failed to open note:", error);
    }
    if (!opened || !source) return;
    void eventBus.emit("navigation:link-followed", {
      sourceId: source.id,
      sourceTitle: source.title,
      targetId: target.id,
      targetTitle: target.title,
      direction,
    });
  }

  return (
    <div class="ws-linklist">
      <Show when={!props.hideSwitch}>
        <div class="ws-segmented" role="tablist">
          <button
            type="button"
            role="tab"
            aria-selected={view() === "backlinks"}
            classList={{ active: view() === "backlinks" }}
            onClick={() => setView("backlinks")}
          >
            Backlinks <span class="ws-count-badge">{backlinks().length}</span>
          </button>
          <button
            type="button"
            role="tab"
            aria-selected={view() === "outlinks"}
            classList={{ active: view() === "outlinks" }}
            onClick={() => setView("outlinks")}
          >
            Outlinks <span class="ws-count-badge">{outlinks().length}</span>
          </button>
        </div>
      </Show>
      <Show
        when={!loading()}
        fallback={
          <div class="ws-skeletons" aria-busy="true">
            <div class="ws-skeleton" />
            <div class="ws-skeleton" />
            <div class="ws-skeleton" />
          </div>
        }
      >
        <Show
          when={shown().length > 0}
          fallback={<div class="ws-empty-line">{`No ${view()}`}</div>}
        >
          <ul class="ws-link-items">
            <For each={shown()}>
              {(note) => (
                <li>
                  <button
                    type="button"
                    class="ws-link-item"
                    title={note.filePath}
                    onClick={() => void follow(note)}
                  >
                    <Icon name={view() === "backlinks" ? "backlinks" : "outlinks"} size={14} />
                    <span class="ws-link-title">{note.title}</span>
                  </button>
                </li>
              )}
            </For>
          </ul>
        </Show>
      </Show>
    </div>
  );
}

/** The two panels the backlinks plugin registers: one view each, without the switch. */
export function BacklinksPanel(props: RightPanelViewProps & { links: LinkSource }) {
  return <LinkList {...props} initialView="backlinks" hideSwitch />;
}

export function OutlinksPanel(props: RightPanelViewProps & { links: LinkSource }) {
  return <LinkList {...props} initialView="outlinks" hideSwitch />;
}
