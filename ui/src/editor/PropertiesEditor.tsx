// The panel above the note that shows its frontmatter as typed properties and edits them.
// Every change rewrites only the lines of the property it touches and goes to the editor store
// as the tab's new text; the panel then shows what it reads back from that text.
import {
  For,
  Index,
  Match,
  Show,
  Switch,
  createMemo,
  createRenderEffect,
  createSignal,
  onCleanup,
  onMount,
  type JSX,
} from "solid-js";
import { commandClient } from "../core/commandClient";
import type { NoteSummary } from "../core/types";
import { editorStore } from "../stores/editorStore";
import { PAGE_ROWS, ShowMore } from "../workspace/panels/ShowMore";
import {
  addProperty,
  createFrontmatter,
  type EditResult,
  initialValue,
  parseFrontmatterProperties,
  removeProperty,
  renameProperty,
  setPropertyValue,
  type ParsedFrontmatter,
  type Property,
  type PropertyValue,
} from "./properties";

export interface PropertiesEditorProps {
  collapsed: boolean;
  onToggleCollapse: () => void;
  readOnly: boolean;
}

type AddableType = "string" | "number" | "boolean" | "date" | "link" | "array";

const TYPE_CHOICES: [AddableType, string][] = [
  ["string", "Text"],
  ["number", "Number"],
  ["boolean", "Boolean"],
  ["date", "Date"],
  ["link", "Link"],
  ["array", "List"],
];

const SUGGESTION_LIMIT = 5;
const SUGGESTION_HIDE_MS = 200;
const NO_FRONTMATTER: ParsedFrontmatter = { raw: "", properties: [], endIndex: 0 };

// Keeps a field showing its value, except while the user types in it: a partly typed entry is
// never overwritten by what was read back.
function bindValue(el: HTMLInputElement, value: () => string): void {
  const show = () => {
    if (el.value !== value()) el.value = value();
  };
  createRenderEffect(() => {
    value();
    if (document.activeElement !== el) show();
  });
  el.addEventListener("blur", show);
}

function Icon(props: { children: JSX.Element; class?: string }) {
  return (
    <svg
      class={props.class ?? "props-icon"}
      width="14"
      height="14"
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width="2"
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
    >
      {props.children}
    </svg>
  );
}

const CalendarIcon = () => (
  <Icon>
    <rect x="3" y="4" width="18" height="18" rx="2" />
    <line x1="16" y1="2" x2="16" y2="6" />
    <line x1="8" y1="2" x2="8" y2="6" />
    <line x1="3" y1="10" x2="21" y2="10" />
  </Icon>
);

function TypeIcon(props: { type: PropertyValue["type"] }) {
  return (
    <Switch
      fallback={
        <Icon>
          <rect x="8" y="2" width="8" height="4" rx="1" />
          <path d="M16 4h2a2 2 0 0 1 2 2v14a2 2 0 0 1-2 2H6a2 2 0 0 1-2-2V6a2 2 0 0 1 2-2h2" />
        </Icon>
      }
    >
      <Match when={props.type === "string"}>
        <Icon>
          <line x1="4" y1="7" x2="20" y2="7" />
          <line x1="4" y1="12" x2="20" y2="12" />
          <line x1="4" y1="17" x2="14" y2="17" />
        </Icon>
      </Match>
      <Match when={props.type === "number"}>
        <Icon>
          <line x1="4" y1="9" x2="20" y2="9" />
          <line x1="4" y1="15" x2="20" y2="15" />
          <line x1="10" y1="3" x2="8" y2="21" />
          <line x1="16" y1="3" x2="14" y2="21" />
        </Icon>
      </Match>
      <Match when={props.type === "boolean"}>
        <Icon>
          <circle cx="12" cy="12" r="10" />
          <polyline points="8 12 11 15 16 9" />
        </Icon>
      </Match>
      <Match when={props.type === "date"}>
        <CalendarIcon />
      </Match>
      <Match when={props.type === "link"}>
        <Icon>
          <path d="M10 13a5 5 0 0 0 7.54.54l3-3a5 5 0 0 0-7.07-7.07l-1.72 1.71" />
          <path d="M14 11a5 5 0 0 0-7.54-.54l-3 3a5 5 0 0 0 7.07 7.07l1.71-1.71" />
        </Icon>
      </Match>
      <Match when={props.type === "array"}>
        <Icon>
          <path d="M20.59 13.41l-7.17 7.17a2 2 0 0 1-2.83 0L2 12V2h10l8.59 8.59a2 2 0 0 1 0 2.82z" />
          <line x1="7" y1="7" x2="7.01" y2="7" />
        </Icon>
      </Match>
    </Switch>
  );
}

