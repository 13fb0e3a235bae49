// The button under a capped list of panel rows: a note with thousands of tags or headings draws
// a page of them at a time, so opening the panel or typing in the note never draws them all.
import "./shared.css";

export const PAGE_ROWS = 200;

export function ShowMore(props: { hidden: number; onClick: () => void; indent?: number }) {
  return (
    <button
      type="button"
      class="ws-button ws-show-more"
      style={
        props.indent === undefined ? undefined : { "margin-inline-start": `${props.indent}px` }
      }
      onClick={() => props.onClick()}
    >
      {`Show more (${props.hidden})`}
    </button>
  );
}
