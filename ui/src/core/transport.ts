// The page's transport to the backend: invoking backend commands, listening to backend events,
// the native folder-open dialog and URLs for local image files.
//
// Two transports exist. Inside the application window (the page is served from the
// "tessary:" scheme) requests go through the native bridge: the page and the shell's bridge
// script exchange JSON texts through CustomEvents on `document`. In a browser the page talks to
// `tessary-bridge` over HTTP: `POST /invoke/<command>` with `Authorization: Bearer <token>`,
// events from `GET /events?token=<token>` as server-sent events, where <token> comes from the
// page address's `?token=`. Local image files of the open vault come from the window's
// "asset" scheme, or from the bridge's `GET /vault-file/<path>?token=<token>`.
//
// Before the window closes, the shell asks the page to write what it holds: the handlers
// given to `onCloseRequested` run, and the window closes once all of them have settled, unless
// one answers false (the window then stays). The shell closes on its own after a few seconds,
// unless a handler holds the request while it asks the user. A browser tab has no such request.
//
// Everything here runs on the page's single script thread.
import { errorText } from "./errorText";

export interface TransportEvent<T = unknown> {
  event: string;
  payload: T;
}
export type EventHandler<T = unknown> = (event: TransportEvent<T>) => void;
export type UnlistenFn = () => void;

export interface OpenDialogOptions {
  directory?: boolean;
  multiple?: boolean;
  title?: string;
  [key: string]: unknown;
}

export interface PageTransport {
  readonly kind: "native" | "http";
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn>;
  openDialog(options: OpenDialogOptions): Promise<string | null>;
  convertFileSrc(path: string): string;
  // Runs `handler` when the window is about to close; the window waits for its promise to
  // settle. Answers the function that removes the handler.
  onCloseRequested(handler: CloseRequestedHandler): UnlistenFn;
  // Tells the window which colour theme the page shows, so that its own widgets (the folder
  // chooser, drop-down lists, tooltips) follow it. Nothing in a browser.
  setWindowTheme(theme: "dark" | "light"): void;
}

/**
 * The window's close request as a handler sees it: `hold` tells the shell that the user is
 * being asked, so that its time limit does not close the window meanwhile.
 */
export interface CloseRequest {
  hold(): void;
}

/** False keeps the window open. */
export type CloseRequestedHandler = (
  request: CloseRequest,
) => Promise<boolean | void> | boolean | void;

/** The names shared with the shell's bridge script (the native transport's wire protocol). */
export const BRIDGE_REQUEST_EVENT = "tessary:bridge-request";
export const BRIDGE_RESPONSE_EVENT = "tessary:bridge-response";
export const BRIDGE_EVENT_EVENT = "tessary:bridge-event";
export const NATIVE_PROTOCOL = "tessary:";
export const LOCAL_FILE_URL_PREFIX = "asset://localhost/";
/** The shell's event asking the page to get ready for closing, and the page's answer. */
export const CLOSE_REQUESTED_EVENT = "window:close-requested";
export const CLOSE_READY_KIND = "window.close-ready";
export const CLOSE_HOLD_KIND = "window.close-hold";
export const WINDOW_THEME_KIND = "window.theme";
/** The bridge's route for the open vault's image files. */
export const BRIDGE_FILE_ROUTE = "/vault-file/";

interface MinimalEventSource {
  readonly readyState: number;
  onopen: ((ev: Event) => unknown) | null;
  onerror: ((ev: Event) => unknown) | null;
  addEventListener(type: string, listener: (ev: MessageEvent) => void): void;
  removeEventListener(type: string, listener: (ev: MessageEvent) => void): void;
  close(): void;
}

/** What the transport needs from the page; the defaults are the page's own globals. */
export interface TransportEnvironment {
  location: { protocol: string; search: string; origin: string };
  document: EventTarget;
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  createEventSource: (url: string) => MinimalEventSource;
  prompt: (message: string) => string | null;
}

