# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the X11 scripts that need a window manager: start_openbox HOME [ARG...] starts
# openbox on $DISPLAY, sets $wm to its pid, and returns once it manages the screen. Under a
# loaded machine its start can take seconds; when it does not come up, what it said is shown.
start_openbox() {
  local home=$1 log
  shift
  log=$home/openbox.log
  HOME=$home openbox --sm-disable "$@" >"$log" 2>&1 &
  wm=$!
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' &&
      xprop -root _NET_WORKAREA 2>/dev/null | grep -q = && return 0
    kill -0 "$wm" 2>/dev/null || break
    sleep 0.1
  done
  echo "FAIL: openbox did not start on $DISPLAY ($(kill -0 "$wm" 2>/dev/null && echo running || echo exited)):"
  sed 's/^/  openbox: /' "$log"
  return 1
}
