// The page-wide publish/subscribe bus between stores, panels and plugins.
//
// Each event has a set of lasting handlers and a set of one-shot handlers; a set holds a
// function once and keeps insertion order. A handler's failure is logged and never reaches
// the sender or the other handlers. Runs on the page's single script thread.

import { useAppServices } from "./serviceContext";

export type BusHandler<T = unknown> = (payload: T) => unknown;

export interface Subscription {
  unsubscribe(): void;
}

/** The bus's own vocabulary: event name to payload. Other names may be used by plugins. */
export interface BusEvents {
  "plugin:loaded": { pluginId: string };
  "plugin:enabled": { pluginId: string };
  "plugin:disabled": { pluginId: string };
  "plugin:unloaded": { pluginId: string };
  "plugin:settings-changed": { pluginId: string; settings: Record<string, unknown> };
  "plugin:notification": { message: string; type: NotificationType };
  "command:hotkey-changed": { commandId: string; hotkey: string };
  "ui:command-palette-opened": undefined;
  "ui:settings-opened": undefined;
  "ui:new-note-opened": undefined;
  "ui:sidebar-toggled": { visible: boolean };
  "ui:panel-toggled": { panel: string };
  "navigation:link-followed": {
    sourceId: string;
    sourceTitle: string;
    targetId: string;
    targetTitle: string;
    direction: "backlink" | "outlink";
  };
  "navigation:file-opened-direct": { noteId: string; title: string; source: "file-tree" };
  "link:clicked": { sourceId: string; targetTitle: string; resolved: boolean };
  "tag:clicked": { tag: string };
  "editor:tab-activated": { tabId: string; noteId: string };
  "graph:focus-node": { nodeId: string };
  "graph:set-layout": { layout: string };
  // `newState` "checked" ticks the box; any other text empties it.
  "task:toggled": { noteId: string; taskIndex: number; newState: string };
  "inline:edited": { noteId: string; fullContent: string };
  // Another vault is about to be opened: nothing drawn from the previous vault's graph stays.
  "vault:opening": undefined;
  // The open vault's graph is loaded in the backend: graph views may load again.
  "vault:graph-loaded": undefined;
  // The right panel shows the view of that name.
  "rightpanel:set-view": { view: string };
  // The reading view and both editors scroll to the 1-based line and flash it.
  "outline:scroll-to-line": { line: number };
  // The reading view's heading at the top of the view, by its 1-based line.
  "outline:heading-visible": { line: number };
  // A chunk of the note's reading view has been drawn and the frame showing it painted.
  "reading:chunk-painted": { noteId: string };
  "tags:search": { tag: string };
}

export type NotificationType = "info" | "success" | "warning" | "error";

type PayloadOf<E extends string> = E extends keyof BusEvents ? BusEvents[E] : unknown;

function logHandlerError(event: string, error: unknown): void {
  console.error(`Error in event handler for ${event}:`, error);
}

export class EventBus {
  private readonly lasting = new Map<string, Set<BusHandler<never>>>();
  private readonly oneShot = new Map<string, Set<BusHandler<never>>>();

  private add(map: Map<string, Set<BusHandler<never>>>, event: string, handler: BusHandler<never>) {
    let set = map.get(event);
    if (set === undefined) {
      set = new Set();
      map.set(event, set);
    }
    set.add(handler);
  }

  private remove(
    map: Map<string, Set<BusHandler<never>>>,
    event: string,
    handler: BusHandler<never>,
  ) {
    const set = map.get(event);
    if (set === undefined) return;
    set.delete(handler);
    if (set.size === 0) map.delete(event);
  }

  on<E extends string>(event: E, handler: BusHandler<PayloadOf<E>>): Subscription {
    const h = handler as BusHandler<never>;
    this.add(this.lasting, event, h);
    return { unsubscribe: () => this.remove(this.lasting, event, h) };
  }

  once<E extends string>(event: E, handler: BusHandler<PayloadOf<E>>): Subscription {
    const h = handler as BusHandler<never>;
    this.add(this.oneShot, event, h);
    return { unsubscribe: () => this.remove(this.oneShot, event, h) };
  }

  // Removes a lasting handler only; a one-shot handler stays until it runs or unsubscribes.
  off<E extends string>(event: E, handler: BusHandler<PayloadOf<E>>): void {
    this.remove(this.lasting, event, handler as BusHandler<never>);
  }

  // Takes the handlers that exist now (the one-shot set is dropped before any runs, so a
  // one-shot added meanwhile belongs to the next emission), starts them all, and waits until
  // every one has settled. Never rejects.
  async emit<E extends string>(event: E, ...rest: PayloadArg<E>): Promise<void> {
    const payload = rest[0];
    const handlers = this.takeHandlers(event);
    await Promise.all(
      handlers.map(async (handler) => {
        try {
          await (handler as BusHandler<unknown>)(payload);
        } catch (error) {
          logHandlerError(event, error);
        }
      }),
    );
  }

  // Calls the handlers in order and returns at once; a handler's promise is not awaited, but
  // its rejection is still logged. The one-shot set is dropped before the calls, so a
  // one-shot handler that emits the same event again runs only once.
  emitSync<E extends string>(event: E, ...rest: PayloadArg<E>): void {
    const payload = rest[0];
    for (const handler of this.takeHandlers(event)) {
      try {
        const result = (handler as BusHandler<unknown>)(payload);
        if (result instanceof Promise) result.catch((error) => logHandlerError(event, error));
      } catch (error) {
        logHandlerError(event, error);
      }
    }
  }

  private takeHandlers(event: string): BusHandler<never>[] {
    const handlers = [...(this.lasting.get(event) ?? []), ...(this.oneShot.get(event) ?? [])];
    this.oneShot.delete(event);
    return handlers;
  }

  hasListeners(event: string): boolean {
    return this.listenerCount(event) > 0;
  }

  listenerCount(event: string): number {
    return (this.lasting.get(event)?.size ?? 0) + (this.oneShot.get(event)?.size ?? 0);
  }

  // Every handler of every event, lasting and one-shot.
  totalListeners(): number {
    let total = 0;
    for (const set of this.lasting.values()) total += set.size;
    for (const set of this.oneShot.values()) total += set.size;
    return total;
  }

  removeAllListeners(event?: string): void {
    if (event === undefined) {
      this.lasting.clear();
      this.oneShot.clear();
      return;
    }
    this.lasting.delete(event);
    this.oneShot.delete(event);
  }
}

// Events whose payload is undefined may be emitted without one.
type PayloadArg<E extends string> =
  undefined extends PayloadOf<E> ? [payload?: PayloadOf<E>] : [payload: PayloadOf<E>];

export const useEventBus = (): EventBus => useAppServices().eventBus;
