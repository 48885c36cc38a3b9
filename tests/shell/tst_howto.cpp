// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/form6.h"
#include "shell/form9.h"
#include "shell/picturefiles.h"
#include "squares/form8.h"
#include "support/drill.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Clicks through the how-to-use pictures (Form6) as a user would, then checks the picture shown
// and the state of the window that opened them. Each test builds its own Program, and the windows
// pass state through p.m: the caller leaves helpfrom and helppage there, and page "3" also depends
// on menumode. The caller is hidden while the pictures are open, and closing them must bring back
// the same object in the same state. Values in p.m therefore have to be set before a window is
// shown, as openUnits does.
Form9* openUnits(Program& p, int menumode, int sizemode = 1) {
    p.m.menumode = static_cast<std::int16_t>(menumode);
    p.m.sizemode = static_cast<std::int16_t>(sizemode);
    return p.show<Form9>(FormId::Form9);
}

Form6* pictures(Program& p) {
    return p.forms.loadedAs<Form6>(FormId::Form6);
}

// Whether the box shows exactly the picture of that file.
bool shows(const ui::ImageBox* box, const char* file) {
    // A file that cannot be loaded gives a null image and fails here, so a missing picture can
    // never pass as a match for an empty box.
    const QImage want(PictureStore::path(file));
    // Both sides are brought to one format first, because a pixmap need not keep the format its
    // file was read in.
    return !want.isNull() && box->pixmap().toImage().convertToFormat(QImage::Format_RGB32) ==
                                 want.convertToFormat(QImage::Format_RGB32);
}

// What a child sees of a drill window, to tell that it comes back exactly as it was left.
struct DrillView {
    int curno, rightcount;
    bool missed;
    drillgrid::Marks mark;
    QStringList texts;
    QList<Bgr> cells;
    QList<QRect> places;
    QList<int> fontPixels;
    QSize size;
    // A child of a hidden window counts as not visible, so a DrillView must be taken while the
    // drill window itself is showing.
    bool pictureShown;

    explicit DrillView(const Form8* f)
        : curno(f->curno),
          rightcount(f->rightcount),
          missed(f->missed),
          mark(f->mark),
          size(f->size()),
          pictureShown(f->Image2->isVisible()) {
        for (const QLabel* l : f->Label1) texts << l->text();
        for (const QLabel* l : f->Label3) texts << l->text();
        for (const QLabel* l : f->Label2) {
            texts << l->text();
            cells << backOf(l);
        }
        // Label4, the clock, goes in last: halfDoneDrillComesBackAsItWasLeft takes the last text
        // off to compare everything but the time.
        texts << f->Text1->text() << f->Label4->text();
        for (const QWidget* w : f->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            places << w->geometry();
            fontPixels << w->font().pixelSize();
        }
    }
    // Compares member by member, so a field added above joins the comparison by itself.
    bool operator==(const DrillView&) const = default;
};

}  // namespace

class HowTo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { fonts::installSubstitutes(); }
    void pictureWindowStandsAsDesigned();
    void unitSelectionShowsThePageOfItsWayOfWorking_data();
    void unitSelectionShowsThePageOfItsWayOfWorking();
    void pageFollowsHelppage_data();
    void pageFollowsHelppage();
    void halfDoneDrillComesBackAsItWasLeft_data();
    void halfDoneDrillComesBackAsItWasLeft();
    void enlargedUnitSelectionIsNotEnlargedAgain();
    void titleBarCloseActsAsModoru_data();
    void titleBarCloseActsAsModoru();
    void timeLimitUnderThePicturesLeavesOnlyTheUnitSelection();
    void hundredProblemWindowHasNoIcon();
};