const EVENT_SOURCE_OPEN = 1;
// Characters of a request body above which it is sent as a blob.
const LARGE_BODY = 65_536;

// The window's "asset" scheme serves the open vault's images; the path travels encoded.
function localFileUrl(path: string): string {
  return LOCAL_FILE_URL_PREFIX + encodeURIComponent(path);
}

// Handlers of one page, by event name, shared by both transports.
class HandlerTable {
  private readonly handlers = new Map<string, Set<EventHandler>>();

  add(event: string, handler: EventHandler): boolean {
    let set = this.handlers.get(event);
    const first = set === undefined;
    if (set === undefined) {
      set = new Set();
      this.handlers.set(event, set);
    }
    set.add(handler);
    return first;
  }

  // True when the event has no handler left.
  remove(event: string, handler: EventHandler): boolean {
    const set = this.handlers.get(event);
    if (set === undefined) return true;
    set.delete(handler);
    if (set.size === 0) this.handlers.delete(event);
    return set.size === 0;
  }

  isEmpty(): boolean {
    return this.handlers.size === 0;
  }

  dispatch(event: string, payload: unknown): void {
    const set = this.handlers.get(event);
    if (set === undefined) return;
    for (const handler of [...set]) {
      try {
        handler({ event, payload });
      } catch (error) {
        console.error(`[Shell] Error in listener for ${event}:`, error);
      }
    }
  }
}

type BridgeMessage =
  | { kind: "invoke"; command: string; args: Record<string, unknown> }
  | { kind: "listen"; event: string }
  | { kind: "unlisten"; event: string }
  | { kind: "dialog.open"; options: OpenDialogOptions }
  | { kind: typeof CLOSE_READY_KIND }
  | { kind: typeof CLOSE_HOLD_KIND }
  | { kind: typeof WINDOW_THEME_KIND; theme: "dark" | "light" };

class NativeTransport implements PageTransport {
  readonly kind = "native" as const;
  private nextId = 1;
  private readonly pending = new Map<
    number,
    { resolve: (value: unknown) => void; reject: (error: string) => void }
  >();
  private readonly handlers = new HandlerTable();
  private readonly closeHandlers = new Set<CloseRequestedHandler>();
  // The subscription to the shell's close request while any close handler exists.
  private closeSubscription: Promise<UnlistenFn | null> | null = null;

  constructor(private readonly env: TransportEnvironment) {
    env.document.addEventListener(BRIDGE_RESPONSE_EVENT, (ev) => this.onResponse(ev));
    env.document.addEventListener(BRIDGE_EVENT_EVENT, (ev) => this.onEvent(ev));
  }

