// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Answer cells as a pencil writes them and a scanner sees them, in a handwriting face that the
// digit reader's network never saw (fonts-dkg-handwriting).
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

namespace drawncell {

// The family's four faces: upright, bold, oblique, bold oblique.
inline int faces() {
    static const int loaded = [] {
        int n = 0;
        for (const char* f : {"dkg.ttf", "dkgBd.ttf", "dkgIt.ttf", "dkgBI.ttf"})
            n += QFontDatabase::addApplicationFont(
                     QStringLiteral("/usr/share/fonts/truetype/fifthhorseman/") +
                     QLatin1String(f)) >= 0;
        return n;
    }();
    return loaded;
}

struct Style {
    int face = 0;                     // index into faces(), taken modulo their number
    int lead = 60;                    // grey of the pencil: 40 dark to 150 faint
    double height = 0.62;             // of the cell's height
    double dx = 0, dy = 0;            // offset from the centre, in fractions of the cell
    double slant = 0;                 // shear, -0.3 to 0.3
    bool border = false;              // a ruled edge left on the left and top
    bool dot = false;                 // a stray pencil dot
    QString crossed;                  // a digit written, struck through, before the answer
    double blur = 0.6;                // sigma in px
    double noise = 4;                 // grey levels
    double spacing = 0;               // between letters, in fractions of the size (< 0: closer)
    int width = 100, height_px = 84;  // 12.5 x 10.5 mm at 8 px per mm
    // The cell's left and right lines, 9 px in from the cut, and the first (-1) or the last (1)
    // digit written across one of them, `across` of its width beyond the line.
    int crossing = 0;
    double across = 0.5;
};

// An 8-bit grey cell holding `text` as `s` draws it.
inline cv::Mat draw(const QString& text, const Style& s, unsigned seed = 1) {
    QImage img(s.width, s.height_px, QImage::Format_Grayscale8);
    img.fill(QColor(236, 236, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    faces();
    QFont font(QStringLiteral("DkgHandwriting"));
    font.setBold(s.face % 2 == 1);
    font.setItalic(s.face % 4 >= 2);
    const QString all = s.crossed.isEmpty() ? text : s.crossed + QStringLiteral(" ") + text;
    // As a child does: smaller writing where the number would not fit.
    int size = std::max(8, int(s.height * s.height_px));
    font.setPixelSize(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, s.spacing * size);
    const double room = 0.86 * s.width - std::abs(s.slant) * size;
    const double wide = QFontMetricsF(font).tightBoundingRect(all).width();
    if (wide > room) {
        font.setPixelSize(size = std::max(8, int(size * room / wide)));
        font.setLetterSpacing(QFont::AbsoluteSpacing, s.spacing * size);
    }
    p.setFont(font);
    const QColor lead(s.lead, s.lead, s.lead);
    p.setPen(lead);
    const QRectF bounds = p.fontMetrics().tightBoundingRect(all);
    // The offset moves the writing about, but not out of the cell.
    const double freeX =
        std::max(0.0, (0.92 * s.width - bounds.width() - std::abs(s.slant) * size) / 2);
    const double freeY = std::max(0.0, (0.92 * s.height_px - bounds.height()) / 2);
    QPointF origin(
        s.width / 2.0 - bounds.center().x() + std::clamp(s.dx * s.width, -freeX, freeX),
        s.height_px / 2.0 - bounds.center().y() + std::clamp(s.dy * s.height_px, -freeY, freeY));
    const double leftLine = 9, rightLine = s.width - 10;
    if (s.crossing != 0) {
        const QFontMetricsF fm(font);
        if (s.crossing < 0) {
            const QRectF first = fm.tightBoundingRect(all.left(1));
            origin.setX(leftLine - s.across * first.width() - first.left());
        } else {
            const QRectF last = fm.tightBoundingRect(all.right(1));
            origin.setX(rightLine + s.across * last.width() - last.right() -
                        fm.horizontalAdvance(all.chopped(1)));
        }
    }
    p.save();
    p.translate(s.width / 2.0, s.height_px / 2.0);
    p.shear(s.slant, 0);
    p.translate(-s.width / 2.0, -s.height_px / 2.0);
    p.drawText(origin, all);
    if (!s.crossed.isEmpty()) {
        const QRectF c = QRectF(p.fontMetrics().tightBoundingRect(s.crossed)).translated(origin);
        p.setPen(QPen(lead, std::max(2.0, s.height_px * 0.035)));
        p.drawLine(c.topLeft(), c.bottomRight());
        p.drawLine(c.bottomLeft(), c.topRight());
    }
    p.restore();
    if (s.border) {
        p.setPen(QPen(QColor(30, 30, 30), 3));
        p.drawLine(QPointF(1, 0), QPointF(1, s.height_px));
        p.drawLine(QPointF(0, 1), QPointF(s.width, 1));
    }
    if (s.crossing != 0) {
        p.setPen(QPen(QColor(30, 30, 30), 3));
        p.drawLine(QPointF(leftLine, 0), QPointF(leftLine, s.height_px));
        p.drawLine(QPointF(rightLine, 0), QPointF(rightLine, s.height_px));
    }
    if (s.dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(lead);
        p.drawEllipse(QPointF(s.width * 0.85, s.height_px * 0.8), 2.0, 2.0);
    }
    p.end();

    cv::Mat out(img.height(), img.width(), CV_8UC1);
    for (int y = 0; y < img.height(); ++y)
        std::copy_n(img.constScanLine(y), img.width(), out.ptr<uchar>(y));
    if (s.blur > 0) cv::GaussianBlur(out, out, cv::Size(0, 0), s.blur);
    if (s.noise > 0) {
        cv::Mat n(out.size(), CV_16S);
        cv::theRNG().state = seed;
        cv::randn(n, 0, s.noise);
        out.convertTo(out, CV_16S);
        out += n;
        out.convertTo(out, CV_8U);
    }
    return out;
}

// A style drawn at random within what scans and children give, for the benchmark.
inline Style randomStyle(std::mt19937& rng) {
    auto u = [&](double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(rng);
    };
    Style s;
    s.face = int(rng() % 4);
    s.lead = int(u(30, 150));
    s.height = u(0.45, 0.75);
    s.dx = u(-0.12, 0.12);
    s.dy = u(-0.08, 0.08);
    s.slant = u(-0.25, 0.25);
    s.border = u(0, 1) < 0.2;
    s.dot = u(0, 1) < 0.1;
    s.blur = u(0.3, 1.3);
    s.noise = u(0, 10);
    s.width = int(u(80, 120));
    s.height_px = int(u(70, 100));
    return s;
}

}  // namespace drawncell
