#!/usr/bin/env bash
# Runs every fuzz target briefly over its corpus (tests/fuzz/<target>/ when present). A finding
# (a crash, a sanitizer report, undefined behaviour, a leak, a GLib critical warning, a hang)
# is printed in full and its input kept under <build>/fuzz-artifacts/ for a reproducer; the run
# goes on with the next target and in the end fails when any target had a finding.
#
# FUZZ_SECONDS: time per target (20). FUZZ_TIMEOUT: seconds one input may take (25).
# FUZZ_CORPORA: the folder holding the corpora (tests/fuzz of this repository).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
timeout=${FUZZ_TIMEOUT:-25}
corpora=${FUZZ_CORPORA:-$here/../tests/fuzz}
suppressions="$here/../tests/support/lsan.supp"
list="$build/fuzzers.txt"
[ -f "$list" ] || { echo "no fuzz targets"; exit 0; }
mkdir -p "$build/fuzz-artifacts"
artifacts=$(cd "$build/fuzz-artifacts" && pwd)

# Undefined behaviour aborts like any other fault. A GLib critical warning does too: GLib stops
# with SIGTRAP, which the sanitizer must catch so that the input is kept. Leaks are reported but
# for the outside libraries' own caches named in the suppression file; allocations are traced
# through the libraries built without frame pointers, so that a suppression matches only what
# those libraries allocate for themselves.
export ASAN_OPTIONS="detect_leaks=1:handle_sigtrap=1:fast_unwind_on_malloc=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"
export G_DEBUG=fatal-criticals
export QUILLBOX_BACKEND=headless

findings=0
found_in=()
while read -r target; do
  [ -n "$target" ] || continue
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "fuzz target $target was not built"; exit 1; }
  work=$(mktemp -d)
  [ -d "$corpora/$target" ] && cp -r "$corpora/$target/." "$work/"
  log="$artifacts/$target.log"
  echo "fuzzing $target for ${seconds}s"
  # A fixed seed keeps the run repeatable. The target reads nothing of the list of targets.
  if "$exe" -seed=1 -timeout="$timeout" -detect_leaks=1 -max_total_time="$seconds" -rss_limit_mb=4096 \
      -max_len=65536 -artifact_prefix="$artifacts/$target-" "$work" </dev/null >"$log" 2>&1; then
    grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log"
  else
    findings=$((findings + 1))
    found_in+=("$target")
    echo "FUZZ FINDING in $target (input kept in $artifacts/, log in $log):"
    grep -vE '^#[0-9]+' "$log" | tail -n 60
    kept=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -n 1 | cut -d' ' -f5)
    [ -n "$kept" ] && echo "reproduce with: $exe $kept"
  fi
  rm -rf "$work"
done <"$list"
echo "fuzzing done: $findings target(s) with findings${found_in:+: ${found_in[*]}}"
[ "$findings" -eq 0 ]
