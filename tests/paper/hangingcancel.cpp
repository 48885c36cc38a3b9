// SPDX-License-Identifier: GPL-3.0-or-later
// Loaded before SANE into the scanning process (LD_PRELOAD) by the scanner tests: a scanner's
// cancel that never returns, as SANE's test backend's now and then does after a failed page.
#include <unistd.h>

extern "C" void sane_cancel(void*) {
    for (;;) ::pause();
}
