#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Memory of the program at the main menu, its sounds loaded: RSS 3 s after start (the menu
# stands from 2 s, the sounds from 0.3 s), median of 5 starts, each with a fresh HOME, against
# an audio server of its own with a null sink and then with none.
#   bench/sound/menu_memory.sh [PROGRAM]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
program=${1:-$root/build/src/hyakumasu}
if [ -z "${MEMORY_INNER:-}" ]; then
  MEMORY_INNER=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" bash "$0" "$program"
fi
source "$root/tests/support/pulse.sh"
cd "$root"

rss_at_menu() {
  local home kib pid
  home=$(mktemp -d)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$pulse_dir QT_QPA_PLATFORM=xcb \
    "$program" >/dev/null 2>&1 &
  pid=$!
  sleep 3
  kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status")
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  rm -rf "$home"
  echo "$kib"
}

median_mib() {
  local runs=()
  for _ in 1 2 3 4 5; do runs+=("$(rss_at_menu)"); done
  printf '%s\n' "${runs[@]}" | sort -n | sed -n 3p | awk '{printf "%.1f MiB", $1 / 1024}'
}

start_pulse
echo "RSS at the main menu, audio server with a null sink: $(median_mib)"
stop_pulse
echo "RSS at the main menu, no audio server: $(median_mib)"
