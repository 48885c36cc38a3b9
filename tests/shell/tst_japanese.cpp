// SPDX-License-Identifier: GPL-3.0-or-later
// Run under LANG=C: Qt's own dialogs must still speak Japanese. With HYAKUMASU_SHOTS set to a
// folder, the dialogs are saved there as PNGs to look at.
#include "shell/japanese.h"
#include "support/sheet.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

QStringList textsOf(const QWidget* w) {
    QStringList texts;
    for (const QLabel* label : w->findChildren<QLabel*>()) texts << label->text();
    for (const QAbstractButton* button : w->findChildren<QAbstractButton*>())
        texts << button->text();
    return texts;
}

void keepShot(QWidget* w, const char* name) {
    const QString folder = qEnvironmentVariable("HYAKUMASU_SHOTS");
    if (!folder.isEmpty()) w->grab().save(folder + QLatin1Char('/') + QLatin1String(name));
}

// Runs action, which opens a modal dialog (at once or when the print server has answered, off
// the window's thread), and hands the dialog to look before closing it.
template <class Dialog>
QStringList textsOfModal(const std::function<void()>& action, const char* shot) {
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog || seen) return;
        seen = true;
        texts = textsOf(dialog);
        keepShot(dialog, shot);
        dialog->reject();
    });
    poll.start();
    action();
    QTest::qWaitFor([&] { return seen; }, 10000);
    if (!seen) texts << QStringLiteral("(no dialog opened)");
    return texts;
}

}  // namespace

class TestJapanese : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void noPrinterQuestionHasJapaneseButtons();
    void saveDialogIsJapanese();
    void fileTypesAreJapanese();

private:
    QTemporaryDir home;
};

void TestJapanese::initTestCase() {
    QCOMPARE(qEnvironmentVariable("LANG"), QStringLiteral("C"));
    // The file dialog keeps its last folder in the user's settings: not ours to change.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
    // A print server where none listens: no printer, and the machine's own never asked.
    qputenv("CUPS_SERVER", QFile::encodeName(home.filePath(QStringLiteral("cups.sock"))));
    fonts::installSubstitutes();
    QVERIFY2(japanese::install(*qApp), "qtbase_ja.qm not found: qt6-translations-l10n missing?");
}

void TestJapanese::noPrinterQuestionHasJapaneseButtons() {
    Program p;
    Form12* f = printRun(p, 2, 0);
    QVERIFY(f);
    const QStringList texts = textsOfModal<QMessageBox>(
        [&] { QTest::mouseClick(f->Command1, Qt::LeftButton); }, "no-printer.png");
    QVERIFY2(texts.contains(QStringLiteral("はい(&Y)")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("いいえ(&N)")), qPrintable(texts.join(u'|')));
    QVERIFY(texts.filter(QStringLiteral("プリンターが見つかりません")).size() == 1);
}

void TestJapanese::saveDialogIsJapanese() {
    Program p;
    Form12* f = printRun(p, 3, 40);
    QVERIFY(f);
    f->offerPdf = [](const QString&) { return true; };
    const QStringList texts = textsOfModal<QFileDialog>(
        [&] { QTest::mouseClick(f->Command1, Qt::LeftButton); }, "save-dialog.png");
    for (const char* expected :
         {"アドレス:", "ファイル名(&N):", "ファイルの種類:", "保存(&S)", "キャンセル"})
        QVERIFY2(texts.contains(QString::fromUtf8(expected)),
                 qPrintable(QString::fromUtf8(expected) + QStringLiteral(" not in ") +
                            texts.join(u'|')));
}

// The save dialog's type column, which Debian's catalogue does not translate.
void TestJapanese::fileTypesAreJapanese() {
    const QFileIconProvider icons;
    QCOMPARE(icons.type(QFileInfo(home.path())), QStringLiteral("フォルダー"));
    QCOMPARE(icons.type(QFileInfo(QStringLiteral("/"))), QStringLiteral("ドライブ"));
}

QTEST_MAIN(TestJapanese)
#include "tst_japanese.moc"
