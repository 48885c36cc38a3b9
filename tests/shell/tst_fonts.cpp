// SPDX-License-Identifier: GPL-3.0-or-later
// The message about missing Japanese fonts: shown only when no face with Japanese glyphs is
// installed, and only after the first window has been painted. Run twice: with the machine's
// fonts, and with --latin-only, under a fontconfig configuration of the test's own that holds
// only the DejaVu faces.
#include "shell/fonts.h"
#include "shell/form1.h"
#include "support/program.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <vector>

namespace {
bool latinOnly = false;

QMessageBox* message() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("missingFonts") && w->isVisible())
            return qobject_cast<QMessageBox*>(w);
    return nullptr;
}
}  // namespace

class MissingFonts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void saidAfterTheFirstPaintOnlyWhenNoJapaneseFace();
};

void MissingFonts::saidAfterTheFirstPaintOnlyWhenNoJapaneseFace() {
    QCOMPARE(fonts::japaneseInstalled(), !latinOnly);
    Program p;
    auto* splash = p.show<Form1>(FormId::Form1);
    fonts::checkAfterFirstPaint(splash);
    QVERIFY(!message());  // the splash has not been painted yet
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTest::qWait(50);
    if (!latinOnly) {
        QVERIFY(!message());
        return;
    }
    QMessageBox* box = message();
    QVERIFY(box);
    QVERIFY(box->text().contains(QLatin1String("fonts-ipafont-mincho fonts-ipafont-gothic")));
    QVERIFY(box->text().contains(QLatin1String("No Japanese font")));
    QVERIFY(box->text().contains(QStringLiteral("フォントが ありません")));
    // The splash goes on to the menu behind it as it always does.
    splash->Timer1_Timer();
    QVERIFY(p.forms.loaded(FormId::Form11));
    QVERIFY(message());
    // Once: another painted window asks nothing again.
    QTest::qWait(50);
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("missingFonts") && w->isVisible()) ++boxes;
    QCOMPARE(boxes, 1);
}

int main(int argc, char* argv[]) {
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--latin-only") == 0)
            latinOnly = true;
        else
            args.push_back(argv[i]);
    }
    QTemporaryDir dir;
    if (latinOnly) {
        QFile conf(dir.filePath(QStringLiteral("fonts.conf")));
        if (!conf.open(QIODevice::WriteOnly)) return 2;
        conf.write(QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n"
                                  "<dir>/usr/share/fonts/truetype/dejavu</dir>\n"
                                  "<cachedir>%1</cachedir>\n</fontconfig>\n")
                       .arg(dir.filePath(QStringLiteral("cache")))
                       .toUtf8());
        conf.close();
        qputenv("FONTCONFIG_FILE", conf.fileName().toLocal8Bit());
    }
    int count = static_cast<int>(args.size());
    QApplication app(count, args.data());
    MissingFonts test;
    return QTest::qExec(&test, count, args.data());
}

#include "tst_fonts.moc"
