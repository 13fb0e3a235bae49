// What plugins contribute to the editors and the reading view: editor extensions,
// completion sources, rendered-HTML post-processors, token styles and decoration providers.
//
// The lists are reactive; `version` counts the changes the editors rebuild for (every list
// but the post-processors). Values are kept as given, never wrapped, so editor extensions
// keep their identity. Page thread only.
import { batch, createSignal, type Accessor, type Setter } from "solid-js";
import type { CompletionSource } from "@codemirror/autocomplete";
import type { Extension } from "@codemirror/state";
import { useAppServices } from "./serviceContext";

interface Entry {
  pluginId: string;
  id: string;
}

export interface ExtensionEntry extends Entry {
  extension: Extension;
  priority: number;
}

export interface AutocompleteEntry extends Entry {
  source: CompletionSource;
  priority: number;
}

export interface PostProcessorContext {
  noteId: string;
  notePath: string;
}

export type PostProcessor = (element: HTMLElement, context: PostProcessorContext) => unknown;

export interface MarkdownPostProcessorEntry extends Entry {
  process: PostProcessor;
  selector?: string;
  priority: number;
}

/** Token styles and decoration providers are kept as the plugin gives them. */
export interface SyntaxTokenStyleEntry extends Entry {
  [field: string]: unknown;
}

export interface DecorationProviderEntry extends Entry {
  priority?: number;
  [field: string]: unknown;
}

/** What a caller passes: the entry without its id, with an optional priority. */
export type Registration<E extends Entry> = Omit<E, "id" | "priority"> & { priority?: number };

export interface ExtensionRegistryState {
  readonly extensions: readonly ExtensionEntry[];
  readonly autocompleteSources: readonly AutocompleteEntry[];
  readonly markdownPostProcessors: readonly MarkdownPostProcessorEntry[];
  readonly syntaxTokenStyles: readonly SyntaxTokenStyleEntry[];
  readonly decorationProviders: readonly DecorationProviderEntry[];
  readonly version: number;
}

export interface PluginContributions {
  extensions: ExtensionEntry[];
  autocompleteSources: AutocompleteEntry[];
  markdownPostProcessors: MarkdownPostProcessorEntry[];
  syntaxTokenStyles: SyntaxTokenStyleEntry[];
  decorationProviders: DecorationProviderEntry[];
}

type ListName = keyof PluginContributions;

interface ListSpec {
  tag: string;
  byPriority: boolean;
  bumps: boolean;
}

const LISTS: Record<ListName, ListSpec> = {
  extensions: { tag: "ext", byPriority: true, bumps: true },
  autocompleteSources: { tag: "ac", byPriority: true, bumps: true },
  markdownPostProcessors: { tag: "mdpp", byPriority: true, bumps: false },
  syntaxTokenStyles: { tag: "token", byPriority: false, bumps: true },
  decorationProviders: { tag: "deco", byPriority: true, bumps: true },
};

const LIST_NAMES = Object.keys(LISTS) as ListName[];

function priorityOf(entry: Entry): number {
  const p = (entry as { priority?: unknown }).priority;
  return typeof p === "number" ? p : 0;
}

export function createExtensionRegistry(now: () => number = Date.now) {
  const signals = {} as Record<ListName, [Accessor<Entry[]>, Setter<Entry[]>]>;
  for (const name of LIST_NAMES) signals[name] = createSignal<Entry[]>([], { equals: false });
  const [version, setVersion] = createSignal(0);

  const read = <N extends ListName>(name: N) => signals[name][0]() as PluginContributions[N];

  function add<N extends ListName>(name: N, registration: object): () => void {
    const spec = LISTS[name];
    const entry = { ...registration } as Entry & { priority?: number };
    entry.id = `${entry.pluginId}:${spec.tag}:${Math.floor(now())}`;
    if (spec.byPriority && name !== "decorationProviders") entry.priority = priorityOf(entry);
    batch(() => {
      signals[name][1]((list) => {
        const next = [...list, entry];
        // Array sort is stable: equal priorities keep registration order.
        if (spec.byPriority) next.sort((a, b) => priorityOf(b) - priorityOf(a));
        return next;
      });
      if (spec.bumps) setVersion((v) => v + 1);
    });
    // Removes this very entry: ids made in the same millisecond are not unique.
    return () => {
      const list = signals[name][0]();
      const index = list.indexOf(entry);
      if (index < 0) return;
      batch(() => {
        signals[name][1](list.filter((_, i) => i !== index));
        if (spec.bumps) setVersion((v) => v + 1);
      });
    };
  }

  const state: ExtensionRegistryState = {
    get extensions() {
      return read("extensions");
    },
    get autocompleteSources() {
      return read("autocompleteSources");
    },
    get markdownPostProcessors() {
      return read("markdownPostProcessors");
    },
    get syntaxTokenStyles() {
      return read("syntaxTokenStyles");
    },
    get decorationProviders() {
      return read("decorationProviders");
    },
    get version() {
      return version();
    },
  };

  return {
    state,

    registerExtension: (entry: Registration<ExtensionEntry>) => add("extensions", entry),
    registerAutocomplete: (entry: Registration<AutocompleteEntry>) =>
      add("autocompleteSources", entry),
    registerMarkdownPostProcessor: (entry: Registration<MarkdownPostProcessorEntry>) =>
      add("markdownPostProcessors", entry),
    registerSyntaxTokenStyle: (entry: Omit<SyntaxTokenStyleEntry, "id">) =>
      add("syntaxTokenStyles", entry),
    registerDecorationProvider: (entry: Omit<DecorationProviderEntry, "id">) =>
      add("decorationProviders", entry),

    // Reactive: a computation that calls these re-runs when the list changes.
    getAllExtensions: (): Extension[] => read("extensions").map((e) => e.extension),
    getAllAutocompleteSources: (): CompletionSource[] =>
      read("autocompleteSources").map((e) => e.source),
    getAllMarkdownPostProcessors: (): MarkdownPostProcessorEntry[] => [
      ...read("markdownPostProcessors"),
    ],

    // Runs the post-processors one after another in list order. A failing call is logged and
    // ends that post-processor's work on this element; the next one still runs.
    async processMarkdownElement(element: HTMLElement, context: PostProcessorContext) {
      for (const entry of [...read("markdownPostProcessors")]) {
        try {
          if (entry.selector) {
            for (const match of Array.from(element.querySelectorAll<HTMLElement>(entry.selector))) {
              await entry.process(match, context);
            }
          } else {
            await entry.process(element, context);
          }
        } catch (error) {
          console.error(`[ExtensionRegistry] Error in markdown post-processor ${entry.id}:`, error);
        }
      }
    },

    unregisterAllByPlugin(pluginId: string): void {
      batch(() => {
        for (const name of LIST_NAMES) {
          signals[name][1]((list) => list.filter((e) => e.pluginId !== pluginId));
        }
        setVersion((v) => v + 1);
      });
    },

    getByPlugin(pluginId: string): PluginContributions {
      const out = {} as Record<ListName, Entry[]>;
      for (const name of LIST_NAMES) out[name] = read(name).filter((e) => e.pluginId === pluginId);
      return out as PluginContributions;
    },
  };
}

export type ExtensionRegistry = ReturnType<typeof createExtensionRegistry>;

export const useExtensionRegistry = (): ExtensionRegistry => useAppServices().extensionRegistry;
