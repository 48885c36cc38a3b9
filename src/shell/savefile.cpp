// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/savefile.h"

#include "shell/worker.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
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

QString full(const QString& detail) {
    return withDetail(QStringLiteral("ディスクが いっぱいです。"), detail);
}

// Qt's file device keeps what is written in a buffer and, when the disk takes only part of it
// at the last flush, can report the file as whole. So every byte is pushed through and counted,
// and a regular file is synced and its size on the disk compared before it may be committed.
QString writeAll(QFileDevice& file, const QByteArray& bytes, const QString& path) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) break;
        done += n;
    }
    // A flush that pushes only part fails without a reason; the next one meets the reason.
    bool whole = done == bytes.size() && file.flush();
    if (!whole) file.flush();
    int lastErrno = 0;
    struct stat st {};
    if (whole && fstat(file.handle(), &st) == 0 && S_ISREG(st.st_mode)) {
        if (fsync(file.handle()) != 0) {
            lastErrno = errno;
            whole = false;
        } else if (fstat(file.handle(), &st) != 0 || st.st_size != bytes.size()) {
            whole = false;
        }
    }
    if (whole) return {};
    const QString detail =
        lastErrno ? QString::fromLocal8Bit(strerror(lastErrno)) : file.errorString();
    if (file.error() == QFileDevice::ResourceError || lastErrno == ENOSPC || lastErrno == EDQUOT)
        return full(detail);
    const QString why = folderProblem(path);
    return withDetail(why.isEmpty() ? QStringLiteral("かきこみに しっぱいしました。") : why,
                      detail);
}

// A device or pipe is written straight through: there is no file to replace, and renaming a
// temporary file over it would take its place.
QString writeDirect(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return withDetail(QStringLiteral("ひらけませんでした。"), file.errorString());
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    if (!write(content)) return QStringLiteral("なかみを つくれませんでした。");
    return writeAll(file, content.data(), path);
}

// A child of the application, so that its thread ends with it.
class FilesThread : public QObject {
public:
    using QObject::QObject;
    Worker worker{QStringLiteral("files"), QThread::LowPriority};
};

Worker& filesWorker() {
    static QPointer<FilesThread> thread;
    if (!thread) thread = new FilesThread(QCoreApplication::instance());
    return thread->worker;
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
    QBuffer content;
    content.open(QIODevice::WriteOnly);
    if (!write(content)) {
        file.cancelWriting();
        file.commit();  // takes the temporary file away, leaves the target alone
        return QStringLiteral("なかみを つくれませんでした。");
    }
    return commit(file, content.data());
}

QString commit(QSaveFile& file, const QByteArray& bytes) {
    const QString path = file.fileName();
    if (const QString why = writeAll(file, bytes, path); !why.isEmpty()) {
        file.cancelWriting();
        file.commit();
        return why;
    }
    if (file.commit()) return {};
    const QString detail = file.errorString();
    if (file.error() == QFileDevice::ResourceError) return full(detail);
    const QString why = folderProblem(path);
    return withDetail(why.isEmpty() ? QStringLiteral("かきこみに しっぱいしました。") : why,
                      detail);
}

QString cannotSave(const QString& path) {
    const QFileInfo target(path);
    if (target.isDir()) return QStringLiteral("おなじ なまえの フォルダーが あります。");
    if (target.exists() && !target.isFile()) {
        if (access(QFile::encodeName(path).constData(), W_OK) == 0) return {};
        return QStringLiteral("かきこめません。");
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        const QString why = folderProblem(path);
        return withDetail(why.isEmpty() ? QStringLiteral("ひらけませんでした。") : why,
                          file.errorString());
    }
    file.cancelWriting();
    file.commit();
    return {};
}

void saveLater(const QObject* context, const QString& path, QByteArray bytes,
               std::function<void(QString why)> done) {
    saveLater(
        context, path,
        [bytes = std::move(bytes)](QIODevice& out) { return out.write(bytes) == bytes.size(); },
        std::move(done));
}

void saveLater(const QObject* context, const QString& path, std::function<bool(QIODevice&)> write,
               std::function<void(QString why)> done) {
    filesWorker().ask(
        context, [path, write = std::move(write)] { return save(path, write); }, std::move(done));
}

void checkLater(const QObject* context, const QString& path,
                std::function<void(QString why)> done) {
    filesWorker().ask(
        context, [path] { return cannotSave(path); }, std::move(done));
}

QString failureText(const QString& path, const QString& why, const QString& kind) {
    return QStringLiteral("%1「%2」を書けませんでした。\n%3")
        .arg(kind, QDir::toNativeSeparators(path), why);
}

QString startFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

QString suggestedPath(const QString& stem, const QString& suffix, const QDate& day,
                      const QString& folder) {
    return QDir(folder).filePath(
        QStringLiteral("%1-%2.%3").arg(stem, day.toString(QStringLiteral("yyyy-MM-dd")), suffix));
}

}  // namespace savefile
