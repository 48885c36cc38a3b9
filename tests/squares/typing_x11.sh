#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Typing reaches the answer box of a real drill window on a bare X display, with no window
# manager to hand out the focus.
set -euo pipefail
program=$1
source "$(dirname "$0")/../support/x11.sh"

start_program
until_menu
menu=$(window)
click "$menu" 220 264          # パソコン学習　小
units=$(window)
click "$units" 300 172         # たし算　１ケタ＋１ケタ, 100
drill=$(window)
click "$drill" 76 44           # start
# The answer box: 440, 152 px, 105 × 65.
before=$(dark_share "$drill" 444 156 97 57)
# Away from the window, so the keys go where the program put the focus, not under the pointer.
xdotool mousemove 5 5
xdotool type --delay 50 888
sleep 0.3
after=$(dark_share "$drill" 444 156 97 57)
echo "dark share of the answer box: $before% before typing, $after% after"
[ "$after" -ge $((before + 5)) ] || fail "the typed digits did not reach the answer box"
kill "$pid"
echo "typing reaches the answer box"
