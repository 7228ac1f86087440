#!/usr/bin/env bash
# Runs every fuzz target briefly over its corpus (tests/fuzz/<target>/ when present). A finding
# (a crash, a sanitizer report, undefined behaviour, a leak, a GLib critical warning, a hang)
# is printed in full and its input kept under <build>/fuzz-artifacts/ for a reproducer; the other
# targets run on, and in the end the run fails when any target had a finding.
#
# Targets run side by side, half as many at once as there are cores (each is one process on
# one core), and their results are printed in the order of the list.
#
# FUZZ_SECONDS: time per target (20). FUZZ_TIMEOUT: seconds one input may take (25).
# FUZZ_CORPORA: the folder holding the corpora (tests/fuzz of this repository).
# FUZZ_JOBS: targets run at once (half the cores; at least one).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
timeout=${FUZZ_TIMEOUT:-25}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores / 2))}
[[ $jobs =~ ^[0-9]+$ ]] && [ "$jobs" -ge 1 ] || jobs=1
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

# Fuzzes one target into its log; its exit status is kept beside the log. Each target has a
# home of its own, so that targets running at once share no settings, caches or temporary items.
fuzz_one()
{
  local target=$1 exe=$2 work home log="$artifacts/$1.log"
  work=$(mktemp -d)
  home=$(mktemp -d)
  [ -d "$corpora/$target" ] && cp -r "$corpora/$target/." "$work/"
  # A fixed seed keeps the run repeatable. The target reads nothing of the list of targets.
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
    "$exe" -seed=1 -timeout="$timeout" -detect_leaks=1 -max_total_time="$seconds" -rss_limit_mb=4096 \
    -max_len=65536 -artifact_prefix="$artifacts/$target-" "$work" </dev/null >"$log" 2>&1
  echo $? >"$artifacts/$target.status"
  rm -rf "$work" "$home"
}

# Every target is found before any starts: a missing one stops the run with nothing running.
targets=()
declare -A exes
while read -r target; do
  [ -n "$target" ] || continue
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  [ -n "$exe" ] || { echo "fuzz target $target was not built"; exit 1; }
  targets+=("$target")
  exes[$target]=$exe
done <"$list"
for target in "${targets[@]}"; do
  rm -f "$artifacts/$target.status"
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  echo "fuzzing $target for ${seconds}s"
  fuzz_one "$target" "${exes[$target]}" </dev/null &
done
wait

findings=0
found_in=()
for target in "${targets[@]}"; do
  log="$artifacts/$target.log"
  if [ "$(cat "$artifacts/$target.status" 2>/dev/null)" = 0 ]; then
    echo "$target: $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
  else
    findings=$((findings + 1))
    found_in+=("$target")
    echo "FUZZ FINDING in $target (input kept in $artifacts/, log in $log):"
    grep -vE '^#[0-9]+' "$log" | tail -n 60
    kept=$(grep -oE "Test unit written to [^ ]+" "$log" | tail -n 1 | cut -d' ' -f5)
    [ -n "$kept" ] && echo "reproduce with: ${exes[$target]} $kept"
  fi
done
echo "fuzzing done: $findings target(s) with findings${found_in:+: ${found_in[*]}}"
[ "$findings" -eq 0 ]
