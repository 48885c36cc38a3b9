#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A picture missing at the splash: its message must still stand above the main menu that opens
# after it, and above the unit selection after that, on a bare display and under a window
# manager (openbox). With HYAKUMASU_SHOTS set to a folder, the screen is saved there as a PNG
# for each case.
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/x11.sh"
source "$(dirname "$0")/../support/openbox.sh"

work=$(mktemp -d)
wm=""
cleanup() {
  kill "$pid" 2>/dev/null || true
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  rm -rf "$work" "$program_home"
}
trap cleanup EXIT
# The picture under the splash's logo is missing; the logo, which the menu shows too, is there.
cp -r pas1h "$work/pas1h"
rm "$work/pas1h/正解1.gif"
mkdir -p "$work/home"

# The visible windows of the program, as "id width height x y" on the screen (xdotool's
# positions are off by the frame under a window manager; xwininfo's absolute ones are not).
windows() {
  local id
  for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    xwininfo -id "$id" | awk -v id="$id" '
      /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
      /Width:/ {w = $NF} /Height:/ {h = $NF} END {print id, w, h, x, y}'
  done
}

# The plain face of a message box under the X11 platform without a desktop theme.
face=239,239,239

# next_window OLD: waits until the program shows one big window other than OLD, OLD gone, and
# the message; leaves them in $big ("id x y") and $notice ("id width height x y").
next_window() {
  local old=$1 id w h x y stale
  for _ in $(seq 150); do
    big="" notice="" stale=""
    while read -r id w h x y; do
      if [ "$w" -ne 792 ]; then notice="$id $w $h $x $y"
      elif [ "$id" = "$old" ]; then stale=1
      else big="$id $x $y"; fi
    done < <(windows)
    [ -n "$big" ] && [ -n "$notice" ] && [ -z "$stale" ] && return 0
    sleep 0.1
  done
  return 1
}

# message_above MANAGER WHAT: the message is on the screen over the big window. A window
# manager raises a new window once it has mapped it, so the message has two seconds to come
# back above it.
message_above() {
  local manager=$1 what=$2 bx by nw nh nx ny
  read -r _ bx by <<<"$big"
  read -r _ nw nh nx ny <<<"$notice"
  # The message's lower left corner, inside the big window.
  local px=$((nx + 4)) py=$((ny + nh - 4))
  [ "$px" -gt "$bx" ] && [ "$py" -gt "$by" ] && [ "$px" -lt $((bx + 792)) ] ||
    fail "$manager: the message is not over the $what, nothing to check"
  local shot=$work/screen.png got=""
  for _ in $(seq 20); do
    /usr/bin/import -window root "$shot"
    got=$(/usr/bin/convert "$shot" -crop "1x1+$px+$py" -depth 8 txt:- |
      grep -o 'srgb([0-9,]*)' | tr -d 'srgb()')
    [ "$got" = "$face" ] && break
    sleep 0.1
  done
  [ -n "${HYAKUMASU_SHOTS:-}" ] && cp "$shot" "$HYAKUMASU_SHOTS/notice-$manager-${what// /-}.png"
  [ "$got" = "$face" ] || fail "$manager: the $what covers the message (pixel $got)"
  # The message's text is on the screen: dark pixels in its middle.
  [ "$(/usr/bin/convert "$shot" -crop "$((nw / 2))x$((nh / 3))+$((nx + nw / 4))+$((ny + nh / 4))" \
    -colorspace gray -threshold 50% -format '%[fx:round(100*(1-mean))]' info:)" -gt 0 ] ||
    fail "$manager: no text where the message stands"
  echo "$manager: the message stands above the $what"
}

for manager in none openbox; do
  if [ "$manager" = openbox ]; then
    start_openbox "$work/home" || fail "openbox did not start"
  fi
  (cd "$work" && QT_QPA_PLATFORM=xcb HOME=$work/home "$program") &
  pid=$!
  next_window "" || fail "$manager: no splash with the message"
  read -r splash _ <<<"$big"
  # The splash's two seconds, then the menu in its place.
  next_window "$splash" || fail "$manager: no main menu after the splash"
  message_above "$manager" "main menu"
  # "パソコン学習　小", left of where the message stands: the unit selection opens next.
  read -r menu mx my <<<"$big"
  xdotool mousemove $((mx + 100)) $((my + 264)) click 1
  next_window "$menu" || fail "$manager: no unit selection after the menu"
  message_above "$manager" "unit selection"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  pid=""
done
