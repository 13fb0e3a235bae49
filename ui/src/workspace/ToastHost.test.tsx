// @vitest-environment jsdom
import { cleanup, fireEvent, screen } from "@solidjs/testing-library";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { createTestApp, renderWithApp } from "../testing/testApp";
import { ToastHost } from "./ToastHost";
import { MAX_TOASTS } from "./toasts";

const app = createTestApp();
const { eventBus, toastStore } = app;

const messages = () =>
  Array.from(document.querySelectorAll(".ws-toast-message")).map((el) => el.textContent);

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  await vi.runAllTimersAsync();
  cleanup();
  vi.useRealTimers();
});

describe("ToastHost", () => {
  it("shows each notification for 4000 ms after it was raised, oldest first", async () => {
    renderWithApp(app, () => <ToastHost />);
    eventBus.emitSync("plugin:notification", { message: "one", type: "info" });
    await vi.advanceTimersByTimeAsync(1000);
    eventBus.emitSync("plugin:notification", { message: "two", type: "success" });
    await vi.advanceTimersByTimeAsync(1000);
    eventBus.emitSync("plugin:notification", { message: "three", type: "error" });
    expect(messages()).toEqual(["one", "two", "three"]);
    await vi.advanceTimersByTimeAsync(1999);
    expect(messages()).toEqual(["one", "two", "three"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(messages()).toEqual(["two", "three"]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(messages()).toEqual([]);
  });

  it("numbers toasts, defaults the type and shows markup as text", () => {
    renderWithApp(app, () => <ToastHost />);
    const id = toastStore.raise("<b>bold</b>", "shout" as never);
    expect(id).toMatch(/^notification-\d+$/);
    expect(document.querySelector(".ws-toast-info")).toBeTruthy();
    expect(document.querySelector(".ws-toast b")).toBeNull();
    expect(messages()).toEqual(["<b>bold</b>"]);
  });

  it("fades a closed toast out and removes it 200 ms later", async () => {
    renderWithApp(app, () => <ToastHost />);
    toastStore.raise("bye", "warning", 0);
    fireEvent.click(screen.getByLabelText("Close"));
    expect(document.querySelector(".ws-toast.leaving")).toBeTruthy();
    await vi.advanceTimersByTimeAsync(199);
    expect(messages()).toEqual(["bye"]);
    await vi.advanceTimersByTimeAsync(1);
    expect(messages()).toEqual([]);
  });

  it("keeps only the newest toasts of a burst", () => {
    renderWithApp(app, () => <ToastHost />);
    for (let i = 0; i < MAX_TOASTS + 3; i++) toastStore.raise(`m${i}`);
    expect(messages()).toHaveLength(MAX_TOASTS);
    expect(messages()[0]).toBe("m3");
  });
});
