// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/sheetwatch.h"

#include "paper/sheetreader.h"

#include <algorithm>
#include <cmath>

namespace paper {

namespace {
// The farthest any corner lies from its place in the other quad, as a part of the diagonal.
// Both come clockwise from the corner nearest the picture's top left.
double apart(const MarkQuad& a, const MarkQuad& b, QSizeF frame) {
    double most = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const QPointF d = a[i] - b[i];
        most = std::max(most, std::hypot(d.x(), d.y()));
    }
    return most / std::max(1.0, std::hypot(frame.width(), frame.height()));
}
}  // namespace

std::optional<MarkQuad> findMarksIn(const QImage& picture) {
    if (picture.isNull()) return std::nullopt;
    const int longSide = std::max(picture.width(), picture.height());
    const double f = std::min(1.0, double(watchLongSide) / longSide);
    QImage grey = picture.format() == QImage::Format_Grayscale8
                      ? picture
                      : picture.convertToFormat(QImage::Format_Grayscale8);
    // Every other pixel of a 4K frame: finding the marks needs no smoothing, and smoothing
    // costs more than the finding.
    if (f < 1)
        grey = grey.scaled(int(std::lround(grey.width() * f)), int(std::lround(grey.height() * f)),
                           Qt::IgnoreAspectRatio, Qt::FastTransformation);
    auto marks = findMarks(grey);
    if (!marks) return std::nullopt;
    const double backX = double(picture.width()) / grey.width();
    const double backY = double(picture.height()) / grey.height();
    for (QPointF& p : *marks) p = QPointF(p.x() * backX, p.y() * backY);
    return marks;
}

SheetWatch::State SheetWatch::see(const std::optional<MarkQuad>& marks, QSizeF frame, qint64 ms) {
    last_ = marks;
    if (!marks) {
        anchor_.reset();
        if (!goneSince_) goneSince_ = ms;
        if (taken_ && ms - *goneSince_ >= goneMs) taken_.reset();
        return State::NoSheet;
    }
    goneSince_.reset();
    if (taken_) {
        if (apart(*marks, *taken_, frame) <= away) return State::Taken;
        taken_.reset();
    }
    if (!anchor_ || apart(*marks, *anchor_, frame) > still) {
        anchor_ = marks;
        stillSince_ = ms;
        return State::Moving;
    }
    if (ms - stillSince_ < holdMs) return State::Holding;
    taken_ = marks;
    anchor_.reset();
    return State::Take;
}

void SheetWatch::took() {
    // Where the sheet lies now, or, with none in view, wherever the next one comes.
    taken_ = last_;
    anchor_.reset();
}

void SheetWatch::reset() {
    *this = SheetWatch();
}

}  // namespace paper
