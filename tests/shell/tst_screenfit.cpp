// SPDX-License-Identifier: GPL-3.0-or-later
// Every window on a screen too small for it (640 x 480, the offscreen platform configured by
// CTest): drawn smaller by one factor, every control at its designed place, size and lettering
// times that factor, pictures and the window's own drawing too, and large display back at the
// normal size. The frames on real screens with a window manager are checked by screens_x11.
#include "problems/form10.h"
#include "shell/form6.h"
#include "shell/form9.h"
#include "squares/form8.h"
#include "support/drill.h"
#include "support/sheet.h"

#include <QScreen>
#include <QTest>

#include <cmath>

namespace {

FormBase* open(Program& p, FormId id, int sizemode) {
    if (id == FormId::Form12) return printRun(p, 2, 0);
    p.m.menumode = 1;
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    p.m.unitno = id == FormId::Form10 ? 20 : 1;
    p.m.probcount = 100;
    if (id == FormId::Form6) {
        auto* drill = p.show<Form8>(FormId::Form8);
        QTest::mouseClick(drill->Image4, Qt::LeftButton);
        return p.forms.loaded(FormId::Form6);
    }
    return p.forms.show(id);
}

int scaled(int pixels, double f) {
    return static_cast<int>(std::lround(pixels * f));
}

}  // namespace

class ScreenFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void everyWindowIsDrawnSmallerByOneFactor_data();
    void everyWindowIsDrawnSmallerByOneFactor();
    void theProgressBarShrinksWithTheWindow();
};

void ScreenFit::everyWindowIsDrawnSmallerByOneFactor_data() {
    QTest::addColumn<int>("form");
    QTest::addColumn<int>("sizemode");
    QTest::newRow("splash") << int(FormId::Form1) << 1;
    QTest::newRow("menu") << int(FormId::Form11) << 1;
    QTest::newRow("unit selection, large") << int(FormId::Form9) << 2;
    QTest::newRow("hundred squares, large") << int(FormId::Form8) << 2;
    QTest::newRow("hundred problems, normal") << int(FormId::Form10) << 1;
    QTest::newRow("how-to pictures") << int(FormId::Form6) << 1;
    QTest::newRow("worksheet") << int(FormId::Form12) << 1;
}

void ScreenFit::everyWindowIsDrawnSmallerByOneFactor() {
    QFETCH(int, form);
    QFETCH(int, sizemode);
    Program p;
    FormBase* f = open(p, FormId(form), sizemode);
    QVERIFY(f);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    const double fit = f->fit();
    QVERIFY(fit < 1);
    const QRect screen = f->screen()->availableGeometry();
    QVERIFY2(screen.contains(f->frameGeometry()), "the window's frame leaves the screen");
    // Large display has no room here: the window is the normal one, drawn smaller.
    QCOMPARE(f->unitTwips(), 1.0);
    QCOMPARE(f->size(), twips::toPixels(QSizeF(f->innerWidth(), f->innerHeight()), fit));
    for (QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->objectName().isEmpty() || !w->property("twipsPlace").isValid()) continue;
        const char* name = qPrintable(w->objectName());
        QVERIFY2(w->geometry() == twips::toPixels(ui::placeOf(w), fit), name);
        if (ui::fontPointsOf(w) > 0)
            QVERIFY2(w->font().pixelSize() == twips::fontPixels(ui::fontPointsOf(w), fit), name);
        // A picture at its own size shrinks with its box, which the picture's size set.
        const auto* box = qobject_cast<const ui::ImageBox*>(w);
        if (box && !box->stretched() && !box->pixmap().isNull()) {
            const QSize picture(qRound(ui::placeOf(w).width / twips::perPixel),
                                qRound(ui::placeOf(w).height / twips::perPixel));
            QVERIFY2(box->pixmap().size() ==
                         QSize(scaled(picture.width(), fit), scaled(picture.height(), fit)),
                     name);
        }
    }
    QCOMPARE(f->font().pixelSize(), twips::fontPixels(9, fit));
    if (auto* drill = qobject_cast<DrillForm*>(f)) {
        QVERIFY(!drill->Command1->icon().isNull());
        const QSize start = drill->Command1->icon().availableSizes().value(0);
        QCOMPARE(drill->Command1->iconSize(),
                 QSize(scaled(start.width(), fit), scaled(start.height(), fit)));
    }
}

void ScreenFit::theProgressBarShrinksWithTheWindow() {
    Program p;
    auto* f = openDrill<Form10>(p, FormId::Form10, 17, 30);
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    const double k = f->fit() / twips::perPixel;  // pixels per unit of its drawing
    QVERIFY(k < 1 / twips::perPixel);
    // The bar runs from 800 to 8300 units across, around 3500 down.
    const int left = int(std::lround(800 * k)), right = int(std::lround(8300 * k));
    const int middle = int(std::lround(3500 * k));
    const QColor back(192, 208, 200), done(175, 225, 255), track(175, 175, 175);
    QCOMPARE(pixel(f, left - 1, middle), back);
    QCOMPARE(pixel(f, left, middle), done);
    QCOMPARE(pixel(f, right, middle), track);
    QCOMPARE(pixel(f, right + 1, middle), back);
}

QTEST_MAIN(ScreenFit)
#include "tst_screenfit.moc"
