#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the program into a fresh prefix and builds its Debian package; both must carry the
# pictures and a desktop entry that starts the program where it finds them. The package must
# pass lintian without an error or a warning, and its AppStream metadata must validate.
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
  # Opened 300 ms after the event loop starts (later under the sanitizers), from the
  # program's own library folder.
  for _ in $(seq 50); do
    grep -q '/hyakumasu_sound\.so$' "/proc/$pid/maps" && break
    sleep 0.1
  done
  grep -q '/hyakumasu_sound\.so$' "/proc/$pid/maps" || fail "the sound module was not opened"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  echo "started from $entry"
}

id=invalid.hyakumasu.hyakumasu

# The metadata names the entry it goes with, and the icons are there in each usual size.
check_metadata() {
  local share=$1
  local metainfo=$share/metainfo/$id.metainfo.xml
  appstreamcli validate --no-net "$metainfo" || fail "$metainfo does not validate"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the metadata names another desktop entry"
  local size got
  for size in 16 22 24 32 48 64 128 256; do
    got=$(identify -format '%wx%h' "$share/icons/hicolor/${size}x$size/apps/hyakumasu.png") ||
      fail "no $size px icon"
    [ "$got" = "${size}x$size" ] || fail "the $size px icon is $got"
  done
  grep -q '<svg' "$share/icons/hicolor/scalable/apps/hyakumasu.svg" || fail "no scalable icon"
}

cmake --install "$build" --prefix "$work/prefix" >/dev/null
check_metadata "$work/prefix/share"
start_from_entry "" "$work/prefix/share/applications/$id.desktop"

# The archiver reads file names in the locale's charset; the pictures' names are UTF-8.
(cd "$build" && LC_ALL=C.UTF-8 cpack -G DEB -B "$work/deb" >/dev/null)
deb=$(ls "$work"/deb/hyakumasu_*.deb)
dpkg-deb -f "$deb" Depends | grep -q 'fonts-ipafont-mincho' || fail "the package misses its fonts"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6multimedia6' || fail "the package misses Qt Multimedia"
dpkg-deb -x "$deb" "$work/root"
[ -x "$work/root/usr/bin/hyakumasu" ] || fail "the package has no program"
check_metadata "$work/root/usr/share"
start_from_entry "$work/root" "$work/root/usr/share/applications/$id.desktop"

# Informational tags (I:) are allowed; an override would need its reason written beside it.
report=$(lintian --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root privileges') || true
echo "$report"
if grep -q '^[EW]:' <<<"$report"; then fail "lintian reports errors or warnings"; fi
echo "installed and packaged"
