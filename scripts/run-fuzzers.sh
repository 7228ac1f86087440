#!/usr/bin/env bash
# Runs every fuzz target briefly over its seed corpus (tests/fuzz/<target>/ when present).
set -euo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "no fuzz targets"; exit 0; }
while read -r target; do
  [ -n "$target" ] || continue
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  corpus="tests/fuzz/$target"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  echo "fuzzing $target for ${seconds}s"
  # A fixed seed keeps the run repeatable; findings go to the build tree, not the source tree.
  mkdir -p "$build/fuzz-artifacts"
  "$exe" -seed=1 -timeout=25 -max_total_time="$seconds" -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" "$work" 2>&1 | tail -n 3
  rm -rf "$work"
done < "$list"
