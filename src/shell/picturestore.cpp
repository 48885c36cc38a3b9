// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/picturestore.h"

#include "shell/notices.h"
#include "shell/picturefiles.h"

#include <QDir>
#include <QImageReader>

namespace {
void showMissing(const QString& file, const QString& folder) {
    notices::show(QStringLiteral("絵のファイル「%1」を読み込めませんでした。\n"
                                 "さがしたフォルダー: %2\n\n"
                                 "絵のないところがありますが、このまま使えます。")
                      .arg(file, folder));
}
}  // namespace

// An empty report falls back to the message window of showMissing.
PictureStore::PictureStore(Report report) : report_(report ? std::move(report) : showMissing) {}

// The result is relative, such as "pas1h/bo_me.gif", so it depends on the working directory at the
// time of reading.
QString PictureStore::path(const char* file) {
    return QString::fromUtf8(picturefiles::folder) + QLatin1Char('/') + QString::fromUtf8(file);
}

QPixmap PictureStore::load(const char* file) {
    QImageReader reader(path(file));
    const QImage image = reader.read();
    if (!image.isNull()) return QPixmap::fromImage(image);
    // Only the first failure in this store is reported; later ones just give a null pixmap. The
    // flag is set before the call, so a load made from within the report cannot report again.
    if (!reported_) {
        reported_ = true;
        report_(QString::fromUtf8(file),
                QDir::current().absoluteFilePath(QString::fromUtf8(picturefiles::folder)));
    }
    return {};
}
