// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QImage>
#include <QJsonObject>
#include <QRectF>
#include <QString>

// A window of the program as its screens tool saved it (build/.../hyakumasu_screens): the
// picture of its inner area, and the place, caption and face colour of each control, so that
// a how-to page shows the window as it really is and points at its real controls. Anything
// missing stops the run: a page pointing at nothing would mislead.
namespace pictures {

class Screen {
public:
    // folder/state.png and folder/state.json.
    static Screen load(const QString& folder, const QString& state);

    const QImage& image() const { return image_; }
    QSizeF size() const { return image_.size(); }

    // In the window's pixels.
    QRectF control(const QString& name) const;
    // The array's controls name(first) to name(last), taken together.
    QRectF controls(const QString& name, int first, int last) const;
    QColor back(const QString& name) const;
    // A cell colour of the drill grid by its role: current, rightFirstTime, rightAfterWrong,
    // ahead, notAsked.
    QColor cellColour(const QString& role) const;
    // Where the lines the window draws itself lie: the worksheet's sheet.
    QRectF drawing() const;
    QImage crop(const QString& name) const;

private:
    QJsonObject entry(const QString& name) const;

    QString state_;
    QImage image_;
    QJsonObject description_;
};

}  // namespace pictures
