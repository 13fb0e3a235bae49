/**
 * A button that records a key combination. While recording it takes every key press first
 * (a capture listener on the window, so no page shortcut sees the keys): Escape cancels,
 * Backspace alone clears, a modifier alone keeps waiting, anything else is the new combination.
 */
import { createSignal, onCleanup, type JSX } from "solid-js";
import { formatHotkey, hotkeyFromEvent } from "../../core/hotkeys";

export interface HotkeyRecorderProps {
  value: string;
  onChange: (hotkey: string) => void;
  onClear?: () => void;
  placeholder?: string;
  conflict?: boolean;
  conflictMessage?: string;
}

export function HotkeyRecorder(props: HotkeyRecorderProps): JSX.Element {
  const [recording, setRecording] = createSignal(false);
  let button: HTMLButtonElement | undefined;
  let stopListening: (() => void) | null = null;

  function stop(): void {
    stopListening?.();
    stopListening = null;
    setRecording(false);
  }

  function onKey(event: KeyboardEvent): void {
    event.preventDefault();
    event.stopImmediatePropagation();
    const plain = !event.metaKey && !event.ctrlKey && !event.shiftKey && !event.altKey;
    if (event.key === "Escape") {
      stop();
      return;
    }
    if (event.key === "Backspace" && plain) {
      stop();
      props.onChange("");
      props.onClear?.();
      return;
    }
    const hotkey = hotkeyFromEvent(event);
    if (hotkey === null) return;
    stop();
    props.onChange(hotkey);
  }

  function start(): void {
    if (recording()) return;
    setRecording(true);
    // The key-up of a combination must not reach the page's shortcuts either.
    const swallow = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopImmediatePropagation();
    };
    // A press elsewhere ends recording also where a click does not move the focus.
    const outside = (event: MouseEvent) => {
      if (!(event.target instanceof Node) || !button?.contains(event.target)) stop();
    };
    window.addEventListener("keydown", onKey, true);
    window.addEventListener("keypress", swallow, true);
    window.addEventListener("mousedown", outside, true);
    stopListening = () => {
      window.removeEventListener("keydown", onKey, true);
      window.removeEventListener("keypress", swallow, true);
      window.removeEventListener("mousedown", outside, true);
    };
    button?.focus();
  }

  onCleanup(stop);

  const text = () => {
    if (recording()) return "Press keys...";
    if (props.value) return formatHotkey(props.value);
    return props.placeholder || "Click to set";
  };

  return (
    <button
      ref={button}
      type="button"
      class="hotkey-recorder"
      classList={{
        recording: recording(),
        conflict: !recording() && props.conflict === true,
        empty: !recording() && !props.value,
      }}
      title={
        props.conflict && props.conflictMessage
          ? props.conflictMessage
          : "Click to set hotkey, Backspace to clear"
      }
      onClick={start}
      onBlur={stop}
    >
      {text()}
    </button>
  );
}
