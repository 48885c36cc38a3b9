# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the X11 scripts: run the program on a virtual display and look at its windows.
# The caller sets $program and $0's arguments; sourcing re-executes the script under Xvfb.
# -noreset: without it the server resets when its last client leaves, and a client that
# connects just then (openbox after the program is closed) is refused.
if [ -z "${X11_INNER:-}" ]; then
  X11_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96 -noreset" bash "$0" "$@"
fi

pid=""
fail() { echo "FAIL: $*"; kill "$pid" 2>/dev/null || true; exit 1; }

# The program keeps names and drills in the user's folders: it gets a home of its own, removed
# at the end (scripts with an EXIT trap of their own remove it there too). A script that sets
# its own after sourcing this one has its own.
program_home=$(mktemp -d)
trap 'rm -rf "$program_home"' EXIT
export HOME=$program_home XDG_CONFIG_HOME=$program_home/.config \
  XDG_DATA_HOME=$program_home/.local/share

start_program() {
  QT_QPA_PLATFORM=xcb "$program" &
  pid=$!
}

# The newest visible window of the program, once it is there.
window() {
  local id
  for _ in $(seq 50); do
    id=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1 || true)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
}

# Waits past the splash: until the program's newest window is another than the first it showed
# (a slow start, as under the sanitizers, can take longer than the splash's two seconds).
until_menu() {
  local first now
  first=$(window)
  for _ in $(seq 100); do
    now=$(window)
    [ -n "$now" ] && [ "$now" != "$first" ] && { sleep 0.3; return; }
    sleep 0.1
  done
}

# Colour of one pixel of a window, as r,g,b.
pixel() {
  /usr/bin/import -window "$1" -crop "1x1+$2+$3" -depth 8 txt:- |
    grep -o 'srgb([0-9,]*)' | head -n 1 | tr -d 'srgb()'
}

# Share of dark pixels in a rectangle of a window, in per cent.
dark_share() {
  /usr/bin/import -window "$1" -crop "$4x$5+$2+$3" png:- |
    /usr/bin/convert - -colorspace gray -threshold 50% -format '%[fx:round(100*(1-mean))]' info:
}

click() { xdotool mousemove --window "$1" "$2" "$3" click 1; sleep 0.3; }

wait_for_exit() {
  for _ in $(seq 50); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}
