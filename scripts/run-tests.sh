#!/usr/bin/env bash
# Runs the whole test suite of a build tree. Tests labelled "xvfb" need an X server: one is
# started here (Xvfb) when none is given by DISPLAY, and stopped at the end.
set -euo pipefail
build=${1:-build}
mkdir -p "$build/screenshots"
xvfb_pid=""
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null; then
  for n in $(seq 99 -1 90); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
      Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
      break
    fi
  done
fi
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
cd "$build"
# Benchmarks run last, one at a time, with their figures in the log.
status=0
ctest -LE bench --output-on-failure -j "$(nproc)" || status=$?
ctest -L bench -V --output-on-failure | grep -vE '^[0-9]+: (Test command|Working Directory|Environment variables|  [A-Z_]+=)' || status=$?
exit $status