void HowTo::pictureWindowStandsAsDesigned() {
    Program p;
    Form9* units = openUnits(p, 1, 2);
    QTest::mouseClick(units->Image1, Qt::LeftButton);
    Form6* f = pictures(p);
    QVERIFY(f && f->isVisible());
    // Never enlarged, whatever sizemode says.
    QCOMPARE(f->size(), QSize(813, 593));
    QCOMPARE(f->windowTitle(), QStringLiteral("ロッカム百ます"));
    QCOMPARE(f->Image3->pos(), QPoint(16, 16));
    QCOMPARE(f->Image3->size(), QSize(780, 520));  // the size of its picture
    // The picture ends at 16 + 520 = 536, which leaves 16 pixels above this button at 552; its
    // lower edge, 552 + 33 = 585, still lies within the height of 593.
    QCOMPARE(f->Command1->geometry(), QRect(688, 552, 105, 33));
    QCOMPARE(f->Command1->text(), QStringLiteral("もどる"));
    QCOMPARE(f->Command1->backColour(), colours::buttonGrey);
    QCOMPARE(f->Command1->font().family(), QString::fromUtf8(fonts::gothic));
    QCOMPARE(f->Command1->font().pixelSize(), 24);
    QVERIFY(f->Command1->font().bold());
    // The page lies clear of "もどる".
    QVERIFY(!f->Image3->geometry().intersects(f->Command1->geometry()));
}

// Page "3" is the one whose picture changes with menumode, so the page stays fixed here and only
// the mode varies.
void HowTo::unitSelectionShowsThePageOfItsWayOfWorking_data() {
    QTest::addColumn<int>("menumode");
    QTest::addColumn<QString>("file");  // empty: no picture
    QTest::newRow("practice") << 1 << QString::fromUtf8(picturefiles::pageUnitsPractice);
    QTest::newRow("square sheet") << 2 << QString::fromUtf8(picturefiles::pageUnitsSquareSheet);
    QTest::newRow("problem sheet") << 3 << QString();
}

