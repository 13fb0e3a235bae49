// A spinning circle in the accent colour. The named sizes serve loading panes; a pixel size lets
// it stand in for an icon of that size. It is hidden from assistive technology unless given a
// label, since it mostly sits beside a text that already says what is happening.
import "./shared.css";

export type SpinnerSize = "small" | "medium" | "large";

const PIXELS: Record<SpinnerSize, number> = { small: 16, medium: 24, large: 32 };

export interface SpinnerProps {
  size?: SpinnerSize | number;
  class?: string;
  label?: string;
}

export function Spinner(props: SpinnerProps) {
  const size = () => props.size ?? "medium";
  const px = () => {
    const s = size();
    return typeof s === "number" ? s : PIXELS[s];
  };
  const classes = () => {
    const s = size();
    const named = typeof s === "number" ? "" : ` spinner-${s}`;
    return `spinner${named}${props.class ? ` ${props.class}` : ""}`;
  };
  return (
    <span
      class={classes()}
      role={props.label ? "status" : undefined}
      aria-label={props.label}
      aria-hidden={props.label ? undefined : "true"}
      style={{
        width: `${px()}px`,
        height: `${px()}px`,
        "border-width": `${px() >= 24 ? 3 : 2}px`,
      }}
    />
  );
}
