#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program under LANG=C, with no printer to find: the question that offers a PDF file
# and the save dialog after it must still be Japanese. Reached over AT-SPI, on a virtual display
# with its own session and accessibility buses.
set -euo pipefail
program=$1
if [ -z "${A11Y_INNER:-}" ]; then
  A11Y_INNER=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$(dirname "$0")/../support/x11.sh"

work=$(mktemp -d)
bus=""
trap 'kill $bus 2>/dev/null || true; kill "$pid" 2>/dev/null || true; rm -rf "$work" "$program_home"' EXIT
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
bus=$!
sleep 0.5

# No CUPS server at this address, so no printer; the file dialog keeps its folder in this HOME.
export LANG=C LC_ALL=C LANGUAGE="" HOME=$work CUPS_SERVER=$work/no-cups.sock
start_program
until_menu
/usr/bin/python3 "$(dirname "$0")/../support/dialogs.py" || fail "the dialogs"
