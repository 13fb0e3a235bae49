// The notification toasts: every "plugin:notification" on the bus becomes a toast that
// expires after its duration.
import { createStore, produce } from "solid-js/store";
import type { EventBus, NotificationType } from "../core/eventBus";
import { useAppServices } from "../core/serviceContext";

export interface Toast {
  id: string;
  message: string;
  type: NotificationType;
  timestamp: number;
  // Set while the toast fades out after its close button was pressed.
  leaving?: boolean;
}

export const TOAST_DURATION_MS = 4000;
export const TOAST_LEAVE_MS = 200;
/** A burst of notifications keeps only the newest few on screen. */
export const MAX_TOASTS = 6;

const TYPES: readonly NotificationType[] = ["info", "success", "warning", "error"];

/**
 * Subscribes to the bus at once: create it before any plugin starts, so that no early
 * notification is missed.
 */
export function createToastStore(bus: Pick<EventBus, "on">) {
  const [state, setState] = createStore<{ notifications: Toast[] }>({ notifications: [] });
  let counter = 0;
  const timers = new Map<string, ReturnType<typeof setTimeout>>();

  function remove(id: string): void {
    const timer = timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.delete(id);
    setState("notifications", (list) => list.filter((toast) => toast.id !== id));
  }

  function raise(
    message: string,
    type: NotificationType = "info",
    duration = TOAST_DURATION_MS,
  ): string {
    counter += 1;
    const id = `notification-${counter}`;
    const toast: Toast = {
      id,
      message: String(message),
      type: TYPES.includes(type) ? type : "info",
      timestamp: Date.now(),
    };
    setState(
      "notifications",
      produce((list) => {
        list.push(toast);
        while (list.length > MAX_TOASTS) {
          const dropped = list.shift();
          if (dropped) {
            clearTimeout(timers.get(dropped.id));
            timers.delete(dropped.id);
          }
        }
      }),
    );
    if (duration > 0)
      timers.set(
        id,
        setTimeout(() => remove(id), duration),
      );
    return id;
  }

  // Fades the toast out, then removes it.
  function dismiss(id: string): void {
    const index = state.notifications.findIndex((toast) => toast.id === id);
    if (index < 0 || state.notifications[index].leaving) return;
    setState("notifications", index, "leaving", true);
    const timer = timers.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.set(
      id,
      setTimeout(() => remove(id), TOAST_LEAVE_MS),
    );
  }

  bus.on("plugin:notification", (payload) => {
    if (payload && typeof payload.message === "string") raise(payload.message, payload.type);
  });

  return { state, raise, dismiss };
}

export type ToastStore = ReturnType<typeof createToastStore>;

export const useToastStore = (): ToastStore => useAppServices().toastStore;
