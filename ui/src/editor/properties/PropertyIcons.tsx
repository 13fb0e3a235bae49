// The small line icons of the properties panel: one per kind of value, and the panel's own.
import { Match, Switch, type JSX } from "solid-js";
import type { PropertyValue } from "../../core/frontmatter";

export function Icon(props: { children: JSX.Element; class?: string }) {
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

export const CalendarIcon = () => (
  <Icon>
    <rect x="3" y="4" width="18" height="18" rx="2" />
    <line x1="16" y1="2" x2="16" y2="6" />
    <line x1="8" y1="2" x2="8" y2="6" />
    <line x1="3" y1="10" x2="21" y2="10" />
  </Icon>
);

export function TypeIcon(props: { type: PropertyValue["type"] }) {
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
