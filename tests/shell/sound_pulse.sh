#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The sounds against a real audio server of the test's own: a stream opens on a right answer,
# and the drill runs on when the server dies. Then with no server at all: silent, no message.
set -euo pipefail
test_program=$1
source "$(dirname "$0")/../support/pulse.sh"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$pulse_dir
# The program's own settings stay out of the home folder.
export HOME=$pulse_dir/home XDG_CONFIG_HOME=$pulse_dir/home/.config
mkdir -p "$HOME"

start_pulse
"$test_program" aRightAnswerOpensAStream
PULSE_PID=$pulse_pid "$test_program" aServerThatGoesAwayLeavesTheDrillRunning
wait "$pulse_pid" 2>/dev/null || true
pulse_pid=""
"$test_program" noServerAtAll
