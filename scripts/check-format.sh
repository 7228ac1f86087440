#!/usr/bin/env bash
# Checks that the tracked C and C++ files of a repository follow its .clang-format, with the
# pinned clang-format (scripts/packages.txt). Prints each file that is not formatted and fails
# when there is one; changes nothing.
#
#   scripts/check-format.sh [REPO]      REPO: a git checkout (default: this script's repository)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=${1:-$(cd "$here/.." && pwd)}
tool=${CLANG_FORMAT:-clang-format-14}
if ! command -v "$tool" >/dev/null; then
  echo "check-format: $tool is not installed (make deps installs it)" >&2
  exit 2
fi
cd "$repo"
mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
# One run over every file; each unformatted file is reported as "FILE:LINE:COL: error: ...".
[ ${#files[@]} -gt 0 ] || { echo "check-format: no C or C++ files"; exit 0; }
report=$("$tool" --style=file --dry-run -Werror --ferror-limit=1 "${files[@]}" 2>&1 >/dev/null || true)
mapfile -t bad < <(sed -n -E 's/^(.+):[0-9]+:[0-9]+: error: .*/\1/p' <<<"$report" | sort -u)
if [ ${#bad[@]} -eq 0 ] && grep -q . <<<"$report"; then
  echo "check-format: $tool failed:" >&2
  echo "$report" >&2
  exit 2
fi
if [ ${#bad[@]} -gt 0 ]; then
  echo "check-format: ${#bad[@]} of ${#files[@]} files are not formatted (clang-format-14 -i FILE formats one):" >&2
  printf '  %s\n' "${bad[@]}" >&2
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
