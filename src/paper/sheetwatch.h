// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPointF>
#include <QSizeF>

#include <array>
#include <optional>

// A camera's frames watched for a sheet laid under it: the sheet is taken once it is found and
// has been held still for a moment, and taken again only after it has gone or moved away, so
// that a stack of sheets can go under the camera one after another.
namespace paper {

// The sheet's four corner marks in a picture, in its pixels.
using MarkQuad = std::array<QPointF, 4>;

// Frames are searched at this size at most: a 4K camera's halved, a 1080p camera's as they
// come. The sheet's number must be read in them, and with the sheet two thirds of a 1080p
// frame's height its code's modules are barely two pixels: smaller, a third of photos fail.
inline constexpr int watchLongSide = 1920;

// The marks in the picture, searched for on a copy at most watchLongSide long; in the
// picture's own pixels.
std::optional<MarkQuad> findMarksIn(const QImage& picture);

class SheetWatch {
public:
    enum class State {
        NoSheet,  // no sheet in the frame
        Moving,   // a sheet, not yet still
        Holding,  // a sheet held still, not yet long enough
        Take,     // take this frame
        Taken,    // the sheet taken already lies there still
    };

    // How long a sheet is held still before it is taken.
    static constexpr qint64 holdMs = 700;
    // How long the frame is without a sheet before the next one may be taken: a frame or two
    // where the marks are lost to glare or a finger does not count.
    static constexpr qint64 goneMs = 300;
    // A corner moved farther than this, in parts of the frame's diagonal, is moving.
    static constexpr double still = 0.008;
    // A sheet found this far from where the last one was taken is another sheet.
    static constexpr double away = 0.06;

    // The marks found in a frame of the given size (none when the sheet is not found), seen at
    // ms on any clock that only goes forward.
    State see(const std::optional<MarkQuad>& marks, QSizeF frame, qint64 ms);
    // The sheet in view was taken by hand: it is not taken again until it goes.
    void took();
    void reset();

private:
    std::optional<MarkQuad> anchor_;  // where the sheet lies since it is still
    qint64 stillSince_ = 0;
    std::optional<MarkQuad> last_;   // the last frame's marks
    std::optional<MarkQuad> taken_;  // where the sheet taken lay, until it goes
    std::optional<qint64> goneSince_;
};

}  // namespace paper
