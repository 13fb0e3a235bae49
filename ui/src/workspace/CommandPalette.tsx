// The command palette: quick open of notes by title, or, after ">", the registered commands.
// One quick-open request per 150 ms pause; an answer is applied only while the text it was
// asked for is still the text typed, so a late answer never replaces a newer one. A failed
// search says so (not "No results found") and is asked again once the vault's indexing has
// completed, since it mostly fails while a vault is being opened.
import { createEffect, createMemo, createSignal, For, on, onCleanup, Show } from "solid-js";
import { useCommandClient } from "../core/commandClient";
import type { PluginCommand } from "../core/pluginTypes";
import { usePluginManager } from "../core/pluginManager";
import type { NoteSearchResult } from "../core/types";
import { errorText } from "../core/errorText";
import { useEditorStore } from "../stores/editorStore";
import { useVaultStore } from "../stores/vaultStore";
import { Icon } from "../shared/Icon";
import { Spinner } from "../shared/Spinner";
import { shortcutLabel } from "../core/hotkeys";
import { ReturnFocus } from "../shared/focusReturn";
import "../shared/controls.css";
import "./commandPalette.css";

export const SEARCH_PAUSE_MS = 150;
export const MIN_QUERY_LENGTH = 2;

export interface CommandPaletteProps {
  isOpen: boolean;
  onClose: () => void;
}

/**
 * Commands whose lower-cased name contains the text after ">" (not trimmed), in registry order,
 * without those whose enablement test answers false.
 */
export function filterCommands(commands: readonly PluginCommand[], text: string): PluginCommand[] {
  const needle = text.slice(1).toLowerCase();
  return commands.filter((command) => {
    if (!command.name.toLowerCase().includes(needle)) return false;
    try {
      return command.checkEnabled ? command.checkEnabled() !== false : true;
    } catch (error) {
      console.error("[CommandPalette] Enablement test failed:", error);
      return false;
    }
  });
}

type Item =
  | { kind: "note"; id: string; label: string; detail: string; hit: NoteSearchResult }
  | { kind: "command"; id: string; label: string; detail?: string; command: PluginCommand };

