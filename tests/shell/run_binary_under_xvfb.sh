#!/usr/bin/env bash
# run_binary_under_xvfb.sh BINARY SCREENSHOT: starts the window program itself, from the path
# the README gives, on a virtual display with a fresh home and XDG folders, and waits until
# its window shows the interface: a window titled "Tessary" whose picture holds more than a
# plain background (the page's text and controls). Exit 77 (skipped) without xvfb-run.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run not found (install the xvfb package to run the window test)"
  exit 77
fi
binary=$1 screenshot=$2
if [ ! -x "$binary" ]; then
  echo "FAILED: no window program at $binary"
  exit 1
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home/home" XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config"
export XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/runtime" GSETTINGS_BACKEND=memory
mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export BINARY="$binary" SCREENSHOT="$screenshot"

# On the display: start the program, then look at the screen once a second (up to ten
# minutes, for a loaded machine) until the window has painted the interface.
exec xvfb-run -a -s "-screen 0 1600x1000x24" bash -c '
  "$BINARY" &
  pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" EXIT
  for _ in $(seq 600); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" && status=0 || status=$?
      echo "FAILED: the window program ended early (status $status)"
      exit 1
    fi
    if xwininfo -root -tree | grep -q "\"Tessary\"" &&
       import -window root "$SCREENSHOT" 2>/dev/null &&
       [ "$(identify -format %k "$SCREENSHOT")" -gt 64 ]; then
      echo "The window shows the interface ($(identify -format %k "$SCREENSHOT") colours)"
      exit 0
    fi
    sleep 1
  done
  echo "FAILED: the window never showed the interface"
  exit 1'
