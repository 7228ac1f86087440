#!/usr/bin/env bash
# `make install`'s layout, staged in a temporary DESTDIR: the program, its resource and help
# files, the desktop entry (checked by desktop-file-validate when it is there), the MIME type
# and the icons; the staged MIME database types a note file the program wrote by its contents.
set -euo pipefail
build=$(cd "$1" && pwd)
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR="$stage" cmake --install "$build" --prefix /usr/local >/dev/null
root="$stage/usr/local"
for f in bin/quillbox share/quillbox/Quillbox.rsrc share/quillbox/Help.quillbox \
  share/applications/org.quillbox.Quillbox.desktop share/mime/packages/org.quillbox.Quillbox.xml \
  share/icons/hicolor/scalable/apps/org.quillbox.Quillbox.svg \
  share/icons/hicolor/scalable/mimetypes/application-x-quillbox-notes.svg; do
  [ -f "$root/$f" ] || fail "$f is not installed"
done
[ -x "$root/bin/quillbox" ] || fail "the program is not executable"
desktop="$root/share/applications/org.quillbox.Quillbox.desktop"
grep -qx 'Exec=quillbox %F' "$desktop" || fail "the desktop entry does not start quillbox %F"
grep -qx 'MimeType=application/x-quillbox-notes;' "$desktop" || fail "the desktop entry names no note files"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$desktop" || fail "desktop-file-validate refused the entry"
fi

if command -v update-mime-database >/dev/null && command -v gio >/dev/null; then
  update-mime-database "$root/share/mime" 2>/dev/null
  mkdir "$stage/home"
  cp "$build/share/quillbox/Sample.quillbox" "$stage/written-by-the-program"
  printf x >"$stage/by-name.quillbox"
  printf 'plain words\n' >"$stage/plain"
  typeof() {
    XDG_DATA_DIRS="$root/share" XDG_DATA_HOME="$stage/home" GIO_USE_VFS=local \
      gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
  }
  [ "$(typeof "$stage/written-by-the-program")" = application/x-quillbox-notes ] || fail "contents not typed"
  [ "$(typeof "$stage/by-name.quillbox")" = application/x-quillbox-notes ] || fail "extension not typed"
  [ "$(typeof "$stage/plain")" != application/x-quillbox-notes ] || fail "a plain file typed as notes"
fi
echo "install layout: ok"
