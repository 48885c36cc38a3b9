#!/usr/bin/env bash
# Installs the program into a fresh prefix and builds its Debian package; both must carry the
# pictures and a desktop entry that starts the program where it finds them.
set -euo pipefail
build=$1
source "$(dirname "$0")/support/x11.sh"

work=$(mktemp -d)
trap 'rm -rf "$work" "$program_home"' EXIT

# Starts the program as the desktop entry says, with the entry's folder under root, and checks
# that the splash shows its picture rather than an empty box and a message.
start_from_entry() {
  local root=$1 entry=$2
  desktop-file-validate "$entry" || fail "$entry does not validate"
  local path exec
  path=$(sed -n 's/^Path=//p' "$entry")
  exec=$(sed -n 's/^Exec=//p' "$entry")
  [ -d "$root$path/pas1h" ] || fail "no pictures in $root$path"
  program=$root/$(dirname "$path" | xargs dirname)/bin/$exec
  cd "$root$path"
  start_program
  cd - >/dev/null
  sleep 0.8
  local splash windows
  splash=$(window)
  windows=$(xdotool search --onlyvisible --pid "$pid" | wc -l)
  [ "$windows" -eq 1 ] || fail "$windows windows: a picture went missing"
  # The red circle of the picture below the logo.
  [ "$(dark_share "$splash" 270 170 190 190)" -gt 3 ] || fail "the splash shows no picture"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "started from $entry"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
start_from_entry "" "$work/prefix/share/applications/hyakumasu.desktop"

# The archiver reads file names in the locale's charset; the pictures' names are UTF-8.
(cd "$build" && LC_ALL=C.UTF-8 cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/hyakumasu_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-mincho' || fail "the package misses its fonts"
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/hyakumasu" ] || fail "the package has no program"
[ -f "$work/root/usr/share/icons/hicolor/256x256/apps/hyakumasu.png" ] || fail "no icon"
start_from_entry "$work/root" "$work/root/usr/share/applications/hyakumasu.desktop"
echo "installed and packaged"
