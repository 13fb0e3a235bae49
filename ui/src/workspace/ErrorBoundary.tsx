// Error boundaries: a child that throws while drawing is replaced by a card (or a given
// fallback) while the rest of the page goes on. `PluginErrorBoundary` guards plugin panels.
import {
  ErrorBoundary as SolidErrorBoundary,
  createSignal,
  Show,
  untrack,
  type JSX,
} from "solid-js";
import { Icon } from "../shared/Icon";
import "../shared/controls.css";
import "./errorBoundary.css";
import { errorText } from "../core/errorText";

export interface ErrorBoundaryProps {
  name?: string;
  fallback?: (error: unknown, reset: () => void) => JSX.Element;
  onError?: (error: unknown, name: string) => void;
  children?: JSX.Element;
}

function detailsOf(error: unknown): string {
  return error instanceof Error && error.stack ? error.stack : String(error);
}

function ErrorCard(props: { name?: string; error: unknown; reset: () => void }) {
  const [details, setDetails] = createSignal(false);
  return (
    <div class="ws-error-card" role="alert">
      <div class="ws-error-card-head">
        <Icon name="warning" size={16} />
        <span>{props.name ? `Error in ${props.name}` : "Something went wrong"}</span>
      </div>
      <p class="ws-error-card-message">{errorText(props.error)}</p>
      <div class="ws-error-card-actions">
        <button type="button" class="ws-button ws-button-primary" onClick={() => props.reset()}>
          Try Again
        </button>
        <button type="button" class="ws-button" onClick={() => setDetails((v) => !v)}>
          {details() ? "Hide Details" : "Show Details"}
        </button>
      </div>
      <Show when={details()}>
        <pre class="ws-error-card-details">{detailsOf(props.error)}</pre>
      </Show>
    </div>
  );
}

export function ErrorBoundary(props: ErrorBoundaryProps) {
  return (
    <SolidErrorBoundary
      fallback={(error, reset) => {
        untrack(() => {
          console.error(`[ErrorBoundary${props.name ? `:${props.name}` : ""}]`, error);
          props.onError?.(error, props.name ?? "Unknown");
        });
        return props.fallback ? (
          props.fallback(error, reset)
        ) : (
          <ErrorCard name={props.name} error={error} reset={reset} />
        );
      }}
    >
      {props.children}
    </SolidErrorBoundary>
  );
}

export function PluginErrorBoundary(props: { pluginId: string; children?: JSX.Element }) {
  return (
    <ErrorBoundary
      name={`Plugin: ${props.pluginId}`}
      fallback={(_error, reset) => (
        <div class="ws-error-card ws-plugin-error" role="alert">
          <div class="ws-error-card-head">
            <Icon name="warning" size={16} />
            <span>{`Plugin "${props.pluginId}" encountered an error`}</span>
          </div>
          <div class="ws-error-card-actions">
            <button type="button" class="ws-button ws-button-primary" onClick={() => reset()}>
              Reload Plugin
            </button>
          </div>
        </div>
      )}
    >
      {props.children}
    </ErrorBoundary>
  );
}
