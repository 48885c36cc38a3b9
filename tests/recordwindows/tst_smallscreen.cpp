// SPDX-License-Identifier: GPL-3.0-or-later
// The records window on a screen smaller than it (640 × 480): it cannot fit, but its title bar
// must stay on the screen so that it can be moved and closed.
#include "recordwindows/recordswindow.h"
#include "recordwindows/wiring.h"
#include "shell/form11.h"
#include "support/keptprogram.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

class SmallScreen : public QObject {
    Q_OBJECT
private slots:
    void theRecordsWindowKeepsItsTitleBarOnTheScreen();
};

void SmallScreen::theRecordsWindowKeepsItsTitleBarOnTheScreen() {
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    KeptProgram k;
    auto* menu = k.p.show<Form11>(FormId::Form11);
    QTest::mouseClick(menu->RecordsButton, Qt::LeftButton);
    QWidget* w = k.wiring.recordsWindow();
    QVERIFY(w && w->isVisible());
    QVERIFY2(w->width() > room.width() || w->height() > room.height(), "the screen is not small");
    const QRect frame = w->frameGeometry();
    QVERIFY2(frame.top() >= room.top() && frame.left() >= room.left(),
             qPrintable(QStringLiteral("%1,%2").arg(frame.left()).arg(frame.top())));
    w->close();
}

QTEST_MAIN(SmallScreen)
#include "tst_smallscreen.moc"
