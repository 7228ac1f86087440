#!/usr/bin/env bash
# Runs every fuzz target briefly over its seed corpus (tests/fuzz/<target>/ when present).
# A short run is a smoke test, not a verdict: a finding is printed in full and its input kept
# under <build>/fuzz-artifacts/ for a reproducer, and the run goes on with the next target.
set -uo pipefail
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "no fuzz targets"; exit 0; }
mkdir -p "$build/fuzz-artifacts"
findings=0
while read -r target; do
  [ -n "$target" ] || continue
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "fuzz target $target was not built"; exit 1; }
  corpus="tests/fuzz/$target"
  work=$(mktemp -d)
  [ -d "$corpus" ] && cp -r "$corpus/." "$work/"
  log="$build/fuzz-artifacts/$target.log"
  echo "fuzzing $target for ${seconds}s"
  # A fixed seed keeps the run repeatable; one input may take at most 25 s. Leak checks are off
  # as in the sanitizer test run: the font libraries keep their caches until exit.
  if ASAN_OPTIONS=detect_leaks=0 "$exe" -seed=1 -timeout=25 -detect_leaks=0 -max_total_time="$seconds" -rss_limit_mb=4096 -max_len=65536 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" "$work" > "$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  else
    findings=$((findings + 1))
    echo "FUZZ FINDING in $target (input kept in $build/fuzz-artifacts/):"
    grep -vE '^#[0-9]+' "$log" | tail -n 60
  fi
  rm -rf "$work"
done < "$list"
echo "fuzzing done: $findings target(s) with findings"