  private send(message: BridgeMessage): Promise<unknown> {
    const id = this.nextId++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.env.document.dispatchEvent(
        new CustomEvent(BRIDGE_REQUEST_EVENT, { detail: JSON.stringify({ id, message }) }),
      );
    });
  }

  private onResponse(ev: Event): void {
    const detail = (ev as CustomEvent).detail;
    if (typeof detail !== "string") return;
    let response: { id?: unknown; ok?: unknown; value?: unknown; error?: unknown };
    try {
      response = JSON.parse(detail);
    } catch {
      return;
    }
    if (typeof response.id !== "number") return;
    const waiter = this.pending.get(response.id);
    if (waiter === undefined) return;
    this.pending.delete(response.id);
    if (response.ok === true) waiter.resolve(response.value ?? null);
    else waiter.reject(errorText(response.error ?? "Unknown bridge error"));
  }

  private onEvent(ev: Event): void {
    const detail = (ev as CustomEvent).detail;
    if (typeof detail !== "string") return;
    try {
      const { event, payload } = JSON.parse(detail) as { event: string; payload: unknown };
      this.handlers.dispatch(event, payload ?? null);
    } catch {
      // Not one of the shell's messages.
    }
  }

  invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return this.send({ kind: "invoke", command, args }) as Promise<T>;
  }

  async listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
    const h = handler as EventHandler;
    this.handlers.add(event, h);
    try {
      await this.send({ kind: "listen", event });
    } catch (error) {
      this.handlers.remove(event, h);
      throw error;
    }
    let done = false;
    return () => {
      if (done) return;
      done = true;
      this.handlers.remove(event, h);
      this.send({ kind: "unlisten", event }).catch((error) =>
        console.error(`[Shell] Failed to stop listening to ${event}:`, error),
      );
    };
  }

  async openDialog(options: OpenDialogOptions): Promise<string | null> {
    const value = await this.send({ kind: "dialog.open", options });
    return typeof value === "string" ? value : null;
  }

  convertFileSrc(path: string): string {
    return localFileUrl(path);
  }

  onCloseRequested(handler: CloseRequestedHandler): UnlistenFn {
    this.closeHandlers.add(handler);
    if (this.closeSubscription === null) {
      this.closeSubscription = this.listen(CLOSE_REQUESTED_EVENT, () => {
        void this.answerCloseRequest();
      }).catch((error) => {
        console.error("[Shell] Cannot subscribe to the window's close request:", error);
        return null;
      });
    }
    let done = false;
    return () => {
      if (done) return;
      done = true;
      this.closeHandlers.delete(handler);
      if (this.closeHandlers.size > 0 || this.closeSubscription === null) return;
      const subscription = this.closeSubscription;
      this.closeSubscription = null;
      void subscription.then((unlisten) => unlisten?.());
    };
  }

  setWindowTheme(theme: "dark" | "light"): void {
    this.send({ kind: WINDOW_THEME_KIND, theme }).catch((error) =>
      console.error("[Shell] Cannot tell the window the theme:", error),
    );
  }

  // Every handler settles (a failing one is logged) before the shell may close the window;
  // a handler that answers false keeps it open, and the shell hears nothing more.
  private async answerCloseRequest(): Promise<void> {
    let held = false;
    const request: CloseRequest = {
      hold: () => {
        if (held) return;
        held = true;
        this.send({ kind: CLOSE_HOLD_KIND }).catch((error) =>
          console.error("[Shell] Cannot hold the window's close request:", error),
        );
      },
    };
    const results = await Promise.allSettled(
      [...this.closeHandlers].map(async (handler) => handler(request)),
    );
    let stay = false;
    for (const result of results) {
      if (result.status === "rejected") {
        console.error("[Shell] A close handler failed:", result.reason);
      } else if (result.value === false) {
        stay = true;
      }
    }
    if (stay) return;
    try {
      await this.send({ kind: CLOSE_READY_KIND });
    } catch (error) {
      console.error("[Shell] Cannot answer the window's close request:", error);
    }
  }
}

class HttpTransport implements PageTransport {
  readonly kind = "http" as const;
  private readonly token: string | null;
  private readonly handlers = new HandlerTable();
  private source: MinimalEventSource | null = null;
  private opened: Promise<void> | null = null;
  private readonly relays = new Map<string, (ev: MessageEvent) => void>();

  constructor(private readonly env: TransportEnvironment) {
    this.token = new URLSearchParams(env.location.search).get("token");
  }

