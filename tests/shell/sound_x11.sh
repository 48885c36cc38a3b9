#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program with an audio server of the test's own: an answer opens a stream; "おと"
# turns sound off, and a restart keeps it off; the machine-wide setting turns it off for good.
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/x11.sh"
source "$(dirname "$0")/../support/pulse.sh"
export XDG_RUNTIME_DIR=$pulse_dir HOME=$pulse_dir/home XDG_CONFIG_HOME=$pulse_dir/home/.config
export XDG_CONFIG_DIRS=$pulse_dir/system
mkdir -p "$HOME" "$XDG_CONFIG_DIRS"
start_pulse
pactl subscribe >"$pulse_dir/events" &
watcher=$!
trap 'kill "$watcher" 2>/dev/null || true; stop_pulse; rm -rf "$pulse_dir" "$program_home"' EXIT

streams() { grep -c "'new' on sink-input" "$pulse_dir/events" || true; }

# "おと" sits at 440, 504 px, 129 × 41; its face colour as r,g,b (grey too, which pixel writes
# as gray(n)).
sound_colour() {
  /usr/bin/import -window "$1" -crop "1x1+445+508" -depth 8 png:- |
    /usr/bin/convert - -format '%[fx:round(255*r)],%[fx:round(255*g)],%[fx:round(255*b)]' info:
}

# From the menu to a drill of たし算　１ケタ＋１ケタ, and one wrong answer.
answer_wrong() {
  click "$1" 220 264
  local units drill
  units=$(window)
  click "$units" 300 172
  drill=$(window)
  click "$drill" 76 44
  xdotool mousemove 5 5
  xdotool type --delay 30 888
  xdotool key Return
  sleep 0.5
}

restart() {
  [ -n "$pid" ] && { kill "$pid"; wait "$pid" 2>/dev/null || true; }
  start_program
  until_menu
  menu=$(window)
}

restart
[ "$(sound_colour "$menu")" = "255,255,192" ] || fail "おと is not on at first: $(sound_colour "$menu")"
answer_wrong "$menu"
[ "$(streams)" -ge 1 ] || fail "no stream opened on an answer"
echo "sound on: a stream opened on an answer"

restart
click "$menu" 504 524
[ "$(sound_colour "$menu")" = "192,192,192" ] || fail "おと did not turn off"
restart
[ "$(sound_colour "$menu")" = "192,192,192" ] || fail "off did not survive a restart"
before=$(streams)
answer_wrong "$menu"
[ "$(streams)" -eq "$before" ] || fail "a stream opened with sound off"
echo "sound off: remembered across a restart, no stream"

rm -rf "$XDG_CONFIG_HOME"
mkdir -p "$XDG_CONFIG_DIRS/hyakumasu"
printf '[sound]\nenabled=false\n' >"$XDG_CONFIG_DIRS/hyakumasu/hyakumasu.conf"
restart
click "$menu" 504 524
[ "$(sound_colour "$menu")" = "192,192,192" ] || fail "おと switched on against the machine"
before=$(streams)
answer_wrong "$menu"
[ "$(streams)" -eq "$before" ] || fail "a stream opened with sound off for the machine"
kill "$pid"
echo "sound off for the machine: cannot be switched on, no stream"
