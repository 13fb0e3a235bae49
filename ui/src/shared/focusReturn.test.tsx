// @vitest-environment jsdom
import { cleanup, render } from "@solidjs/testing-library";
import { createSignal, Show } from "solid-js";
import { afterEach, describe, expect, it } from "vitest";
import { ReturnFocus } from "./focusReturn";

afterEach(() => {
  cleanup();
  document.body.innerHTML = "";
});

// A field that has the focus, and a layer over it that takes the focus when it opens.
function setup() {
  const field = document.createElement("textarea");
  const elsewhere = document.createElement("button");
  document.body.append(field, elsewhere);
  field.focus();
  const [open, setOpen] = createSignal(false);
  let layer: HTMLDivElement | undefined;
  render(() => (
    <Show when={open()}>
      <ReturnFocus layer={() => layer} />
      <div ref={layer}>
        <input ref={(input) => queueMicrotask(() => input.focus())} />
      </div>
    </Show>
  ));
  const openLayer = async () => {
    setOpen(true);
    await Promise.resolve();
    expect(document.activeElement?.tagName).toBe("INPUT");
  };
  return { field, elsewhere, openLayer, close: () => setOpen(false) };
}

describe("ReturnFocus", () => {
  it("gives the focus back when the layer closes with the focus inside it", async () => {
    const { field, openLayer, close } = setup();
    await openLayer();
    close();
    expect(document.activeElement).toBe(field);
  });

  it("leaves the focus where what the layer ran put it", async () => {
    const { elsewhere, openLayer, close } = setup();
    await openLayer();
    elsewhere.focus();
    close();
    expect(document.activeElement).toBe(elsewhere);
  });

  it("gives nothing back to an element drawn away meanwhile", async () => {
    const { field, openLayer, close } = setup();
    await openLayer();
    field.remove();
    close();
    expect(document.activeElement).toBe(document.body);
  });
});
