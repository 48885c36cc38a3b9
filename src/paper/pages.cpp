// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/pages.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <poppler/qt6/poppler-qt6.h>

#include <cmath>

namespace paper {

namespace {

QString tooBig(QSize size) {
    return QStringLiteral("えが おおきすぎます（%1 × %2）。スキャンの こまかさを さげてください。")
        .arg(size.width())
        .arg(size.height());
}

// Keeps only the path: each page opens a new reader, so pages can be asked for in any order.
class ImagePages final : public PageSource {
public:
    explicit ImagePages(const QString& path) : path_(path) {
        QImageReader reader(path_);
        // Some formats give an image count of 0 though they hold one image, hence at least 1 for a
        // readable file; 0 is left to mean unreadable, which openPages turns away.
        count_ = reader.canRead() ? std::max(1, reader.imageCount()) : 0;
    }
    int count() const override { return count_; }
    QImage page(int i, QString* why) override {
        QImageReader reader(path_);
        reader.setAutoTransform(true);
        if (i > 0 && !reader.jumpToImage(i)) {
            *why = QStringLiteral("%1 ページめが よめません。").arg(i + 1);
            return {};
        }
        // The header's size, before a pixel is decoded.
        const QSize size = reader.size();
        // Widened before multiplying: 50000 × 50000 is 2.5 thousand million, past a 32-bit int.
        if (!size.isValid() || qint64(size.width()) * size.height() > maxPagePixels) {
            *why = size.isValid() ? tooBig(size) : QStringLiteral("えの おおきさが よめません。");
            return {};
        }
        // The limit is in megabytes, at four bytes a pixel: 320,000,000 bytes is 305 whole
        // megabytes, and one more covers the part cut off. Qt 6's own limit of 256 would refuse
        // large colour pages that pass the check above.
        reader.setAllocationLimit(int(maxPagePixels * 4 / (1024 * 1024)) + 1);
        QImage image = reader.read();
        if (image.isNull()) {
            *why = QStringLiteral("えが こわれています（%1）。").arg(reader.errorString());
            return {};
        }
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

private:
    QString path_;
    int count_ = 0;
};

// Owns the document, and draws each page only when it is asked for.
class PdfPages final : public PageSource {
public:
    explicit PdfPages(std::unique_ptr<Poppler::Document> doc) : doc_(std::move(doc)) {}
    int count() const override { return doc_->numPages(); }
    QImage page(int i, QString* why) override {
        const std::unique_ptr<Poppler::Page> page(doc_->page(i));
        if (!page) {
            *why = QStringLiteral("PDF の %1 ページめが よめません。").arg(i + 1);
            return {};
        }
        const QSizeF points = page->pageSizeF();
        double dpi = pdfDpi;
        // A point is 1/72 inch, so A4 (595 × 842) at 200 dpi comes to about 3.9 million pixels.
        const double pixels = points.width() * points.height() * (dpi / 72) * (dpi / 72);
        // Pixels grow with the square of the resolution, hence the root: a page of 320 million
        // pixels is four times too big and is drawn at half, 100 dpi.
        if (pixels > maxPagePixels) dpi *= std::sqrt(maxPagePixels / pixels);
        QImage image = page->renderToImage(dpi, dpi);
        if (image.isNull()) {
            *why = QStringLiteral("PDF の %1 ページめが こわれています。").arg(i + 1);
            return {};
        }
        return image.convertToFormat(QImage::Format_Grayscale8);
    }

private:
    std::unique_ptr<Poppler::Document> doc_;
};

// Told by content, not by the file's name; the mark may stand anywhere in the first 1024 bytes, as
// some PDFs have other bytes before it.
bool isPdf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && f.read(1024).contains("%PDF-");
}

}  // namespace

std::unique_ptr<PageSource> openPages(const QString& path, QString* why) {
    const QFileInfo info(path);
    if (!info.exists()) {
        *why = QStringLiteral("ファイルが ありません。");
        return nullptr;
    }
    // The file is opened here only to see that it can be, and closes again at once; without this
    // an unreadable file would be reported as neither image nor PDF.
    if (!info.isFile() || !QFile(path).open(QIODevice::ReadOnly)) {
        *why = QStringLiteral("ファイルが ひらけません。");
        return nullptr;
    }
    if (isPdf(path)) {
        // A damaged file is said in our words, once, not in the library's on standard error.
        Poppler::setDebugErrorFunction([](const QString&, const QVariant&) {}, {});
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(path);
        if (!doc || doc->numPages() < 1) {
            *why = QStringLiteral("PDF が こわれています。");
            return nullptr;
        }
        if (doc->isLocked()) {
            *why = QStringLiteral("PDF に かぎが かかっています。");
            return nullptr;
        }
        if (doc->numPages() > maxPdfPages) {
            *why =
                QStringLiteral(
                    "PDF の ページが おおすぎます（%1 ページ）。%2 ページずつに わけてください。")
                    .arg(doc->numPages())
                    .arg(maxPdfPages);
            return nullptr;
        }
        // The hint belongs to the document, so setting it once here, before the document is handed
        // over, covers every page drawn later.
        doc->setRenderHint(Poppler::Document::Antialiasing);
        return std::make_unique<PdfPages>(std::move(doc));
    }
    // Whatever is not a PDF is tried as an image, and a count of 0 is how ImagePages says it can't
    // read it.
    auto pages = std::make_unique<ImagePages>(path);
    if (pages->count() < 1) {
        *why = QStringLiteral("え（PNG、JPEG、TIFF）でも PDF でも ありません。");
        return nullptr;
    }
    return pages;
}

}  // namespace paper
