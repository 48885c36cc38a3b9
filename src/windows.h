// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class Forms;

// Tells the window registry how to make each of the program's windows.
void defineWindows(Forms& forms);
