#include "shell/picturestore.h"

#include "shell/picturefiles.h"

#include <QDir>
#include <QImageReader>
#include <QMessageBox>

namespace {
void showMissing(const QString& file, const QString& folder) {
    // Not modal: the splash and the drills keep running while the message stands.
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("ロッカム百ます"),
                                QStringLiteral("絵のファイル「%1」を読み込めませんでした。\n"
                                               "さがしたフォルダー: %2\n\n"
                                               "絵のないところがありますが、このまま使えます。")
                                    .arg(file, folder),
                                QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
}  // namespace

PictureStore::PictureStore(Report report) : report_(report ? std::move(report) : showMissing) {}

QString PictureStore::path(const char* file) {
    return QString::fromUtf8(picturefiles::folder) + QLatin1Char('/') + QString::fromUtf8(file);
}

QPixmap PictureStore::load(const char* file) {
    QImageReader reader(path(file));
    const QImage image = reader.read();
    if (!image.isNull()) return QPixmap::fromImage(image);
    if (!reported_) {
        reported_ = true;
        report_(QString::fromUtf8(file),
                QDir::current().absoluteFilePath(QString::fromUtf8(picturefiles::folder)));
    }
    return {};
}
