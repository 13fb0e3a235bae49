#!/usr/bin/python3
"""The window's cold start to its painted interface, against a bare GTK window whose WebKitGTK
view shows a small static page, on one virtual display, alternated.

Usage: bench/ui/window_start.py [--window=PATH] [--old=PATH] [--bare=PATH] [--runs=N]
                                [--json=FILE]

  --window=PATH   the window program (default: build-release, else build, in the repository)
  --old=PATH      also an earlier build's window program, run in the same rounds
  --bare=PATH     the bare window (bench/shell's bare_window, built beside the window)
  --runs=N        rounds (default 7); each round starts every program once, in a rotating order

Each start has a fresh profile: new HOME and XDG folders, no vault. A program started with
TESSARY_STARTUP_TRACE set writes its milestones ("[startup] NAME MS", the monotonic clock)
and, once the page shows text and has drawn a frame, "painted" and the page's own timings.
The figure is spawn to the page's first contentful paint (the interface draws its first
screen in its first script, so that paint shows it); the table gives the median of the
rounds, the ratio against the bare window's median, and where the time went (the milestones,
and the page's timings from its navigation's start).
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
TIMEOUT_S = 300
MILESTONES = ["main", "gtk-ready", "backend-ready", "window-shown", "load-started",
              "load-committed", "load-finished", "first-contentful-paint", "painted"]
# The figure: the page's first paint with content, which comes after the interface's first
# screen is drawn (the page draws it in its first script).
FIGURE = "first-contentful-paint"


def built(name, subpath):
    for build in ("build-release", "build"):
        path = os.path.join(REPO, build, subpath)
        if os.access(path, os.X_OK):
            return path
    sys.exit(f"no {name} found in build-release or build: build it, or pass its path")


def start_display():
    """An Xvfb of its own; answers (process, DISPLAY)."""
    if shutil.which("Xvfb") is None:
        sys.exit("Xvfb is not installed (the xvfb package)")
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24",
                             "-nolisten", "tcp"], pass_fds=(write,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as answer:
        number = answer.readline().strip()
    if not number:
        sys.exit("Xvfb did not start")
    return xvfb, f":{number}"


def one_start(program, display):
    """Starts `program` with a fresh profile; answers the milestones (ms from the spawn) and the
    page's timings."""
    home = tempfile.mkdtemp(prefix="tessary-start-")
    env = dict(os.environ, DISPLAY=display, HOME=os.path.join(home, "home"),
               XDG_CACHE_HOME=os.path.join(home, "cache"),
               XDG_CONFIG_HOME=os.path.join(home, "config"),
               XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               GSETTINGS_BACKEND="memory", TESSARY_STARTUP_TRACE="1")
    for folder in ("home", "runtime"):
        os.makedirs(os.path.join(home, folder), mode=0o700)
    milestones, page = {}, None
    spawned = time.monotonic() * 1000
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE, text=True, start_new_session=True)
    deadline = time.monotonic() + TIMEOUT_S
    try:
        for line in process.stderr:
            if time.monotonic() > deadline:
                break
            if not line.startswith("[startup] "):
                continue
            name, _, value = line[len("[startup] "):].strip().partition(" ")
            if name == "page":
                page = json.loads(value)
                break
            if name == "error":
                sys.exit(f"{program}: the page's probe failed: {value}")
            milestones[name] = float(value) - spawned
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        shutil.rmtree(home, ignore_errors=True)
    if "painted" not in milestones or page is None:
        sys.exit(f"{program} never painted its page (status {process.returncode})")
    # The page's clock is carried over at the moment it answered.
    for paint in page.get("paints", []):
        if paint["name"] == FIGURE:
            milestones[FIGURE] = milestones["painted"] - (page["painted"] - paint["at"])
    if FIGURE not in milestones:
        sys.exit(f"{program}: the page reported no {FIGURE}")
    return milestones, page


def page_phases(page):
    """The page's timings from its navigation's start: the document, each script and style
    sheet, the marks and the first paints."""
    phases = {}
    navigation = page.get("navigation") or {}
    for key in ("responseEnd", "domInteractive", "domContentLoadedEventEnd", "loadEventEnd"):
        if key in navigation:
            phases[f"page: document {key}"] = navigation[key]
    for resource in page.get("resources", []):
        name = resource["name"].rsplit("/", 1)[-1]
        phases[f"page: {name} loaded ({resource['size'] / 1024:.0f} KiB)"] = resource["end"]
    for mark in page.get("marks", []):
        phases[f"page: mark {mark['name']}"] = mark["at"]
    for paint in page.get("paints", []):
        phases[f"page: {paint['name']}"] = paint["at"]
    phases["page: painted"] = page["painted"]
    return phases


def median_of(runs, key):
    values = [run[key] for run in runs if key in run]
    return statistics.median(values) if values else None


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--window")
    parser.add_argument("--old")
    parser.add_argument("--bare")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--json")
    args = parser.parse_args()
    programs = {"bare": args.bare or built("bare_window", "bench/shell/bare_window")}
    if args.old:
        programs["before"] = args.old
    programs["ours"] = args.window or built("the window program", "tessary")

    xvfb, display = start_display()
    runs = {name: [] for name in programs}
    pages = {name: [] for name in programs}
    try:
        names = list(programs)
        for round_ in range(args.runs):
            order = names[round_ % len(names):] + names[:round_ % len(names)]
            for name in order:
                milestones, page = one_start(programs[name], display)
                runs[name].append(milestones)
                pages[name].append(page_phases(page) if page else {})
                print(f"round {round_ + 1} {name}: {FIGURE} {milestones[FIGURE]:.0f} ms",
                      file=sys.stderr)
    finally:
        xvfb.terminate()
        xvfb.wait()

    bare = median_of(runs["bare"], FIGURE)
    rows = []
    print(f"\nwindow's cold start to its painted interface, median of {args.runs} rounds")
    print(f"{'figure':<34}" + "".join(f"{name:>12}" for name in programs))
    for milestone in MILESTONES:
        values = [median_of(runs[name], milestone) for name in programs]
        if all(v is None for v in values):
            continue
        print(f"{'spawn to ' + milestone:<34}" +
              "".join(f"{v:>9.0f} ms" if v is not None else f"{'':>12}" for v in values))
    for name in programs:
        painted = median_of(runs[name], FIGURE)
        spread = sorted(run[FIGURE] for run in runs[name])
        rows.append({"figure": f"window start to painted interface ({name})", "ours": painted,
                     "peer": bare, "unit": "ms", "runs": spread})
        if name != "bare":
            print(f"{name}: {painted:.0f} ms against the bare web view's {bare:.0f} ms: "
                  f"{painted / bare:.2f}x (runs {', '.join(f'{v:.0f}' for v in spread)})")
    print("\nthe page's timings, ms from its navigation's start (median)")
    for name in programs:
        keys = sorted({k for phases in pages[name] for k in phases},
                      key=lambda k: median_of(pages[name], k))
        print(f"{name}:")
        for k in keys:
            print(f"  {k:<60}{median_of(pages[name], k):>9.0f} ms")
    if args.json:
        with open(args.json, "w") as out:
            json.dump(rows, out, indent=1)


if __name__ == "__main__":
    main()
