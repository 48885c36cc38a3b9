#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The program's windows as assistive technology sees them: on a virtual display, with its own
# session bus and accessibility bus, the main menu's buttons must be found by their names and
# "おわり" pressed through its action must end the program.
set -euo pipefail
program=$1
if [ -z "${A11Y_INNER:-}" ]; then
  A11Y_INNER=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/support/x11.sh"

export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
trap 'kill $bus 2>/dev/null || true; rm -rf "$program_home"' EXIT
sleep 0.5

start_program
until_menu
/usr/bin/python3 "$(dirname "$0")/support/atspi.py" || fail "accessibility tree"
wait_for_exit || fail "the program still runs after おわり was pressed"
echo "main menu reachable by assistive technology"