export function CommandPalette(props: CommandPaletteProps) {
  const commandClient = useCommandClient();
  const pluginManager = usePluginManager();
  const editorStore = useEditorStore();
  const vaultStore = useVaultStore();
  const [text, setText] = createSignal("");
  const [hits, setHits] = createSignal<NoteSearchResult[]>([]);
  const [selected, setSelected] = createSignal(0);
  const [pending, setPending] = createSignal(false);
  // The error text of the failed search for the text now typed.
  const [failure, setFailure] = createSignal<string | null>(null);
  let timer: ReturnType<typeof setTimeout> | undefined;
  let input: HTMLInputElement | undefined;
  let list: HTMLDivElement | undefined;
  let overlay: HTMLDivElement | undefined;
  // Bumped whenever earlier requests stop counting: a new text, opening and closing.
  let generation = 0;

  const mode = () => (text().startsWith(">") ? "commands" : "search");

  function cancelSearch() {
    clearTimeout(timer);
    timer = undefined;
    generation += 1;
    setPending(false);
  }

  createEffect(
    on(
      () => props.isOpen,
      (open) => {
        cancelSearch();
        setText("");
        setFailure(null);
        setHits([]);
        setSelected(0);
        if (open) queueMicrotask(() => input?.focus());
        else {
          // The closed box's elements go with it; these would hold the last ones alive.
          input = undefined;
          list = undefined;
          overlay = undefined;
        }
      },
    ),
  );
  onCleanup(() => clearTimeout(timer));

  function search(value: string, delay: number) {
    setPending(true);
    const mine = generation;
    timer = setTimeout(() => {
      timer = undefined;
      commandClient
        .quickOpen(value)
        .then((answer) => {
          if (mine !== generation || text() !== value) return;
          setFailure(null);
          setHits(Array.isArray(answer) ? answer : []);
          setSelected(0);
        })
        .catch((error) => {
          if (mine !== generation) return;
          console.error("[CommandPalette] Search failed:", error);
          if (text() === value) setFailure(errorText(error));
        })
        .finally(() => {
          if (mine === generation) setPending(false);
        });
    }, delay);
  }

  function onText(value: string) {
    setText(value);
    setFailure(null);
    cancelSearch();
    if (value.startsWith(">")) {
      setSelected(0);
      return;
    }
    if (value.length < MIN_QUERY_LENGTH) {
      setHits([]);
      setSelected(0);
      return;
    }
    search(value, SEARCH_PAUSE_MS);
  }

  createEffect(
    on(
      vaultStore.indexingCompletions,
      () => {
        if (!props.isOpen || failure() === null) return;
        cancelSearch();
        search(text(), 0);
      },
      { defer: true },
    ),
  );

  const commands = createMemo(() => {
    pluginManager.uiVersion();
    return pluginManager.getCommands();
  });

  const items = createMemo<Item[]>(() => {
    if (mode() === "commands") {
      return filterCommands(commands(), text()).map((command) => ({
        kind: "command",
        id: command.id,
        label: command.name,
        detail: command.hotkey ? shortcutLabel(command.hotkey) : undefined,
        command,
      }));
    }
    return hits().map((hit) => ({
      kind: "note",
      id: hit.noteId,
      label: hit.title,
      detail: hit.snippet,
      hit,
    }));
  });

  createEffect(
    on(selected, (index) => {
      list
        ?.querySelector<HTMLElement>(`[data-index="${index}"]`)
        ?.scrollIntoView?.({ block: "nearest" });
    }),
  );

  async function run(index: number) {
    const item = items()[index];
    if (!item) return;
    try {
      if (item.kind === "command") await item.command.callback();
      else await editorStore.openNote(item.hit.noteId);
    } catch (error) {
      console.error(
        `[CommandPalette] Failed to run ${item.kind === "command" ? "command" : "note"} ${item.id}:`,
        error,
      );
    }
    props.onClose();
  }

  function onKeyDown(event: KeyboardEvent) {
    const count = items().length;
    if (event.key === "ArrowDown") {
      event.preventDefault();
      setSelected(Math.max(0, Math.min(selected() + 1, count - 1)));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setSelected(Math.max(selected() - 1, 0));
    } else if (event.key === "Enter") {
      event.preventDefault();
      void run(selected());
    } else if (event.key === "Escape") {
      event.preventDefault();
      event.stopPropagation();
      props.onClose();
    }
  }

  return (
    <Show when={props.isOpen}>
      <ReturnFocus layer={() => overlay} />
      <div
        ref={overlay}
        class="ws-palette-overlay"
        onMouseDown={(e) => {
          if (e.target !== e.currentTarget) return;
          // The press would move the focus away from where closing gives it back.
          e.preventDefault();
          props.onClose();
        }}
      >
        <div class="ws-palette" role="dialog" aria-modal="true" aria-label="Command palette">
          <div class="ws-palette-input-row">
            <span class="ws-palette-input-icon">
              <Show
                when={pending()}
                fallback={<Icon name={mode() === "commands" ? "terminal" : "search"} size={18} />}
              >
                <Spinner size={16} />
              </Show>
            </span>
            <input
              ref={input}
              class="ws-palette-input"
              type="text"
              placeholder="Search notes or type > for commands..."
              value={text()}
              spellcheck={false}
              autocomplete="off"
              onInput={(e) => onText(e.currentTarget.value)}
              onKeyDown={onKeyDown}
            />
          </div>
          <div class="ws-palette-list" ref={list} role="listbox">
            <Show when={mode() === "search" && failure()}>
              {(message) => (
                <div class="ws-palette-error" role="alert">
                  <Icon name="error" size={14} />
                  <span>{`Search failed: ${message()}`}</span>
                </div>
              )}
            </Show>
            <Show
              when={items().length > 0}
              fallback={
                <Show when={failure() === null}>
                  <Show
                    when={text().length >= MIN_QUERY_LENGTH}
                    fallback={
                      <div class="ws-palette-hint">
                        <div class="ws-palette-hint-title">Quick Search</div>
                        <div class="ws-palette-hint-text">
                          Type to search notes, or use <kbd class="ws-kbd">&gt;</kbd> for commands
                        </div>
                      </div>
                    }
                  >
                    <div class="ws-palette-empty">No results found</div>
                  </Show>
                </Show>
              }
            >
              <For each={items()}>
                {(item, index) => (
                  <div
                    class="ws-palette-item"
                    classList={{ selected: selected() === index() }}
                    role="option"
                    aria-selected={selected() === index()}
                    data-index={index()}
                    onMouseMove={() => selected() !== index() && setSelected(index())}
                    onClick={() => void run(index())}
                  >
                    <span class="ws-palette-item-icon">
                      <Show
                        when={item.kind === "command" && item.command.icon}
                        fallback={
                          <Icon
                            name={item.kind === "command" ? "terminal" : "fileText"}
                            size={16}
                          />
                        }
                      >
                        {(d) => <Icon path={d()} />}
                      </Show>
                    </span>
                    <span class="ws-palette-item-text">
                      <span class="ws-palette-item-label">{item.label}</span>
                      <Show when={item.detail}>
                        <span class="ws-palette-item-detail">{item.detail}</span>
                      </Show>
                    </span>
                    <Show when={item.kind === "command" && item.detail}>
                      <kbd class="ws-kbd ws-palette-shortcut">{item.detail}</kbd>
                    </Show>
                  </div>
                )}
              </For>
            </Show>
          </div>
          <div class="ws-palette-footer">
            <span>
              <kbd class="ws-kbd">↑↓</kbd> Navigate
            </span>
            <span>
              <kbd class="ws-kbd">↵</kbd> Select
            </span>
            <span>
              <kbd class="ws-kbd">Esc</kbd> Close
            </span>
            <Show when={mode() === "search" && hits().length > 0}>
              <span class="ws-palette-count">{`${hits().length} results`}</span>
            </Show>
          </div>
        </div>
      </div>
    </Show>
  );
}
