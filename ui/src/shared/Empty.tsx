// A panel's empty state: a title and an optional hint below it.
import { Show } from "solid-js";
import "./panels.css";

export function Empty(props: { title: string; text?: string }) {
  return (
    <div class="ws-empty">
      <div class="ws-empty-title">{props.title}</div>
      <Show when={props.text}>
        <div class="ws-empty-text">{props.text}</div>
      </Show>
    </div>
  );
}
