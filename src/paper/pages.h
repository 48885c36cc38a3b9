// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <memory>

// The pages of a file a scanner or camera made: an image (PNG, JPEG, TIFF, a TIFF of many
// pages) or a PDF. Pages are decoded one at a time, so a long PDF costs the memory of one page;
// what is too big to decode safely is refused before decoding, in words.
namespace paper {

// The most pixels a page may have: a 600 dpi A4 page with room to spare.
inline constexpr qint64 maxPagePixels = 80'000'000;
// The longest PDF read: a class's sheets and their answer sheets, twice over.
inline constexpr int maxPdfPages = 200;
// PDF pages are drawn at this resolution, or lower for a page too big for it.
inline constexpr double pdfDpi = 200;

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual int count() const = 0;
    // Page i (0 first) as 8-bit grey, or a null image and why not.
    virtual QImage page(int i, QString* why) = 0;
};

// The file's pages, or nothing and why not (a Japanese sentence).
std::unique_ptr<PageSource> openPages(const QString& path, QString* why);

}  // namespace paper
