#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs tst_screens_x11 on a virtual screen of the given size with openbox as the window manager,
# whose own configuration may keep a panel's room free at the bottom, and with an optional
# Qt scale factor:  screens_x11.sh TEST_BINARY WIDTHxHEIGHT PANEL_PIXELS SCALE [OUT_DIR]
set -euo pipefail
if [ -z "${SCREENS_INNER:-}" ]; then
  SCREENS_INNER=1 exec xvfb-run -a -s "-screen 0 ${2}x24 -dpi 96 -noreset" bash "$0" "$@"
fi
test_binary=$1 panel=$3 scale=$4 out=${5:-}

dir=$(mktemp -d)
wm=""
cleanup() { [ -n "$wm" ] && kill "$wm" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
cat >"$dir/rc.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <margins><top>0</top><bottom>$panel</bottom><left>0</left><right>0</right></margins>
  <placement><policy>Smart</policy></placement>
  <desktops><number>1</number></desktops>
</openbox_config>
XML
source "$(dirname "$0")/../support/openbox.sh"
start_openbox "$dir" --config-file "$dir/rc.xml" || exit 1

[ -n "$out" ] && mkdir -p "$out"
env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR="$scale" SCREENS_OUT="$out" HOME="$dir" "$test_binary"
