#!/usr/bin/env bash
# The fuzz step fails, names the target and keeps the input for every kind of finding (a crash,
# undefined behaviour, a GLib critical warning, a leak, a hang), runs the other targets all the
# same, passes when no target finds anything, and stops before starting any when a target was
# not built.
# Usage: run_fuzzers_test.sh SCRIPT CLANG++
set -uo pipefail
script=$1
cxx=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build="$work/build"
corpora="$work/corpora"
mkdir -p "$build" "$corpora"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# name|code of the entry point's body (data[0] is '!' in the seed input)|what the log must show
# The first target reads its standard input, which must not be the list of targets still to run.
targets=(
  "fuzz_clean_reads_stdin|char c; if (size) sink = read(0, &c, 1);|"
  "fuzz_crash|if (size && data[0] == '!') __builtin_trap();|deadly signal"
  "fuzz_overflow|int x = INT_MAX - 1; if (size) x += data[0]; sink = x;|runtime error: signed integer overflow"
  "fuzz_critical|if (size && data[0] == '!') g_string_append(nullptr, \"x\");|GLib-CRITICAL"
  "fuzz_leak|if (size && data[0] == '!') sink = (intptr_t) new char[64];|LeakSanitizer: detected memory leaks"
  "fuzz_hang|while (size && data[0] == '!') sink = sink + 1;|libFuzzer: timeout"
  "fuzz_clean|if (size) sink = data[0];|"
)
glib=$(pkg-config --cflags --libs glib-2.0)
: >"$build/fuzzers.txt"
for t in "${targets[@]}"; do
  IFS='|' read -r name body _ <<<"$t"
  cat >"$work/$name.cpp" <<EOF
#include <glib.h>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <unistd.h>
volatile intptr_t sink;
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { $body return 0; }
EOF
  # Built as the fuzz build does, but recovering from undefined behaviour: the script's own
  # settings must make it count.
  # shellcheck disable=SC2086
  "$cxx" -g -O1 -fsanitize=fuzzer,address,undefined "$work/$name.cpp" -o "$build/$name" $glib \
    || { echo "cannot build $name"; exit 1; }
  mkdir -p "$corpora/$name"
  printf '!' >"$corpora/$name/seed"
  echo "$name" >>"$build/fuzzers.txt"
done

export FUZZ_SECONDS=3 FUZZ_TIMEOUT=2 FUZZ_CORPORA="$corpora"
bash "$script" "$build" >"$work/out.txt" 2>&1
status=$?
cat "$work/out.txt"
[ "$status" -ne 0 ] || fail "the fuzz step passed despite the findings"
for t in "${targets[@]}"; do
  IFS='|' read -r name _ shows <<<"$t"
  if [[ $name == fuzz_clean* ]]; then
    grep -q "FUZZ FINDING in $name " "$work/out.txt" && fail "$name reported a finding"
    grep -qE '^Done [0-9]+ runs' "$build/fuzz-artifacts/$name.log" || fail "$name did not run to its end"
    continue
  fi
  grep -q "FUZZ FINDING in $name " "$work/out.txt" || fail "no finding printed for $name"
  grep -q "$shows" "$build/fuzz-artifacts/$name.log" || fail "$name's log does not show \"$shows\""
  ls "$build/fuzz-artifacts/$name-"* >/dev/null 2>&1 || fail "the input of $name's finding was not kept"
done
grep -q "fuzzing done: 5 target(s) with findings" "$work/out.txt" || fail "the summary does not count 5 findings"

# Only clean targets: the step passes.
echo fuzz_clean >"$build/fuzzers.txt"
bash "$script" "$build" >"$work/clean.txt" 2>&1 || { cat "$work/clean.txt"; fail "a clean run failed"; }

# A target that was not built: the step fails at once, and no target has run.
rm -rf "$build/fuzz-artifacts"
printf 'fuzz_clean\nfuzz_missing\n' >"$build/fuzzers.txt"
if bash "$script" "$build" >"$work/missing.txt" 2>&1; then
  fail "a run with a missing target passed"
fi
grep -q "fuzz target fuzz_missing was not built" "$work/missing.txt" || fail "the missing target is not named"
sleep 1 # (time for a target started in the background to have begun its log)
[ -e "$build/fuzz-artifacts/fuzz_clean.log" ] && fail "a target ran though another was missing"

# FUZZ_JOBS=0 is taken as one target at a time: the run ends and passes.
echo fuzz_clean >"$build/fuzzers.txt"
FUZZ_JOBS=0 FUZZ_SECONDS=1 timeout 60 bash "$script" "$build" >"$work/zero.txt" 2>&1 \
  || { cat "$work/zero.txt"; fail "a run with FUZZ_JOBS=0 did not pass"; }

[ "$failures" -eq 0 ] && echo "all fuzz step checks passed"
[ "$failures" -eq 0 ]
