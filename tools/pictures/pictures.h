// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPainter>
#include <QSize>
#include <QString>

// Every picture the program loads. Each one draws itself at the painter's origin in its own pixel
// size, so that the how-to pages can show the same tiles beside their window sketches.
namespace pictures {

inline constexpr QSize kLogoSize{633, 197};
inline constexpr QSize kMarkSize{225, 289};
inline constexpr QSize kPassSize{297, 297};
inline constexpr QSize kStartSize{99, 35};
inline constexpr QSize kBackSize{105, 33};
inline constexpr QSize kHelpSize{65, 57};
inline constexpr QSize kPageSize{780, 520};
inline constexpr QSize kIconSize{256, 256};

void logo(QPainter& p);
void rightMark(QPainter& p);
void wrongMark(QPainter& p);
void passMark(QPainter& p);
void startFace(QPainter& p);
void backTile(QPainter& p);
void helpTile(QPainter& p);
void appIcon(QPainter& p);

// The how-to pages of the windows the program has are drawn around its own pictures of them,
// read from the folder screens (see Screen), so that they show the windows as they are.
void pageUnitsPractice(QPainter& p, const QString& screens);
void pageUnitsSheet(QPainter& p, const QString& screens);
void pageDrill(QPainter& p, const QString& screens);
void pageWorksheet(QPainter& p, const QString& screens);

// Draws a picture of its own size into target, stretched to fit.
void placed(QPainter& p, const QRectF& target, QSize size, void (*picture)(QPainter&));

}  // namespace pictures
