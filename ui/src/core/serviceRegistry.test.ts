import { afterEach, describe, expect, it, vi } from "vitest";
import { ServiceRegistry } from "./serviceRegistry";

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe("waitFor", () => {
  it("resolves with a service registered later under a version the bare get does not find", async () => {
    const registry = new ServiceRegistry();
    const waiting = registry.waitFor("search");
    const service = { query: () => [] };
    registry.register("search", "core-search", service, "2");
    await expect(waiting).resolves.toBe(service);
    expect(registry.get("search")).toBeUndefined();
    expect(registry.get("search", "2")).toBe(service);
  });

  it("resolves at once when present, and times out with its text otherwise", async () => {
    vi.useFakeTimers();
    const registry = new ServiceRegistry();
    registry.register("graph", "p", 1);
    await expect(registry.waitFor("graph")).resolves.toBe(1);

    const late = registry.waitFor("breadcrumb");
    const assertion = expect(late).rejects.toThrow(
      'Service "breadcrumb" not available after 5000ms',
    );
    vi.advanceTimersByTime(4999);
    registry.register("other", "p", 2);
    vi.advanceTimersByTime(1);
    await assertion;
  });

  it("waits without limit for a time-out of 0", async () => {
    vi.useFakeTimers();
    const registry = new ServiceRegistry();
    const waiting = registry.waitFor("x", 0);
    vi.advanceTimersByTime(60_000);
    registry.register("x", "p", "ok");
    await expect(waiting).resolves.toBe("ok");
  });
});

describe("registrations", () => {
  it("a second registration of the same name and version replaces the first and warns once", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    const registry = new ServiceRegistry();
    const first = registry.register("s", "a", 1, "1.0");
    registry.register("s", "b", 2, "1.0");
    expect(registry.get("s", "1.0")).toBe(2);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0][0]).toBe('Service "s" (v1.0) is already registered. Overwriting.');
    // The replaced registration's remover leaves the newer one in place.
    expect(first()).toBe(false);
    expect(registry.has("s", "1.0")).toBe(true);
  });

  it("finds by pattern, lists by plugin and removes a plugin's services", () => {
    const registry = new ServiceRegistry();
    registry.register("core.search", "a", 1);
    registry.register("core.graph", "a", 2, "1");
    registry.register("extra", "b", 3);
    expect(registry.find("^core\\.").map((r) => r.name)).toEqual(["core.search", "core.graph"]);
    expect(registry.find(/x/g).map((r) => r.name)).toEqual(["extra"]);
    expect(registry.getByPlugin("b").map((r) => r.service)).toEqual([3]);
    expect(registry.unregisterAllByPlugin("a")).toBe(2);
    expect(registry.getAll().map((r) => r.name)).toEqual(["extra"]);
  });

  it("onAvailable hears every later registration until removed", () => {
    const registry = new ServiceRegistry();
    const seen: unknown[] = [];
    const stop = registry.onAvailable("s", (s) => void seen.push(s));
    registry.register("s", "p", 1);
    registry.register("s", "p", 2, "2");
    stop();
    registry.register("s", "p", 3, "3");
    expect(seen).toEqual([1, 2]);
  });
});
