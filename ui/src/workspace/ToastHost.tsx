// The notification toasts in the lower right corner, oldest at the top.
import { For } from "solid-js";
import { Icon } from "../shared/Icon";
import { useToastStore } from "./toasts";
import "../shared/controls.css";
import "./toastHost.css";

export function ToastHost() {
  const toastStore = useToastStore();
  return (
    <div class="ws-toasts" aria-live="polite">
      <For each={toastStore.state.notifications}>
        {(toast) => (
          <div
            class={`ws-toast ws-toast-${toast.type}`}
            classList={{ leaving: !!toast.leaving }}
            role="status"
            data-toast-id={toast.id}
          >
            <span class="ws-toast-icon">
              <Icon name={toast.type} size={18} />
            </span>
            <span class="ws-toast-message">{toast.message}</span>
            <button
              type="button"
              class="ws-toast-close"
              title="Close"
              aria-label="Close"
              onClick={() => toastStore.dismiss(toast.id)}
            >
              <Icon name="close" size={14} />
            </button>
          </div>
        )}
      </For>
    </div>
  );
}