void HowTo::unitSelectionShowsThePageOfItsWayOfWorking() {
    QFETCH(int, menumode);
    QFETCH(QString, file);
    Program p;
    Form9* units = openUnits(p, menumode);
    QTest::mouseClick(units->Image1, Qt::LeftButton);
    // The caller leaves its own number, 9 here and 8 from the drill window, along with the page
    // for Form6 to show.
    QCOMPARE(p.m.helpfrom, 9);
    QCOMPARE(p.m.helppage, QStringLiteral("3"));
    // The caller is hidden, not unloaded.
    QCOMPARE(p.forms.loaded(FormId::Form9), units);
    QVERIFY(!units->isVisible());
    Form6* f = pictures(p);
    QVERIFY(f && f->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    if (file.isEmpty()) {
        QVERIFY(f->Image3->pixmap().isNull());
        // The box must not show words in place of the missing picture either.
        QCOMPARE(f->Image3->text(), QString());
    } else {
        QVERIFY(shows(f->Image3, file.toUtf8().constData()));
    }
    QVERIFY(f->Command1->isVisible());

    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QVERIFY(!p.forms.loaded(FormId::Form6));
    // Compares pointers: the very window that was hidden has to return, not a new one of the same
    // kind.
    QCOMPARE(p.forms.loaded(FormId::Form9), units);
    QVERIFY(units->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    // Swapping one window for the other must not count as the end of the program.
    QCOMPARE(p.ended, 0);
}

void HowTo::pageFollowsHelppage_data() {
    QTest::addColumn<QString>("helppage");
    QTest::addColumn<int>("menumode");
    QTest::addColumn<QString>("file");
    QTest::newRow("4 in practice") << "4" << 1 << QString::fromUtf8(picturefiles::pageDrill);
    // The same page under another menumode gives the same picture, unlike page "3".
    QTest::newRow("4 in any way") << "4" << 3 << QString::fromUtf8(picturefiles::pageDrill);
    QTest::newRow("5, the sheet") << "5" << 2 << QString::fromUtf8(picturefiles::pageSheet);
    QTest::newRow("5 in problem sheets") << "5" << 3 << QString::fromUtf8(picturefiles::pageSheet);
    QTest::newRow("no page") << "" << 1 << QString();
    QTest::newRow("unknown page") << "7" << 1 << QString();
}

void HowTo::pageFollowsHelppage() {
    QFETCH(QString, helppage);
    QFETCH(int, menumode);
    QFETCH(QString, file);
    Program p;
    // Form6 is opened directly, with no caller, so the page and mode are written by hand before it
    // is shown.
    p.m.helppage = helppage;
    p.m.menumode = static_cast<std::int16_t>(menumode);
    auto* f = p.show<Form6>(FormId::Form6);
    if (file.isEmpty())
        QVERIFY(f->Image3->pixmap().isNull());
    else
        QVERIFY(shows(f->Image3, file.toUtf8().constData()));
    // An empty or unknown page, such as "7", leaves the box empty without anything being reported.
    QVERIFY(p.reported.isEmpty());
}

void HowTo::halfDoneDrillComesBackAsItWasLeft_data() {
    QTest::addColumn<int>("sizemode");
    QTest::newRow("normal") << 1;
    QTest::newRow("large") << 2;
}

// Takes a DrillView before the visit to the pictures and another after it, and expects them to be
// equal except for the clock, which must have moved on.
void HowTo::halfDoneDrillComesBackAsItWasLeft() {
    QFETCH(int, sizemode);
    Program p;
    // The program reads its time from this clock, so the test decides how much has passed: from
    // 10:00:00 to 10:01:05 must read 0:01:05.
    p.clock.now = QTime(10, 0, 0);
    Form8* f = openDrill<Form8>(p, FormId::Form8, 3, 50, sizemode);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    for (int i = 0; i < 7; ++i) {
        // The fourth round enters 0 before the right answer, so that the state to be kept is more
        // than a plain run of right answers.
        if (i == 3) answer(f, QStringLiteral("0"));
        answer(f, rightAnswer(f));
    }
    QTest::keyClicks(f->Text1, QStringLiteral("1"));  // half typed
    p.clock.now = QTime(10, 0, 40);
    // Called by hand so that the clock label is up to date without waiting for a tick.
    f->Timer2_Timer();
    const DrillView left(f);

    // In large display a click beyond the picture, within the grown frame, counts too.
    const QPoint at = sizemode == 2 ? QPoint(75, 65) : QPoint(30, 30);
    if (sizemode == 2) QVERIFY(!QRect(QPoint(0, 0), f->Image4->pixmap().size()).contains(at));
    QTest::mouseClick(f->Image4, Qt::LeftButton, {}, at);
    QCOMPARE(p.m.helpfrom, 8);
    QCOMPARE(p.m.helppage, QStringLiteral("4"));
    QVERIFY(!f->isVisible());
    Form6* pics = pictures(p);
    QVERIFY(pics && pics->isVisible());
    QVERIFY(shows(pics->Image3, picturefiles::pageDrill));

    // The clock keeps running behind the pictures.
    p.clock.now = QTime(10, 1, 5);
    // Only a real tick can prove that the timer still runs while its window is hidden, so this one
    // is waited for.
    QSignalSpy tick(f->Timer2, &ClockTimer::timeout);
    QVERIFY(tick.wait(2500));
    QCOMPARE(f->Label4->text(), QStringLiteral("0:01:05"));

    QTest::mouseClick(pics->Command1, Qt::LeftButton);
    QVERIFY(!p.forms.loaded(FormId::Form6));
    QCOMPARE(p.forms.loaded(FormId::Form8), f);
    QVERIFY(f->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    DrillView back(f);
    QCOMPARE(back.texts.takeLast(), QStringLiteral("0:01:05"));
    DrillView expected = left;
    // Drops the old clock text, matching the takeLast on the other side, so that the remaining
    // lists line up.
    expected.texts.removeLast();
    QVERIFY(back == expected);
    QCOMPARE(f->Timer2->interval(), 1);

    // And the drill goes on where it stood.
    const int k = f->curno;
    // The half-typed 1 is still in the box, as it should be, and has to go before a whole answer
    // is typed.
    f->Text1->clear();
    answer(f, rightAnswer(f));
    QCOMPARE(f->curno, k + 1);
}

void HowTo::enlargedUnitSelectionIsNotEnlargedAgain() {
    Program p;
    Form9* units = openUnits(p, 1, 2);
    const QSize size = units->size();
    const QRect button = units->Command1[33]->geometry();
    const int letters = units->Command1[33]->font().pixelSize();
    // Two visits make repeated growth plain: at 1.25 each time, a width of 990 would become 1237.5
    // and then about 1547.
    for (int visit = 0; visit < 2; ++visit) {
        QTest::mouseClick(units->Image1, Qt::LeftButton);
        QTest::mouseClick(pictures(p)->Command1, Qt::LeftButton);
    }
    QCOMPARE(p.forms.loaded(FormId::Form9), units);
    QCOMPARE(units->size(), size);
    QCOMPARE(units->Command1[33]->geometry(), button);
    QCOMPARE(units->Command1[33]->font().pixelSize(), letters);
}

void HowTo::titleBarCloseActsAsModoru_data() {
    QTest::addColumn<int>("caller");
    QTest::newRow("unit selection") << int(FormId::Form9);
    QTest::newRow("hundred squares") << int(FormId::Form8);
}

void HowTo::titleBarCloseActsAsModoru() {
    QFETCH(int, caller);
    Program p;
    p.m.menumode = 1;
    p.m.sizemode = 1;
    p.m.unitno = 1;
    p.m.probcount = 100;
    FormBase* from = p.forms.show(FormId(caller));
    // The icon has a different name in each window. Image1 in the drill window is the back icon,
    // so the unit selection's name would click the wrong thing there.
    auto* icon = from->findChild<ui::ImageBox*>(caller == int(FormId::Form9) ? "Image1" : "Image4");
    QTest::mouseClick(icon, Qt::LeftButton);
    QVERIFY(!from->isVisible());
    // Takes the path of the title bar instead of Command1; close() returns true only if the window
    // agreed to close.
    QVERIFY(pictures(p)->close());
    QVERIFY(!p.forms.loaded(FormId::Form6));
    QCOMPARE(p.forms.loaded(FormId(caller)), from);
    QVERIFY(from->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    QCOMPARE(p.ended, 0);
}

// The drill runs out of time while it is hidden. The pictures must go with it, since their caller
// is no longer there to return to.
void HowTo::timeLimitUnderThePicturesLeavesOnlyTheUnitSelection() {
    Program p;
    p.clock.now = QTime(10, 0, 30);
    Form8* f = openDrill<Form8>(p, FormId::Form8, 2, 100);
    QTest::mouseClick(f->Command1, Qt::LeftButton);
    QTest::mouseClick(f->Image4, Qt::LeftButton);
    QVERIFY(pictures(p)->isVisible());
    // Exactly fifty minutes after the drill was started.
    p.clock.now = QTime(10, 50, 30);
    // This call unloads both the drill and the pictures, so f must not be used after it.
    f->Timer2_Timer();
    QVERIFY(!p.forms.loaded(FormId::Form8));
    QVERIFY(!p.forms.loaded(FormId::Form6));
    QVERIFY(p.forms.loaded(FormId::Form9)->isVisible());
    QCOMPARE(p.visibleCount(), 1);
    QCOMPARE(p.ended, 0);
}

void HowTo::hundredProblemWindowHasNoIcon() {
    Program p;
    FormBase* f = openDrill<DrillForm>(p, FormId::Form10, 20, 100);
    QStringList images;
    for (const auto* box : f->findChildren<ui::ImageBox*>()) images << box->objectName();
    // findChildren does not return the boxes in order of name, so they are sorted before the
    // comparison.
    images.sort();
    // The back icon and the two pictures of the drill; no how-to-use icon.
    QCOMPARE(images, QStringList({"Image1", "Image2", "Image3"}));
}

QTEST_MAIN(HowTo)
#include "tst_howto.moc"
