#!/usr/bin/env bash
# Starts the application from the build tree, on the files given or else on the sample note file.
set -euo pipefail
build=${1:-build}
export QUILLBOX_SHARE_DIR="$PWD/$build/share/quillbox"
if [ $# -le 1 ]; then
  exec "$build/app/quillbox" "$QUILLBOX_SHARE_DIR/Sample.quillbox"
fi
exec "$build/app/quillbox" "${@:2}"
