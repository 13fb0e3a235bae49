// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@solidjs/testing-library";
import { createSignal } from "solid-js";
import { afterEach, describe, expect, it, vi } from "vitest";
import { OVERSCAN, RowWindow, type RowWindowHandle, windowBounds } from "./RowWindow";

const H = 28;
interface Item {
  index: number;
}
const items = (n: number): Item[] => Array.from({ length: n }, (_, index) => ({ index }));

afterEach(cleanup);

describe("windowBounds", () => {
  it.each([
    ["at the top", 1000, 0, 280, { first: 0, last: 10 + OVERSCAN }],
    ["part way down", 1000, 100 * H + 5, 280, { first: 100 - OVERSCAN, last: 111 + OVERSCAN }],
    ["at the end", 1000, 995 * H, 280, { first: 995 - OVERSCAN, last: 1000 }],
    ["a list shorter than the view", 3, 0, 280, { first: 0, last: 3 }],
    ["an empty list", 0, 0, 280, { first: 0, last: 0 }],
  ])("%s", (_, count, top, viewport, bounds) => {
    expect(windowBounds(count, top, viewport, H)).toEqual(bounds);
  });
});

describe("RowWindow", () => {
  function mount(kept?: () => Item | undefined) {
    const rows = items(1000);
    let handle!: RowWindowHandle;
    const view = render(() => (
      <RowWindow
        class="list"
        rows={rows}
        rowHeight={H}
        spaceBelow={2 * H}
        skip={(row) => row.index === 3}
        kept={kept?.()}
        apart={<i class="apart" />}
        handle={(h) => (handle = h)}
      >
        {(row) => <b data-index={row.index} />}
      </RowWindow>
    ));
    const scroller = view.container.querySelector<HTMLDivElement>(".list")!;
    const mounted = () =>
      [...scroller.querySelectorAll("b")].map((b) => Number(b.dataset.index)).sort((a, b) => a - b);
    const scrollTo = (top: number) => {
      scroller.scrollTop = top;
      fireEvent.scroll(scroller);
    };
    return { scroller, mounted, scrollTo, handle: () => handle };
  }

  it("mounts the rows in view and the margin, never a skipped one, and keeps the kept row", () => {
    const [kept, setKept] = createSignal<Item | undefined>({ index: 500 });
    const { scroller, mounted, scrollTo } = mount(kept);
    const inView = windowBounds(1000, 0, 900, H);
    const top = Array.from({ length: inView.last }, (_, i) => i).filter((i) => i !== 3);
    expect(mounted()).toEqual([...top, 500]);
    expect(scroller.querySelector(".apart")).toBeTruthy();
    expect((scroller.firstElementChild as HTMLElement).style.height).toBe(`${1002 * H}px`);

    scrollTo(495 * H);
    const { first, last } = windowBounds(1000, 495 * H, 900, H);
    expect(mounted()).toEqual(Array.from({ length: last - first }, (_, i) => first + i));

    setKept(undefined);
    scrollTo(0);
    expect(mounted()).toEqual(top);
  });

  it("reveals a row by scrolling just far enough, and not at all when it is in view", () => {
    const { scroller, scrollTo, handle } = mount();
    const calls = vi.fn();
    scroller.scrollTo = calls as unknown as HTMLElement["scrollTo"];
    scrollTo(100 * H);
    handle().reveal(110);
    expect(calls).not.toHaveBeenCalled();
    handle().reveal(50);
    expect(calls).toHaveBeenLastCalledWith({ top: 50 * H, behavior: "smooth" });
    handle().reveal(200);
    expect(calls).toHaveBeenLastCalledWith({ top: 201 * H - 900, behavior: "smooth" });
    handle().scrollToTop();
    expect(calls).toHaveBeenLastCalledWith({ top: 0 });
  });
});
