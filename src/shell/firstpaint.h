// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;
class QWidget;

// Work that must not hold up the first window: run once, just after the window's first paint
// has reached the screen, and only while context lives.
void afterFirstPaint(QWidget* window, QObject* context, std::function<void()> then);