  private requireToken(): string {
    if (this.token === null || this.token === "") {
      throw "No access token in the page address (?token=...)";
    }
    return this.token;
  }

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const token = this.requireToken();
    const json = JSON.stringify(args);
    let response: Response;
    try {
      response = await this.env.fetch(
        `${this.env.location.origin}/invoke/${encodeURIComponent(command)}`,
        {
          method: "POST",
          headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" },
          // The browser copies a text body into the request on the page's thread, which for
          // a note of megabytes held the page for half a second; a blob of it goes for a
          // fraction of that. A short body stays text, spared the blob's own round trip.
          body: json.length > LARGE_BODY ? new Blob([json]) : json,
        },
      );
    } catch (error) {
      throw `Cannot reach the backend: ${errorText(error)}`;
    }
    const text = await response.text();
    if (!response.ok) {
      throw HttpTransport.errorFromBody(text, response.status);
    }
    try {
      return (text === "" ? null : JSON.parse(text)) as T;
    } catch {
      throw `Malformed answer to ${command}`;
    }
  }

  // tessary-bridge answers every refusal (400 for a command's error, 404 for an unknown
  // command, 401 and 403) with the error text as a JSON string: that text is the error. A
  // body that is no JSON string (none of the bridge's own) is shown as it stands.
  private static errorFromBody(text: string, status: number): string {
    try {
      const body: unknown = JSON.parse(text);
      if (typeof body === "string") return body;
    } catch {
      // Not JSON.
    }
    return text !== "" ? text : `HTTP ${status}`;
  }

  private openSource(): Promise<void> {
    if (this.source !== null && this.opened !== null) return this.opened;
    const token = this.requireToken();
    const source = this.env.createEventSource(
      `${this.env.location.origin}/events?token=${encodeURIComponent(token)}`,
    );
    this.source = source;
    this.opened = new Promise<void>((resolve, reject) => {
      if (source.readyState === EVENT_SOURCE_OPEN) {
        resolve();
        return;
      }
      source.onopen = () => resolve();
      source.onerror = () => {
        if (source.readyState !== EVENT_SOURCE_OPEN) reject("Cannot reach the backend's events");
      };
    });
    return this.opened;
  }

  private closeSource(): void {
    this.source?.close();
    this.source = null;
    this.opened = null;
  }

  async listen<T>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
    const h = handler as EventHandler;
    const opened = this.openSource();
    if (this.handlers.add(event, h)) {
      const relay = (ev: MessageEvent) => {
        let payload: unknown = null;
        try {
          payload = typeof ev.data === "string" && ev.data !== "" ? JSON.parse(ev.data) : null;
        } catch {
          return;
        }
        this.handlers.dispatch(event, payload);
      };
      this.relays.set(event, relay);
      this.source!.addEventListener(event, relay);
    }
    try {
      await opened;
    } catch (error) {
      this.drop(event, h);
      throw error;
    }
    let done = false;
    return () => {
      if (done) return;
      done = true;
      this.drop(event, h);
    };
  }

  private drop(event: string, handler: EventHandler): void {
    if (this.handlers.remove(event, handler)) {
      const relay = this.relays.get(event);
      if (relay !== undefined) this.source?.removeEventListener(event, relay);
      this.relays.delete(event);
    }
    if (this.handlers.isEmpty()) this.closeSource();
  }

  // A browser has no native folder dialog: the user types the folder's path.
  async openDialog(options: OpenDialogOptions): Promise<string | null> {
    const answer = this.env.prompt(options.title ?? "Folder path");
    return answer === null || answer.trim() === "" ? null : answer.trim();
  }

  // An image element sends no header, so the token travels in the address.
  convertFileSrc(path: string): string {
    const token = encodeURIComponent(this.token ?? "");
    return `${this.env.location.origin}${BRIDGE_FILE_ROUTE}${encodeURIComponent(path)}?token=${token}`;
  }

  // A browser tab closes without asking the page: nothing to register.
  onCloseRequested(): UnlistenFn {
    return () => {};
  }

  // A browser draws its own widgets.
  setWindowTheme(): void {}
}

export function createTransport(env: TransportEnvironment): PageTransport {
  return env.location.protocol === NATIVE_PROTOCOL
    ? new NativeTransport(env)
    : new HttpTransport(env);
}

function pageEnvironment(): TransportEnvironment {
  return {
    location: window.location,
    document,
    fetch: (input, init) => window.fetch(input, init),
    createEventSource: (url) => new EventSource(url),
    prompt: (message) => window.prompt(message),
  };
}

/**
 * The transport of this page: the window's bridge or the browser bridge. The page makes one, at
 * start-up.
 */
export function createPageTransport(): PageTransport {
  return createTransport(pageEnvironment());
}