// ---- Value editors ----------------------------------------------------------------------

interface EditorProps<T extends PropertyValue["type"]> {
  value: Extract<PropertyValue, { type: T }>;
  onChange: (value: PropertyValue) => void;
}

function TextEditor(props: EditorProps<"string">) {
  return (
    <input
      class="props-input"
      type="text"
      placeholder="Enter value..."
      ref={(el) => bindValue(el, () => props.value.value)}
      onInput={(e) => props.onChange({ type: "string", value: e.currentTarget.value })}
    />
  );
}

// Only numbers that parse are written; what is typed stays in the field while it has focus.
function NumberEditor(props: EditorProps<"number">) {
  return (
    <input
      class="props-input"
      type="number"
      step="any"
      ref={(el) =>
        bindValue(el, () => (props.value.value === null ? "" : String(props.value.value)))
      }
      onInput={(e) => {
        const raw = e.currentTarget.value.trim();
        const number = Number(raw);
        if (raw !== "" && Number.isFinite(number))
          props.onChange({ type: "number", value: number });
      }}
    />
  );
}

function BooleanEditor(props: EditorProps<"boolean">) {
  return (
    <button
      type="button"
      class="props-boolean"
      classList={{ "props-true": props.value.value }}
      onClick={() => props.onChange({ type: "boolean", value: !props.value.value })}
    >
      {props.value.value ? "true" : "false"}
    </button>
  );
}

function DateEditor(props: EditorProps<"date">) {
  return (
    <input
      class="props-input props-date"
      type="date"
      ref={(el) => bindValue(el, () => props.value.value.split("T")[0])}
      onChange={(e) => {
        const picked = e.currentTarget.value;
        if (picked !== "") props.onChange({ type: "date", value: picked });
      }}
    />
  );
}

function LinkEditor(props: EditorProps<"link">) {
  const [notes, setNotes] = createSignal<NoteSummary[]>([]);
  const [focused, setFocused] = createSignal(false);
  const [typed, setTyped] = createSignal(props.value.value);
  let hideTimer: ReturnType<typeof setTimeout> | undefined;

  onMount(() => {
    commandClient.listNotes().then(setNotes, (error: unknown) => {
      console.error("Failed to load notes for link suggestions:", error);
    });
  });
  onCleanup(() => clearTimeout(hideTimer));

  const suggestions = createMemo(() => {
    if (!focused()) return [];
    const needle = typed().toLowerCase();
    const found: string[] = [];
    for (const note of notes()) {
      if (found.length >= SUGGESTION_LIMIT) break;
      if (note.title.toLowerCase().includes(needle)) found.push(note.title);
    }
    return found;
  });

  const take = (value: string) => {
    setTyped(value);
    props.onChange({ type: "link", value });
  };

  return (
    <div class="props-link">
      <span class="props-link-bracket">[[</span>
      <input
        class="props-input"
        type="text"
        placeholder="Note title..."
        ref={(el) => bindValue(el, () => props.value.value)}
        onInput={(e) => take(e.currentTarget.value)}
        onFocus={() => {
          clearTimeout(hideTimer);
          setTyped(props.value.value);
          setFocused(true);
        }}
        onBlur={() => {
          hideTimer = setTimeout(() => setFocused(false), SUGGESTION_HIDE_MS);
        }}
      />
      <span class="props-link-bracket">]]</span>
      <Show when={suggestions().length > 0}>
        <ul class="props-suggestions" role="listbox">
          <For each={suggestions()}>
            {(title) => (
              <li
                class="props-suggestion"
                role="option"
                onMouseDown={(e) => {
                  e.preventDefault();
                  take(title);
                  setFocused(false);
                }}
              >
                {title}
              </li>
            )}
          </For>
        </ul>
      </Show>
    </div>
  );
}

