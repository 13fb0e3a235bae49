// The panel above the note that shows its frontmatter as typed properties and edits them.
// Every change rewrites only the lines of the property it touches and goes to the editor store
// as the tab's new text; the panel then shows what it reads back from that text. The rows, their
// value editors and the add form live in ./properties/.
import { Index, Show, createMemo, createSignal } from "solid-js";
import { useEditorStore } from "../stores/editorStore";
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
} from "../core/frontmatter";
import { AddPropertyForm } from "./properties/AddPropertyForm";
import { Icon } from "../shared/Icon";
import { PropertyRow } from "./properties/PropertyRow";

export interface PropertiesEditorProps {
  collapsed: boolean;
  onToggleCollapse: () => void;
  readOnly: boolean;
}

const NO_FRONTMATTER: ParsedFrontmatter = { raw: "", properties: [], endIndex: 0 };

export function PropertiesEditor(props: PropertiesEditorProps) {
  const editorStore = useEditorStore();
  const [addOpen, setAddOpen] = createSignal(false);
  const tab = () => editorStore.getActiveTab();
  // The text up to the block's end: a text that still starts with it holds the same block, so
  // a keystroke in the body parses nothing.
  let blockText = "";
  const parsed = createMemo<ParsedFrontmatter>(
    (previous) => {
      const active = tab();
      if (!active) return NO_FRONTMATTER;
      if (previous.endIndex > 0 && active.content.startsWith(blockText)) return previous;
      const next = parseFrontmatterProperties(active.content);
      blockText = active.content.slice(0, next.endIndex);
      return next;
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
            <Icon name="chevronRight" size={14} strokeWidth={2} class="props-chevron" />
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
              <AddPropertyForm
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
