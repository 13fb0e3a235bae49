#!/usr/bin/env bash
# run_under_xvfb.sh TEST_BINARY SCREENSHOT: runs the window test on a virtual display with
# its own XDG folders; exit 77 (skipped) when xvfb-run is not installed.
set -euo pipefail
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "SKIPPED: xvfb-run not found (install the xvfb package to run the window test)"
  exit 77
fi
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export XDG_CACHE_HOME="$home/cache" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
export XDG_RUNTIME_DIR="$home/runtime" GSETTINGS_BACKEND=memory
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export TESSARY_TEST_SCREENSHOT="$2"
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$1"
