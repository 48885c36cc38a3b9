// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/savefile.h"
#include "support/mounts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <tuple>

namespace {

// Saves through savefile::save to ordinary, full, read-only and missing places, and checks the
// folder and file name offered to a dialog. save takes a path and a function that writes the
// content; it returns an empty string on success and otherwise the reason, which failureText works
// into a message. Whatever goes wrong, the folder must list the same files as before and an old
// file must keep its content. The conditions are made for real, with small mounts or permissions,
// so some rows are skipped where the machine does not allow them.
const QByteArray oldContent("the file as it was\n");

// More than the tiny filesystem holds, written in pieces as a PDF writer does.
void writeBig(QIODevice& out, int size) {
    // The last piece is cut to fit: 10517 bytes go out as ten pieces of 1000 and one of 517.
    const QByteArray piece(1000, 'x');
    for (int done = 0; done < size; done += piece.size())
        out.write(piece.left(std::min<int>(piece.size(), size - done)));
}

}  // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void aWholeFileReplacesTheOld();
    void aFailedSaveLeavesNoPartFileAndSaysWhy_data();
    void aFailedSaveLeavesNoPartFileAndSaysWhy();
    void aDialogOffersADatedNameInTheDocumentsFolder_data();
    void aDialogOffersADatedNameInTheDocumentsFolder();
};

void TestSaveFile::aWholeFileReplacesTheOld() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ひゃくます.pdf"));
    // The second round saves over the file of the first, so both a new file and a replacement are
    // covered.
    for (const QByteArray& content : {QByteArray("first"), QByteArray("second, longer")}) {
        const QString why = savefile::save(
            path, [&](QIODevice& out) { return out.write(content) == content.size(); });
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
        // Hidden files are listed too, so that a leftover working file with a leading dot would
        // show up.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"ひゃくます.pdf"});
    }
}

void TestSaveFile::aFailedSaveLeavesNoPartFileAndSaysWhy_data() {
    QTest::addColumn<QString>("place");     // where the file goes
    QTest::addColumn<bool>("oldFile");      // whether a file stands there already
    QTest::addColumn<bool>("writerFails");  // whether the content could not be made
    QTest::addColumn<QString>("why");       // part of the reason given
    // How much is written: a big file fills the disk while it is written; a small one (a sheet's
    // PDF) waits in the file's buffer, and the disk takes only part of it at the last flush.
    QTest::addColumn<int>("size");
    QTest::newRow("full tiny filesystem") << "full" << false << false << "いっぱい" << 64000;
    QTest::newRow("full tiny filesystem, old file kept")
        << "full" << true << false << "いっぱい" << 64000;
    QTest::newRow("tiny filesystem takes part of the last write")
        << "full" << false << false << "いっぱい" << 10517;
    QTest::newRow("tiny filesystem takes part of the last write, old file kept")
        << "full" << true << false << "いっぱい" << 10517;
    QTest::newRow("device that is always full")
        << "/dev/full" << false << false << "いっぱい" << 64000;
    QTest::newRow("read-only folder") << "read-only" << false << false << "かきこめ" << 64000;
    QTest::newRow("read-only folder, old file kept")
        << "read-only" << true << false << "かきこめ" << 64000;
    QTest::newRow("missing folder") << "missing" << false << false << "フォルダー" << 64000;
    // No branch of the test handles "plain", so the file goes into an ordinary writable folder and
    // the writer's false is the only thing that fails.
    QTest::newRow("content not made, old file kept")
        << "plain" << true << true << "なかみ" << 64000;
}