function ListEditor(props: EditorProps<"array">) {
  let field!: HTMLInputElement;
  const append = () => {
    const item = field.value.trim();
    if (item === "") return;
    props.onChange({
      type: "array",
      value: [...props.value.value, { type: "string", value: item }],
    });
    field.value = "";
  };
  const shown = shownItems(() => props.value.value);
  return (
    <div class="props-list">
      <Index each={shown.items()}>
        {(item, i) => (
          <span class="props-chip">
            {itemText(item())}
            <button
              type="button"
              class="props-chip-remove"
              title="Remove item"
              onClick={() =>
                props.onChange({
                  type: "array",
                  value: props.value.value.filter((_, j) => j !== i),
                })
              }
            >
              ×
            </button>
          </span>
        )}
      </Index>
      <MoreItems shown={shown} />
      <input
        ref={field}
        class="props-input props-list-input"
        type="text"
        placeholder="Add item..."
        onKeyDown={(e) => {
          if (e.key === "Enter") {
            e.preventDefault();
            append();
          }
        }}
      />
      <button type="button" class="props-list-add" onClick={append}>
        +
      </button>
    </div>
  );
}

function itemText(value: PropertyValue): string {
  switch (value.type) {
    case "array":
      return value.value.map(itemText).join(", ");
    case "object":
      return JSON.stringify(value.value);
    case "link":
      return `[[${value.value}]]`;
    case "number":
      return value.value === null ? "" : String(value.value);
    default:
      return String(value.value);
  }
}

const asList = (value: PropertyValue) => (value.type === "array" ? value.value : undefined);

// A list of thousands of items (a note's tags) draws its chips a page at a time, so that
// opening the note or typing in it never draws them all.
function shownItems<T>(items: () => readonly T[]) {
  const [count, setCount] = createSignal(PAGE_ROWS);
  return {
    items: () => items().slice(0, count()),
    hidden: () => Math.max(0, items().length - count()),
    more: () => setCount((n) => n + PAGE_ROWS),
  };
}

function MoreItems(props: { shown: ReturnType<typeof shownItems> }) {
  return (
    <Show when={props.shown.hidden() > 0}>
      <ShowMore hidden={props.shown.hidden()} onClick={props.shown.more} />
    </Show>
  );
}

function ReadOnlyList(props: { property: Property; items: readonly PropertyValue[] }) {
  const shown = shownItems(() => props.items);
  return (
    <div class="props-list">
      <For each={shown.items()}>
        {(item) => (
          <span
            class="props-chip"
            classList={{
              "props-chip-tag": props.property.key === "tags",
              "props-chip-muted": props.property.key === "aliases",
            }}
          >
            {itemText(item)}
          </span>
        )}
      </For>
      <MoreItems shown={shown} />
    </div>
  );
}

// A value shown as text, for the reading view and for values the panel cannot edit.
function ReadOnlyValue(props: { property: Property }) {
  const value = () => props.property.value;
  return (
    <Switch fallback={<span class="props-text">{itemText(value())}</span>}>
      <Match when={props.property.readOnly}>
        <pre class="props-source" title="Edit this property in the source view">
          {itemText(value())}
        </pre>
      </Match>
      <Match when={asList(value())}>
        {(items) => <ReadOnlyList property={props.property} items={items()} />}
      </Match>
      <Match when={value().type === "date"}>
        <span class="props-text props-date-text">
          <CalendarIcon />
          {itemText(value())}
        </span>
      </Match>
      <Match when={value().type === "boolean"}>
        <span
          classList={{
            "props-text": true,
            "props-true": value().value === true,
            "props-false": value().value === false,
          }}
        >
          {itemText(value())}
        </span>
      </Match>
    </Switch>
  );
}

