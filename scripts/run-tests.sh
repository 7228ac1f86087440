#!/usr/bin/env bash
# Runs the whole test suite of a build tree. Tests labelled "xvfb" need an X server: one is
# started here (Xvfb) when none is given by DISPLAY, and stopped at the end.
set -euo pipefail
build=${1:-build}
mkdir -p "$build/screenshots"
xvfb_pid=""
xvfb_dir=""
cleanup()
{
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$xvfb_dir" ] && rm -rf "$xvfb_dir"
  return 0
}
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  # Xvfb chooses a free display itself and writes its number once it accepts clients, so runs
  # started at the same time never race for one.
  xvfb_dir=$(mktemp -d)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$xvfb_dir/display" >"$xvfb_dir/log" 2>&1 &
  xvfb_pid=$!
  while [ ! -s "$xvfb_dir/display" ] && kill -0 "$xvfb_pid" 2>/dev/null; do sleep 0.1; done
  if [ -s "$xvfb_dir/display" ]; then
    export DISPLAY=":$(tr -d '[:space:]' <"$xvfb_dir/display")"
  else
    echo "Xvfb did not start:" >&2
    cat "$xvfb_dir/log" >&2
    exit 1
  fi
fi
cd "$build"
# Benchmarks run last, one at a time, with their figures in the log.
status=0
ctest -LE bench --output-on-failure -j "$(nproc)" || status=$?
ctest -L bench -V --output-on-failure | grep -vE '^[0-9]+: (Test command|Working Directory|Environment variables|  [A-Z_]+=)' || status=$?
exit $status