// The order matters: prepare the place, put the old file there, lock the folder, list it, save,
// and compare with that list.
void TestSaveFile::aFailedSaveLeavesNoPartFileAndSaysWhy() {
    QFETCH(QString, place);
    QFETCH(bool, oldFile);
    QFETCH(bool, writerFails);
    QFETCH(QString, why);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QVERIFY(QDir().mkpath(folder));
    QString path = QDir(folder).filePath(QStringLiteral("sheet.pdf"));
    // Captures path by reference, so it writes to wherever the branches below have pointed it by
    // the time it is called.
    const auto putOldFile = [&] {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(oldContent) == oldContent.size();
    };
    // Decides later how the folder is made read-only, and whether there is anything to unmount.
    bool mounted = false;
    if (place == "full") {
        // A 4 KiB filesystem, or the device that is always full where the test may not mount.
        mounted = mounts::tmpfs(folder, "size=4k,nr_inodes=16");
        if (!mounted) {
            // /dev/full cannot hold an old file, so a row that needs one has nothing to check
            // there.
            if (oldFile) QSKIP("no filesystem of the test's own to keep a file on");
            path = QStringLiteral("/dev/full");
        }
    } else if (place == "read-only") {
        mounted = mounts::tmpfs(folder, "size=64k");
        // Permission bits do not stop root, so without a mount the folder would stay writable and
        // the save would succeed.
        if (!mounted && geteuid() == 0) QSKIP("root may write to any folder it cannot mount");
    } else if (place == "missing") {
        path = dir.filePath(QStringLiteral("nowhere/sheet.pdf"));
    } else if (place == "/dev/full") {
        path = place;
    }
    // Has to come before the folder is made read-only, after which this write would fail as well.
    if (oldFile) QVERIFY(putOldFile());
    if (place == "read-only") {
        if (mounted)
            QVERIFY(mount(nullptr, QFile::encodeName(folder).constData(), nullptr,
                          MS_REMOUNT | MS_RDONLY, nullptr) == 0);
        else
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Taken after the old file is in place, so that file belongs to what must still be there
    // afterwards.
    const QStringList before = QDir(folder).entryList(QDir::Files | QDir::Hidden);

    const QString said = savefile::save(path, [&](QIODevice& out) {
        writeBig(out, size);
        // Says only whether the content could be made. It stays true when the disk is full, so
        // save has to notice failed writes by itself.
        return !writerFails;
    });
    // Only part of the reason is compared, which leaves its full wording free to change.
    QVERIFY2(said.contains(why), qPrintable(said));
    const QString message = savefile::failureText(path, said, QStringLiteral("PDF ファイル"));
    QVERIFY(message.contains(path));
    QVERIFY(message.contains(said));

    // Nothing new beside the target, and the old file as it was.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), before);
    if (oldFile) {
        // Read before the unmount below, since the file lives on the mounted filesystem.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), oldContent);
    }
    if (mounted) mounts::unmount(folder);
    // Gives back the right to write, without which the temporary folder could not be cleared away.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestSaveFile::aDialogOffersADatedNameInTheDocumentsFolder_data() {
    QTest::addColumn<QString>("documents");  // the documents folder the desktop names, if any
    QTest::addColumn<bool>("made");          // whether that folder is there
    QTest::addColumn<QString>("folder");     // where the dialog opens, under home
    QTest::newRow("the usual documents folder") << "" << true << "Documents";
    QTest::newRow("a Japanese desktop's documents folder")
        << "ドキュメント" << true << "ドキュメント";
    QTest::newRow("no documents folder: home") << "" << false << "";
    QTest::newRow("a documents folder named but gone: home") << "ドキュメント" << false << "";
}

// Builds a home folder for each row and asks where a dialog would open, then checks the suggested
// names with fixed days, so that the result does not depend on today's date.
void TestSaveFile::aDialogOffersADatedNameInTheDocumentsFolder() {
    QFETCH(QString, documents);
    QFETCH(bool, made);
    QFETCH(QString, folder);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
    // Both variables must point into the temporary home before startFolder is asked, or the user's
    // own folders would decide the answer.
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
    if (!documents.isEmpty()) {
        QFile dirs(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        // $HOME is written as it stands, for the reader of the file to replace with the temporary
        // home set above.
        dirs.write(QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/%1\"\n").arg(documents).toUtf8());
    }
    // With no folder named by the desktop, the usual name Documents is the one to make.
    if (made)
        QVERIFY(QDir(home.path())
                    .mkpath(documents.isEmpty() ? QStringLiteral("Documents") : documents));
    const QString start = QDir(home.path()).filePath(folder);
    // Both sides go through absolutePath, so a different spelling of the same folder, such as a
    // slash at the end, does not matter.
    QCOMPARE(QDir(savefile::startFolder()).absolutePath(), QDir(start).absolutePath());
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);

    // The date in the name, padded, so that a folder of them sorts by day.
    const QString there = QStringLiteral("/home/はなこ");
    // One-digit months and days show the padding: 5 January 2027 gives 2027-01-05. Unpadded,
    // 2027-1-10 would sort before 2027-1-5.
    for (const auto& [stem, suffix, day, name] :
         {std::tuple{"きろく", "csv", QDate(2026, 12, 20), "きろく-2026-12-20.csv"},
          std::tuple{"プリント", "pdf", QDate(2027, 1, 5), "プリント-2027-01-05.pdf"},
          std::tuple{"クラス", "csv", QDate(2027, 3, 9), "クラス-2027-03-09.csv"}})
        QCOMPARE(
            savefile::suggestedPath(QString::fromUtf8(stem), QString::fromUtf8(suffix), day, there),
            there + QLatin1Char('/') + QString::fromUtf8(name));
}

// No window is opened here, so the test runs without a display.
QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
