// The one line icon: a named icon of the table, or path data a plugin gives, in a 24 by 24 box.
import type { JSX } from "solid-js";
import { ICONS, type IconName } from "./icons";
import "./icon.css";

interface IconLook {
  size?: number;
  class?: string;
  style?: JSX.CSSProperties;
  strokeWidth?: number;
}

export type IconProps = IconLook &
  ({ name: IconName; path?: never } | { path: string; name?: never });

export function Icon(props: IconProps): JSX.Element {
  return (
    <svg
      class={props.class ? `icon ${props.class}` : "icon"}
      width={props.size ?? 16}
      height={props.size ?? 16}
      viewBox="0 0 24 24"
      fill="none"
      stroke="currentColor"
      stroke-width={props.strokeWidth ?? 1.8}
      stroke-linecap="round"
      stroke-linejoin="round"
      aria-hidden="true"
      style={props.style}
    >
      <path d={props.name === undefined ? props.path : ICONS[props.name]} />
    </svg>
  );
}
