#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Starts the real program on a virtual X display: the splash must show, then the main menu, and
# "おわり" must end the program.
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/x11.sh"

start_program
# Left of the logo: the window's own colour on the splash, the first menu button on the menu.
splash=$(window) || true
[ -n "$splash" ] || fail "no window appeared"
got=$(pixel "$splash" 80 200)
[ "$got" = "192,208,200" ] || fail "splash expected, pixel $got"
echo "splash shown"

until_menu
menu=$(window) || true
got=$(pixel "$menu" 80 200)
[ "$got" = "224,255,224" ] || fail "main menu expected, pixel $got"
echo "main menu shown"

# "おわり" sits at 664, 504 px, 113 × 41.
click "$menu" 720 524
wait_for_exit || fail "the program still runs after おわり"
wait "$pid" || fail "the program ended with status $?"
echo "ended by おわり"
