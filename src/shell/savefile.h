// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

#include <functional>

class QIODevice;
class QObject;
class QSaveFile;

// Files the program saves for the user are whole or absent: what is written goes to a temporary
// file beside the target, which replaces the target only once every byte is on the disk. A
// failure leaves the target as it was (absent, or the old file) and says why in Japanese.
namespace savefile {

// Writes the file through `write`, which returns false when it could not make the content.
// Empty when the file is in place, else why not, for the user. The content is made in memory
// first, so a writer that fails leaves the disk untouched.
QString save(const QString& path, const std::function<bool(QIODevice&)>& write);

// Writes `bytes` to `file`, opened for writing by the caller, and commits it only once the disk
// holds every byte; else the file is dropped. Empty when it is in place, else why not.
QString commit(QSaveFile& file, const QByteArray& bytes);

// Why `path` cannot take a new file, found without writing it (a temporary file is made beside
// it and taken away again); empty when it can. It never waits for a reader: a device or pipe is
// only asked whether it may be written.
QString cannotSave(const QString& path);

// The same as save and cannotSave, off the asker's thread: on one thread of the
// application's that writes the user's files one after another, so that no window waits for a
// slow or stalled disk. done(why) comes on context's thread while context exists; the file is
// finished even when context goes first, and at the program's end it is waited for for two
// seconds at the most. Asked on the application's thread only.
void saveLater(const QObject* context, const QString& path, QByteArray bytes,
               std::function<void(QString why)> done);
// `write` runs on the files' thread, so it may touch only what it holds.
void saveLater(const QObject* context, const QString& path, std::function<bool(QIODevice&)> write,
               std::function<void(QString why)> done);
void checkLater(const QObject* context, const QString& path, std::function<void(QString why)> done);

// A message naming the file and why it could not be saved.
QString failureText(const QString& path, const QString& why,
                    const QString& kind = QStringLiteral("ファイル"));

// The folder a file dialog opens in: the user's documents folder, or the home folder when there
// is none.
QString startFolder();

// What a save dialog offers: "きろく-2026-12-20.csv", the day's date after `stem`, in `folder`.
QString suggestedPath(const QString& stem, const QString& suffix, const QDate& day,
                      const QString& folder = startFolder());

}  // namespace savefile