function ValueEditor(props: { property: Property; onChange: (value: PropertyValue) => void }) {
  const of = <T extends PropertyValue["type"]>(type: T) =>
    props.property.value.type === type
      ? (props.property.value as Extract<PropertyValue, { type: T }>)
      : undefined;
  return (
    <Switch fallback={<ReadOnlyValue property={props.property} />}>
      <Match when={props.property.readOnly}>
        <ReadOnlyValue property={props.property} />
      </Match>
      <Match when={of("string")}>
        {(v) => <TextEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("number")}>
        {(v) => <NumberEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("boolean")}>
        {(v) => <BooleanEditor value={v()} onChange={props.onChange} />}
      </Match>
      <Match when={of("date")}>{(v) => <DateEditor value={v()} onChange={props.onChange} />}</Match>
      <Match when={of("link")}>{(v) => <LinkEditor value={v()} onChange={props.onChange} />}</Match>
      <Match when={of("array")}>
        {(v) => <ListEditor value={v()} onChange={props.onChange} />}
      </Match>
    </Switch>
  );
}

// ---- Rows and panel ---------------------------------------------------------------------

interface RowProps {
  property: Property;
  readOnly: boolean;
  onChange: (value: PropertyValue) => void;
  onRename: (newKey: string) => string | null;
  onRemove: () => void;
}

function PropertyRow(props: RowProps) {
  const [renaming, setRenaming] = createSignal(false);
  const [draft, setDraft] = createSignal("");
  const [error, setError] = createSignal<string | null>(null);

  const open = () => {
    if (props.readOnly) return;
    setDraft(props.property.key);
    setError(null);
    setRenaming(true);
  };
  const close = () => {
    setRenaming(false);
    setError(null);
  };
  const commit = () => {
    if (!renaming()) return;
    const next = draft().trim();
    if (next === "" || next === props.property.key) return close();
    const refused = props.onRename(next);
    if (refused) setError(refused);
    else close();
  };

  return (
    <div class="props-row" classList={{ "props-row-readonly": props.readOnly }}>
      <span class="props-type" title={props.property.value.type}>
        <TypeIcon type={props.property.value.type} />
      </span>
      <div class="props-key-cell">
        <Show
          when={renaming()}
          fallback={
            <button type="button" class="props-key" onClick={open}>
              {props.property.key}
            </button>
          }
        >
          <input
            class="props-input props-key-input"
            type="text"
            value={draft()}
            ref={(el) => queueMicrotask(() => el.focus())}
            onInput={(e) => {
              setDraft(e.currentTarget.value);
              setError(null);
            }}
            onKeyDown={(e) => {
              if (e.key === "Enter") {
                e.preventDefault();
                commit();
              } else if (e.key === "Escape") {
                e.preventDefault();
                close();
              }
            }}
            onBlur={commit}
          />
          <Show when={error()}>
            <div class="props-error" role="alert">
              {error()}
            </div>
          </Show>
        </Show>
      </div>
      <div class="props-value">
        <Show when={!props.readOnly} fallback={<ReadOnlyValue property={props.property} />}>
          <ValueEditor property={props.property} onChange={props.onChange} />
        </Show>
      </div>
      <Show when={!props.readOnly}>
        <button type="button" class="props-remove" title="Remove property" onClick={props.onRemove}>
          <Icon>
            <line x1="18" y1="6" x2="6" y2="18" />
            <line x1="6" y1="6" x2="18" y2="18" />
          </Icon>
        </button>
      </Show>
    </div>
  );
}

