// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <cstdio>
#include <cstdlib>

namespace pictures {

namespace {
// Prints one line to stderr and ends the process with status 1. It never returns, so load() and
// the accessors that call it need no error value, and their callers need no check.
[[noreturn]] void fail(const QString& message) {
    std::fprintf(stderr, "makepictures: %s\n", qPrintable(message));
    std::exit(1);
}
}  // namespace

Screen Screen::load(const QString& folder, const QString& state) {
    Screen s;
    s.state_ = state;
    const QDir dir(folder);
    const QString png = dir.filePath(state + QStringLiteral(".png"));
    if (!s.image_.load(png)) fail(QStringLiteral("cannot read the window picture ") + png);
    QFile json(dir.filePath(state + QStringLiteral(".json")));
    if (!json.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read ") + json.fileName());
    s.description_ = QJsonDocument::fromJson(json.readAll()).object();
    // Control rectangles are used unscaled on the image, so both files must have the same size.
    // JSON that doesn't parse gives an empty object, whose width reads as 0, and so stops here
    // too.
    if (s.description_.value("width").toInt() != s.image_.width() ||
        s.description_.value("height").toInt() != s.image_.height())
        fail(json.fileName() + QStringLiteral(" does not describe its picture"));
    return s;
}

QJsonObject Screen::entry(const QString& name) const {
    const QJsonValue v = description_.value("controls").toObject().value(name);
    if (!v.isObject()) fail(state_ + QStringLiteral(" has no control ") + name);
    return v.toObject();
}

QRectF Screen::control(const QString& name) const {
    const QJsonObject c = entry(name);
    if (!c.value("visible").toBool()) fail(state_ + QStringLiteral(": ") + name + " is hidden");
    return QRectF(c.value("x").toDouble(), c.value("y").toDouble(), c.value("width").toDouble(),
                  c.value("height").toDouble());
}

// United with a null rectangle, the first control comes back unchanged, so the result is the tight
// bounding box. For 2 to 4 it looks up name(2), name(3) and name(4), each of which must be
// visible; with first above last it returns a null rectangle.
QRectF Screen::controls(const QString& name, int first, int last) const {
    QRectF all;
    for (int i = first; i <= last; ++i)
        all = all.united(control(QStringLiteral("%1(%2)").arg(name).arg(i)));
    return all;
}

// Goes through entry() and not control(), so a hidden control's colour can still be read. A
// missing "back" reads as an empty string, which makes an invalid QColor.
QColor Screen::back(const QString& name) const {
    const QColor c(entry(name).value("back").toString());
    if (!c.isValid()) fail(state_ + QStringLiteral(": ") + name + " has no face colour");
    return c;
}

QColor Screen::cellColour(const QString& role) const {
    const QColor c(description_.value("cellColours").toObject().value(role).toString());
    if (!c.isValid()) fail(state_ + QStringLiteral(" names no cell colour ") + role);
    return c;
}

QRectF Screen::drawing() const {
    const QJsonValue v = description_.value("drawing");
    if (!v.isObject()) fail(state_ + QStringLiteral(" draws no lines of its own"));
    const QJsonObject d = v.toObject();
    return QRectF(d.value("x").toDouble(), d.value("y").toDouble(), d.value("width").toDouble(),
                  d.value("height").toDouble());
}

QImage Screen::crop(const QString& name) const {
    return image_.copy(control(name).toRect());
}

}  // namespace pictures
