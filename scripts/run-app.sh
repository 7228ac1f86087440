#!/usr/bin/env bash
# Starts the application from the build tree.
set -euo pipefail
build=${1:-build}
export QUILLBOX_SHARE_DIR="$PWD/$build/share/quillbox"
exec "$build/app/quillbox" "${@:2}"