function AddForm(props: {
  onAdd: (key: string, type: AddableType) => string | null;
  onCancel: () => void;
}) {
  const [name, setName] = createSignal("");
  const [type, setType] = createSignal<AddableType>("string");
  const [error, setError] = createSignal<string | null>(null);
  const add = () => {
    const key = name().trim();
    if (key === "") return;
    setError(props.onAdd(key, type()));
  };
  return (
    <div class="props-add-form">
      <div class="props-add-title">Add Property</div>
      <div class="props-add-fields">
        <input
          class="props-input props-add-name"
          type="text"
          placeholder="Property name..."
          value={name()}
          ref={(el) => queueMicrotask(() => el.focus())}
          onInput={(e) => {
            setName(e.currentTarget.value);
            setError(null);
          }}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              add();
            } else if (e.key === "Escape") {
              e.preventDefault();
              props.onCancel();
            }
          }}
        />
        <select
          class="props-input props-add-type"
          value={type()}
          onChange={(e) => setType(e.currentTarget.value as AddableType)}
        >
          <For each={TYPE_CHOICES}>
            {([value, label]) => <option value={value}>{label}</option>}
          </For>
        </select>
      </div>
      <Show when={error()}>
        <div class="props-error" role="alert">
          {error()}
        </div>
      </Show>
      <div class="props-add-buttons">
        <button type="button" class="props-button" onClick={() => props.onCancel()}>
          Cancel
        </button>
        <button type="button" class="props-button props-button-primary" onClick={add}>
          Add
        </button>
      </div>
    </div>
  );
}

export function PropertiesEditor(props: PropertiesEditorProps) {
  const [addOpen, setAddOpen] = createSignal(false);
  const tab = () => editorStore.getActiveTab();
  const parsed = createMemo(
    () => {
      const active = tab();
      return active ? parseFrontmatterProperties(active.content) : NO_FRONTMATTER;
    },
    NO_FRONTMATTER,
    // The same block reads as the same list: rows are left as they are.
    { equals: (a, b) => a.raw === b.raw && a.endIndex === b.endIndex },
  );
  const properties = () => parsed().properties;
  const hasFrontmatter = () => parsed().endIndex > 0;

  const write = (change: (text: string) => string) => {
    const active = tab();
    if (!active) return;
    const next = change(active.content);
    if (next !== active.content) editorStore.updateContent(active.id, next);
  };
  const attempt = (change: (text: string) => EditResult) => {
    const active = tab();
    if (!active) return null;
    const result = change(active.content);
    if (!result.ok) return result.error;
    editorStore.updateContent(active.id, result.text);
    return null;
  };

  const create = () => {
    write(createFrontmatter);
    setAddOpen(true);
  };

  return (
    <Show when={tab() && (hasFrontmatter() || !props.readOnly)}>
      <section class="props-panel" classList={{ "props-collapsed": props.collapsed }}>
        <div class="props-header-row">
          <button
            type="button"
            class="props-header"
            aria-expanded={!props.collapsed}
            onClick={() => props.onToggleCollapse()}
          >
            <Icon class="props-chevron">
              <polyline points="9 18 15 12 9 6" />
            </Icon>
            <span class="props-title">Properties</span>
            <Show when={properties().length > 0}>
              <span class="props-count">({properties().length})</span>
            </Show>
          </button>
          <Show when={!props.collapsed && !props.readOnly}>
            <Show
              when={hasFrontmatter()}
              fallback={
                <button type="button" class="props-header-action" onClick={create}>
                  Create
                </button>
              }
            >
              <button
                type="button"
                class="props-header-action"
                classList={{ "props-header-action-active": addOpen() }}
                onClick={() => setAddOpen((open) => !open)}
              >
                Add property
              </button>
            </Show>
          </Show>
        </div>
        <Show when={!props.collapsed && hasFrontmatter()}>
          <div class="props-body">
            <Show
              when={properties().length > 0}
              fallback={<div class="props-empty">No properties yet</div>}
            >
              <div class="props-rows">
                <Index each={properties()}>
                  {(property) => (
                    <PropertyRow
                      property={property()}
                      readOnly={props.readOnly}
                      onChange={(value) =>
                        write((text) => setPropertyValue(text, property().key, value))
                      }
                      onRename={(newKey) =>
                        attempt((text) => renameProperty(text, property().key, newKey))
                      }
                      onRemove={() => write((text) => removeProperty(text, property().key))}
                    />
                  )}
                </Index>
              </div>
            </Show>
            <Show when={addOpen() && !props.readOnly}>
              <AddForm
                onCancel={() => setAddOpen(false)}
                onAdd={(key, type) => {
                  const refused = attempt((text) => addProperty(text, key, initialValue(type)));
                  if (!refused) setAddOpen(false);
                  return refused;
                }}
              />
            </Show>
          </div>
        </Show>
      </section>
    </Show>
  );
}
