// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sheetnumber.h"

#include <QRectF>
#include <QString>

#include <array>
#include <optional>

class QPainter;

// What a printed problem sheet carries so that a scan or photo of it can be read back: four
// solid corner squares to find and straighten the page, a QR code holding the sheet's number,
// and, below the sheet, boxes for the child's name, the date and the time taken. All of it
// stands where the sheet draws nothing: the top band's free middle and the right-hand column
// (the window's buttons, never printed), and the page below the window. Places are in the
// sheet's twips, as sheets::Drawing lays out the sheet itself.
namespace sheetmarks {

inline constexpr double markSide = 300;
// Centres of the corner squares: top left, top right, bottom right, bottom left.
inline constexpr std::array<QPointF, 4> markCentres = {QPointF(1450, 190), QPointF(10850, 190),
                                                       QPointF(10850, 9700), QPointF(1450, 9700)};

// The QR code: version 1 (21 modules) and a quiet zone of two modules on every side.
inline constexpr int qrModules = 21;
inline constexpr int qrQuiet = 2;
inline constexpr double qrModule = 36;
inline constexpr QPointF qrTopLeft(10150 + qrQuiet * qrModule, 620 + qrQuiet * qrModule);
inline constexpr double qrSide = qrModules * qrModule;

// The boxes below the sheet.
inline constexpr double boxTop = 8600, boxHeight = 700;
inline constexpr QRectF nameBox(1300, boxTop, 4050, boxHeight);
inline constexpr QRectF dateBox(5500, boxTop, 2250, boxHeight);
inline constexpr QRectF timeBox(7900, boxTop, 3100, boxHeight);
inline constexpr double labelPoints = 11;
// Where the minutes and the seconds are written in the time box.
inline constexpr QRectF minutesField(8620, boxTop + 40, 600, boxHeight - 80);
inline constexpr QRectF secondsField(9660, boxTop + 40, 600, boxHeight - 80);

// How far the marks reach: a page's content, sheet and marks, lies inside.
inline constexpr QRectF extent(0, 0, 11880, 10000);

// Paints the marks for the code (a sheet's number, as sheetnumber::encode gives it) on a
// painter that stands on the sheet's top left at 96 pixels to the inch, as the window's own
// snapshot is recorded. False when the code cannot be made into a QR code.
bool paint(QPainter& painter, const QString& code);

}  // namespace sheetmarks
