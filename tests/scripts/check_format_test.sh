#!/usr/bin/env bash
# scripts/check-format.sh in a throw-away repository: it fails and names a badly formatted file,
# and passes once the file is formatted.
set -euo pipefail
script=$(realpath "$1")
style=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cd "$work"
git init -q .
cp "$style" .clang-format
printf 'int  main( ){return 0;}\n' > bad.cpp
printf 'int Twice(int x) { return 2 * x; }\n' > good.h
printf 'not C++ {  }\n' > notes.txt
git add .clang-format bad.cpp good.h notes.txt

if out=$(bash "$script" "$work" 2>&1); then
  fail "an unformatted file passed: $out"
fi
grep -q 'bad.cpp' <<<"$out" || fail "the unformatted file is not named: $out"
grep -q 'good.h' <<<"$out" && fail "a formatted file is named: $out"
git diff --quiet || fail "the check changed a file"

clang-format-14 -i bad.cpp
out=$(bash "$script" "$work" 2>&1) || fail "a formatted tree failed: $out"
echo "ok: $out"
