#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The school store and its sending thread under ThreadSanitizer, in a build folder of their
# own: only the libraries and the test they need.
set -euo pipefail
src=$1
out=$2
cmake -S "$src" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread >/dev/null
cmake --build "$out" --target tst_school >/dev/null
cd "$src"
TSAN_OPTIONS="halt_on_error=1 die_after_fork=0 second_deadlock_stack=1 suppressions=$src/tests/storage/tsan.supp" \
  QT_QPA_PLATFORM=offscreen "$out/tests/storage/tst_school" \
  twoMachinesTwoChildren serverStoppedDuringDrill waitingRunsSentAtStart faults \
  aWaitIsCancelledAtOnce hungServerHoldsTheEndTwoSecondsAtMost
