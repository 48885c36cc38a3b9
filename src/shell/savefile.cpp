// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <sys/statvfs.h>
#include <unistd.h>

namespace savefile {

namespace {

// Why the folder cannot take a new file, when something about it tells.
QString folderProblem(const QString& path) {
    const QFileInfo folder(QFileInfo(path).absolutePath());
    if (!folder.isDir()) return QStringLiteral("フォルダーが ありません。");
    const QByteArray name = QFile::encodeName(folder.absoluteFilePath());
    struct statvfs fs {};
    if (statvfs(name.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY) return QStringLiteral("かきこめない ばしょです。");
        if (fs.f_bavail == 0) return QStringLiteral("ディスクが いっぱいです。");
    }
    if (access(name.constData(), W_OK) != 0)
        return QStringLiteral("この フォルダーには かきこめません。");
    return {};
}

QString withDetail(const QString& why, const QString& detail) {
    return detail.isEmpty() ? why : why + QStringLiteral("（%1）").arg(detail);
}

// A device or pipe is written straight through: there is no file to replace, and renaming a
// temporary file over it would take its place.
QString writeDirect(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return withDetail(QStringLiteral("ひらけませんでした。"), file.errorString());
    const bool made = write(file);
    const bool flushed = file.flush();
    const QFileDevice::FileError error = file.error();
    const QString detail = file.errorString();
    file.close();
    if (error == QFileDevice::ResourceError)
        return withDetail(QStringLiteral("ディスクが いっぱいです。"), detail);
    if (!flushed || error != QFileDevice::NoError)
        return withDetail(QStringLiteral("かきこみに しっぱいしました。"), detail);
    if (!made) return QStringLiteral("なかみを つくれませんでした。");
    return {};
}

}  // namespace

QString save(const QString& path, const std::function<bool(QIODevice&)>& write) {
    const QFileInfo target(path);
    if (target.isDir()) return QStringLiteral("おなじ なまえの フォルダーが あります。");
    if (target.exists() && !target.isFile()) return writeDirect(path, write);

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = folderProblem(path);
        return withDetail(why.isEmpty() ? QStringLiteral("ひらけませんでした。") : why,
                          file.errorString());
    }
    if (!write(file)) {
        file.cancelWriting();
        file.commit();  // takes the temporary file away, leaves the target alone
        return QStringLiteral("なかみを つくれませんでした。");
    }
    // The first failed write is remembered until the file is committed; the commit itself may
    // fail at the last flush or the rename.
    file.flush();
    QFileDevice::FileError error = file.error();
    QString detail = file.errorString();
    if (file.commit()) return {};
    if (error == QFileDevice::NoError) {
        error = file.error();
        detail = file.errorString();
    }
    if (error == QFileDevice::ResourceError)
        return withDetail(QStringLiteral("ディスクが いっぱいです。"), detail);
    const QString why = folderProblem(path);
    return withDetail(why.isEmpty() ? QStringLiteral("かきこみに しっぱいしました。") : why,
                      detail);
}

QString failureText(const QString& path, const QString& why, const QString& kind) {
    return QStringLiteral("%1「%2」を書けませんでした。\n%3")
        .arg(kind, QDir::toNativeSeparators(path), why);
}

}  // namespace savefile
