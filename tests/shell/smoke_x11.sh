#!/usr/bin/env bash
# Starts the real program on a virtual X display: the splash must show, then the main menu, and
# "おわり" must end the program.
set -euo pipefail
program=$1

if [ -z "${SMOKE_INNER:-}" ]; then
  SMOKE_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$program"
fi

fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }

# The one visible window of the program, once it is there.
window() {
  local id
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}

# Colour of one pixel of the window, as r,g,b.
pixel() {
  /usr/bin/import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- |
    grep -o 'srgb([0-9,]*)' | head -n 1 | tr -d 'srgb()'
}

QT_QPA_PLATFORM=xcb "$program" &
pid=$!

# Left of the logo: the window's own colour on the splash, the first menu button on the menu.
splash=$(window) || true
[ -n "$splash" ] || fail "no window appeared"
got=$(pixel "$splash" 80 200)
[ "$got" = "192,208,200" ] || fail "splash expected, pixel $got"
echo "splash shown"

sleep 2.5
menu=$(window) || true
got=$(pixel "$menu" 80 200)
[ "$got" = "224,255,224" ] || fail "main menu expected, pixel $got"
echo "main menu shown"

# "おわり" sits at 664, 504 px, 113 × 41.
xdotool mousemove --window "$menu" 720 524 click 1
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "the program still runs after おわり"
wait "$pid" || fail "the program ended with status $?"
echo "ended by おわり"
