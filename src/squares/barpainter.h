#pragma once

#include "squares/progressbar.h"

class QPainter;

// Paints the bar's boxes. pixelsPerUnit turns the window's drawing units into logical pixels.
void paintProgressBar(QPainter& painter,
                      const std::array<progressbar::Pass, progressbar::passCount>& passes,
                      double pixelsPerUnit);
