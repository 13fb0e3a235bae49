// A spinning circle in the accent colour.
export type SpinnerSize = "small" | "medium" | "large";

const PIXELS: Record<SpinnerSize, number> = { small: 16, medium: 24, large: 32 };

export interface SpinnerProps {
  size?: SpinnerSize;
  class?: string;
}

export function Spinner(props: SpinnerProps) {
  const px = () => PIXELS[props.size ?? "medium"];
  return (
    <span
      class={`spinner spinner-${props.size ?? "medium"}${props.class ? ` ${props.class}` : ""}`}
      role="status"
      aria-label="Loading"
      style={{
        display: "inline-block",
        width: `${px()}px`,
        height: `${px()}px`,
        border: `${px() >= 24 ? 3 : 2}px solid color-mix(in srgb, var(--accent, #569cd6) 25%, transparent)`,
        "border-top-color": "var(--accent, #569cd6)",
        "border-radius": "50%",
        animation: "tessary-spin 0.8s linear infinite",
        "box-sizing": "border-box",
      }}
    />
  );
}
