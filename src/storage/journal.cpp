// SPDX-License-Identifier: GPL-3.0-or-later
#include "storage/journal.h"

#include "records/codec.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace records {

namespace {

// A journal file opened and locked; the lock goes with the descriptor.
class Locked {
public:
    // Opens path and locks it, again when another program replaced or removed the file while
    // this one waited for the lock. fd() < 0 when it cannot be opened; errno says why.
    Locked(const QString& path, int flags, int lock) {
        const QByteArray name = QFile::encodeName(path);
        for (int attempt = 0; attempt < 100; ++attempt) {
            fd_ = ::open(name.constData(), flags | O_CLOEXEC, 0600);
            if (fd_ < 0) return;
            while (::flock(fd_, lock) != 0 && errno == EINTR) {
            }
            struct stat held {
            }, now{};
            if (::fstat(fd_, &held) == 0 && ::stat(name.constData(), &now) == 0 &&
                held.st_ino == now.st_ino && held.st_dev == now.st_dev)
                return;
            ::close(fd_);
            fd_ = -1;
        }
        errno = EAGAIN;
    }
    ~Locked() {
        if (fd_ >= 0) ::close(fd_);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    int fd() const { return fd_; }

    QByteArray readAll() const {
        QByteArray all;
        char buf[65536];
        for (off_t at = 0;;) {
            const ssize_t n = ::pread(fd_, buf, sizeof buf, at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            all.append(buf, n);
            at += n;
        }
        return all;
    }

private:
    int fd_ = -1;
};

bool writeAll(int fd, const QByteArray& bytes) {
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += n;
    }
    return true;
}

// So that a file made, replaced or removed stays so after a power cut.
void syncFolder(const QString& file) {
    const int dir = ::open(QFile::encodeName(QFileInfo(file).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

Result writeFault(int error, const QString& path) {
    if (error == ENOSPC || error == EDQUOT) return Result::fail(Fault::DiskFull);
    return Result::fail(Fault::CannotWrite, QFileInfo(path).absolutePath());
}

// A line that is not JSON at all is the end of a write a crash cut short.
bool torn(const QByteArray& line) {
    return !QJsonDocument::fromJson(line).isObject();
}

QList<QByteArray> linesOf(const QByteArray& all) {
    QList<QByteArray> lines;
    for (const QByteArray& l : all.split('\n'))
        if (!l.trimmed().isEmpty()) lines << l;
    return lines;
}

Result append(const QString& path, const Run& run) {
    const Locked file(path, O_RDWR | O_CREAT | O_APPEND, LOCK_EX);
    if (file.fd() < 0) return writeFault(errno, path);
    const QByteArray before = file.readAll();
    for (const QByteArray& line : linesOf(before))
        if (const auto r = runFromJson(line); r && r->id == run.id) return {};
    QByteArray line = runJson(run) + '\n';
    // After a line a crash cut short, this one starts a line of its own.
    if (!before.isEmpty() && !before.endsWith('\n')) line.prepend('\n');
    if (!writeAll(file.fd(), line) || ::fsync(file.fd()) != 0) {
        const int error = errno;
        // Nothing of a line that did not go whole stays behind.
        if (::ftruncate(file.fd(), before.size()) != 0) {
        }
        return writeFault(error, path);
    }
    if (before.isEmpty()) syncFolder(path);
    return {};
}

QList<Run> read(const QString& path) {
    QList<Run> runs;
    const Locked file(path, O_RDONLY, LOCK_SH);
    if (file.fd() < 0) return runs;
    for (const QByteArray& line : linesOf(file.readAll()))
        if (auto r = runFromJson(line)) runs << std::move(*r);
    return runs;
}

void removeFrom(const QString& path, const QSet<QString>& ids) {
    const Locked file(path, O_RDWR, LOCK_EX);
    if (file.fd() < 0) return;
    const QList<QByteArray> lines = linesOf(file.readAll());
    QByteArray kept;
    bool changed = false;
    for (const QByteArray& line : lines) {
        const auto r = runFromJson(line);
        // A line this program cannot read but another version may is kept.
        if ((r && ids.contains(r->id)) || (!r && torn(line))) {
            changed = true;
            continue;
        }
        kept += line + '\n';
    }
    if (!changed) return;
    const QByteArray name = QFile::encodeName(path);
    if (kept.isEmpty()) {
        ::unlink(name.constData());
        syncFolder(path);
        return;
    }
    // Replaced whole, so that a cut at any moment leaves the old file or the new one.
    const QByteArray next = name + ".new";
    const int out = ::open(next.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0) return;
    const bool written = writeAll(out, kept) && ::fsync(out) == 0;
    ::close(out);
    if (written && ::rename(next.constData(), name.constData()) == 0)
        syncFolder(path);
    else
        ::unlink(next.constData());
}

}  // namespace

QString Journal::spareFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/hyakumasu");
}

Journal::Journal(const QString& recordsPath) {
    const QFileInfo info(recordsPath);
    beside_ = info.absoluteFilePath() + QStringLiteral(".journal");
    // One spare journal for each records file, so that two files never share one.
    const QByteArray key = QCryptographicHash::hash(QFile::encodeName(info.absoluteFilePath()),
                                                    QCryptographicHash::Sha1)
                               .toHex()
                               .left(8);
    spare_ = spareFolder() + QLatin1Char('/') + info.fileName() + QLatin1Char('-') +
             QString::fromLatin1(key) + QStringLiteral(".journal");
}

Result Journal::add(const Run& run, QString* where) const {
    Result r = append(beside_, run);
    QString place = beside_;
    if (!r) {
        QDir().mkpath(QFileInfo(spare_).absolutePath());
        if (append(spare_, run)) {
            r = {};
            place = spare_;
        }
    }
    if (r && where) *where = place;
    return r;
}

QList<Run> Journal::runs() const {
    QList<Run> all = read(spare_) + read(beside_);
    QSet<QString> seen;
    all.erase(std::remove_if(all.begin(), all.end(),
                             [&seen](const Run& r) {
                                 if (seen.contains(r.id)) return true;
                                 seen.insert(r.id);
                                 return false;
                             }),
              all.end());
    std::stable_sort(all.begin(), all.end(),
                     [](const Run& a, const Run& b) { return a.started < b.started; });
    return all;
}

void Journal::remove(const QSet<QString>& ids) const {
    if (ids.isEmpty()) return;
    removeFrom(beside_, ids);
    removeFrom(spare_, ids);
}

QString Journal::where() const {
    for (const QString& p : {beside_, spare_})
        if (QFileInfo::exists(p)) return p;
    return beside_;
}

}  // namespace records
