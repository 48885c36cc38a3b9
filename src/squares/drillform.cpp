// SPDX-License-Identifier: GPL-3.0-or-later
#include "squares/drillform.h"

#include "shell/clock.h"
#include "shell/form6.h"
#include "shell/numberpad.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"

#include <QCloseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace {
using fonts::Face;

// The problem display, left to right: Label1 0, 2, 1, 3.
constexpr double problemLeft[4] = {840, 3720, 2280, 5160};
// Runs a drill from the start button to its end, for a window that supplies the grid and the
// problems through virtual methods. Form_Load picks the run mode; Command1_Click resets the
// counters, has makeset build a set and starts the clock. Each Enter reaches text1_KeyPress, which
// judges the answer and moves curno on until it passes 100. A drill on screen can also end by the
// time limit, the back icon, closing or destruction, and all of these meet in endRun, where a
// valid runStarted_ marks a drill not yet reported.
constexpr double problemTop = 2280;
constexpr double problemWidth = 1455, problemHeight = 975;

constexpr Bgr headingBlue = 0xFF0000;
constexpr Bgr frameGreen = 0x80FF80;
constexpr Bgr frameGrey = 0xC0C0C0;
constexpr Bgr wrongBox = 0xFFD0FF;
constexpr Bgr rightBox = 0xFFFFFF;

constexpr int enterKey = 13;
constexpr int restartMs = 2000;
constexpr int limitMinutes = 50;

// Right of the clock, clear of the heading, the how-to icon and the problem frame.
constexpr twips::Rect bestPlace[2] = {{6000, 1440, 2640, 615}, {8640, 1440, 1560, 615}};
constexpr Bgr bestRed = 0x0000FF;
// Right of the problem frame, below the how-to icon, above the pictures; and above the clock,
// below the heading.
constexpr twips::Rect outcomePlace[3] = {
    {8520, 2160, 3240, 555}, {8520, 2760, 3240, 555}, {8520, 3315, 3240, 360}};
constexpr double outcomePoints[3] = {14.25, 12, 12};  // the others hold longer words
constexpr twips::Rect planPlace = {6000, 780, 4080, 600};
constexpr Bgr planGreen = 0x006000;

// "12びょう" under a minute, else "1:05".
QString gapText(int gap) {
    return gap < 60 ? QStringLiteral("%1びょう").arg(gap) : drillclock::shortText(gap);
}
}  // namespace

DrillForm::DrillForm(Forms& f, FormId id, const Layout& layout)
    : FormBase(f, id), largeList_(layout.largeList) {
    const auto centred = Qt::AlignCenter;
    Command1 = new ui::GraphicalButton(this, QStringLiteral("Command1"), {360, 360, 1575, 615}, {},
                                       colours::buttonGrey, {Face::Mincho, 12, true});
    Command1->setAccessibleName(QStringLiteral("はじめ"));
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), {10080, 240, 1575, 495}, false);
    Image1->setAccessibleName(QStringLiteral("もどる"));
    Label5 =
        ui::makeLabel(this, QStringLiteral("Label5"), layout.heading, {},
                      {.font = {Face::Mincho, 20.25, true}, .align = centred, .text = headingBlue});
    // Frames first, so that what they frame lies on them.
    Shape2 = new ui::Shape(this, QStringLiteral("Shape2"), {2520, 1440, 3375, 615},
                           {.fill = ui::Shape::Fill::HorizontalLines, .fillColour = frameGreen});
    Shape1 = new ui::Shape(this, QStringLiteral("Shape1"), {720, 2160, 7695, 1215},
                           {.rounded = true,
                            .border = frameGreen,
                            .fill = ui::Shape::Fill::Solid,
                            .fillColour = frameGrey});
    Label4 = ui::makeLabel(this, QStringLiteral("Label4"), {3000, 1440, 2415, 615},
                           QStringLiteral("0:00:00"),
                           {.font = {Face::Mincho, 27.75, true}, .align = centred});
    for (int i = 0; i < 4; ++i) {
        Label1[i] = ui::makeLabel(this, QStringLiteral("Label1(%1)").arg(i),
                                  {problemLeft[i], problemTop, problemWidth, problemHeight}, {},
                                  {.font = {Face::Mincho, 48, true}, .align = centred});
        Label1[i]->hide();
    }
    Label1[3]->setText(QStringLiteral("＝"));
    Text1 = new ui::AnswerBox(this, QStringLiteral("Text1"), {6600, 2280, 1575, 975},
                              {Face::Mincho, 36, true});
    Text1->setAccessibleName(QStringLiteral("こたえ"));
    Text1->hide();
    Image2 = new ui::ImageBox(this, QStringLiteral("Image2"), layout.rightPicture, true);
    Image3 = new ui::ImageBox(this, QStringLiteral("Image3"), layout.passPicture, true);
    Image3->setAccessibleName(QStringLiteral("ごうかく"));
    Image3->hide();
    Best[0] = ui::makeLabel(
        this, QStringLiteral("Best(0)"), bestPlace[0], QStringLiteral("じこベスト！"),
        {.font = {Face::Mincho, 20.25, true}, .align = Qt::AlignCenter, .text = bestRed});
    Best[1] = ui::makeLabel(this, QStringLiteral("Best(1)"), bestPlace[1], {},
                            {.font = {Face::Mincho, 12, true}, .align = Qt::AlignCenter});
    for (QLabel* l : Best) {
        l->setAccessibleName(QStringLiteral("じこベスト"));
        l->hide();
    }
    for (int i = 0; i < 3; ++i) {
        Outcome[i] = ui::makeLabel(
            this, QStringLiteral("Outcome(%1)").arg(i), outcomePlace[i], {},
            {.font = {Face::Mincho, outcomePoints[i], true}, .align = Qt::AlignCenter});
        Outcome[i]->hide();
    }
    PlanDay = ui::makeLabel(
        this, QStringLiteral("PlanDay"), planPlace, {},
        {.font = {Face::Mincho, 14.25, true}, .align = Qt::AlignCenter, .text = planGreen});
    PlanDay->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(layout.answerClearMs);
    Timer2 = new ClockTimer(forms.clock, this);
    Timer3 = new QTimer(this);
    Timer3->setInterval(1);
    Timer4 = new QTimer(this);
    Timer4->setInterval(restartMs);

    connect(Command1, &QPushButton::clicked, this, &DrillForm::Command1_Click);
    connect(Image1, &ui::ImageBox::clicked, this, &DrillForm::Image1_Click);
    connect(Text1, &ui::AnswerBox::enterPressed, this, [this] { text1_KeyPress(enterKey); });
    connect(Timer1, &QTimer::timeout, this, &DrillForm::Timer1_Timer);
    connect(Timer2, &ClockTimer::timeout, this, &DrillForm::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &DrillForm::Timer3_Timer);
    connect(Timer4, &QTimer::timeout, this, &DrillForm::Timer4_Timer);
}

DrillForm::~DrillForm() {
    // The program ended with the drill still open, as behind the how-to pictures.
    endRun(Ending::Abandoned);
    pad_.reset();
}

// The run mode must be settled before offerPad, which gives a pad only to a drill on screen. In a
// print run Timer3 triggers the start action from the event loop, after loading has returned.
void DrillForm::Form_Load() {
    kaizou();
    m.limitmin = limitMinutes;
    runmode = 1;
    clearGrid();
    if (m.menumode == 2 || m.menumode == 3) {
        runmode = 2;
        Timer3->start();
    }
    Label5->setText(QStringLiteral("ロッカム百ます"));
    offerPad();
}

void DrillForm::offerPad() {
    // A touch screen unplugged during a drill takes nothing away from it.
    if (pad_ || runmode != 1 || !forms.padWanted()) return;
    pad_ = std::make_unique<NumberPad>(this, Text1);
    setSideRoom(pad_->sideWidth());
    if (isVisible()) pad_->appear();
}

void DrillForm::kaizou() {
    Command1->setPicture(forms.pictures.load(picturefiles::start), QStringLiteral("はじめ"));
    Image1->setPicture(forms.pictures.load(picturefiles::back), QStringLiteral("もどる"));
    largedisplay::enlarge(*this, largeList_);
}

// Starts a run, from the button or from Timer3. What the last run left behind is cleared first,
// then the set is made, and the clock starts after that.
void DrillForm::Command1_Click() {
    offerPad();  // a touch screen plugged in since the window opened
    rightcount = 0;
    missed = false;
    Image3->hide();
    Image2->hide();
    Command1->hide();
    for (QLabel* l : Best) l->hide();
    for (QLabel* l : Outcome) l->hide();
    endedSeconds_ = -1;
    mark.fill(1);
    for (QLabel* l : Label1) l->show();
    Text1->show();
    // A printed sheet is made from a number printed on it, so it can be made again from paper.
    numbered_.reset();
    m.sheetno.clear();
    // setSource hands out the generator built from n, and the same n is encoded into sheetno, so a
    // set drawn from it can be drawn again from that text. Both must be ready before makeset.
    if (runmode == 2) {
        forms.random.reseed();
        const bool small = sheetnumber::hasSheet(m.unitno, m.menumode == 3, m.probcount);
        const auto n =
            sheetnumber::draw(m.unitno, m.menumode == 3, forms.random, small ? m.probcount : 100);
        numbered_.emplace(sheetnumber::generatorOf(n));
        m.sheetno = sheetnumber::encode(n);
    }
    makeset();
    // Taken after makeset, so building the set costs the child no time.
    start = drillclock::startAt(forms.clock.timeOfDay());
    if (runmode == 1) {
        // From here until endRun the drill counts as in progress. The date and time go into the
        // report, while the steady clock does the measuring.
        runStarted_ = forms.clock.dateTime();
        startedSteady_ = forms.clock.steady();
        elapsedMs_ = 0;
        timedTenths_ = 0;
        cellTimes_.clear();
    }
    shownSeconds_ = 0;
    // ClockTimer ticks at once for this interval, and Timer2_Timer subtracts start, so start has
    // to be set by now.
    Timer2->setInterval(1);
    Text1->setFocus();
    wari();
    if (runmode == 2 && forms.show(FormId::Form12)) forms.unload(id());
}

// Judges the text in the answer box against answerOf(curno). A wrong answer leaves curno alone, so
// the same problem is asked again; a right one advances it. Enter is ignored while curno is 0,
// before the first start, and at 101, after the last problem.
void DrillForm::text1_KeyPress(int keyAscii) {
    if (keyAscii != enterKey || curno < 1 || curno > 100) return;
    expected = answerOf(curno);
    if (Text1->text() != expected) {
        // First: the sound follows the key as closely as it can.
        if (runmode == 1) forms.play(Sound::Wrong);
        // The mark stays 2 even when a later try is right, so the cell colour, the mistake count
        // and the report all see it.
        mark[curno] = 2;
        missed = true;
        Text1->setBack(wrongBox);
        Image2->setPicture(forms.pictures.load(picturefiles::wrong));
        Image2->setAccessibleName(QStringLiteral("もういちど"));
        Image2->show();
    } else {
        if (runStarted_.isValid()) timeAnswer();
        solved(curno);
        Image2->setPicture(forms.pictures.load(picturefiles::right));
        Image2->setAccessibleName(QStringLiteral("せいかい"));
        Image2->show();
        ++curno;
        ++rightcount;
        wari();
        // May skip problems the unit leaves out, so curno can jump to 101 here; the tests for the
        // end must follow it.
        nextProblem();
        // The last answer of a drill without a miss has the fanfare in place of the chime.
        if (runmode == 1) forms.play(curno > 100 && !missed ? Sound::Pass : Sound::Right);
        Text1->setBack(rightBox);
    }
    Timer1->start();
    if (curno > 100) {
        // An interval of 0 stops the ticks, so the time shown freezes and the limit can no longer
        // strike.
        Timer2->setInterval(0);
        for (QLabel* l : Label1) l->hide();
        Text1->hide();
        finished();
        if (runmode == 1) {
            // The whole drill in words, since the picture only answers the last problem.
            int wrong = 0;
            for (int k = drillgrid::firstAsked(m.probcount); k <= 100; ++k) wrong += mark[k] == 2;
            Outcome[0]->setText(mistakesText(wrong));
            Outcome[0]->show();
            // Set before endRun emits ended, because a receiver may answer it with compareWith or
            // aimedAt, which do nothing while this is -1.
            endedSeconds_ = keptSeconds();
        }
        endRun(missed ? Ending::Mistakes : Ending::Passed);
        Timer4->start();
        if (!missed) {
            Image3->setPicture(forms.pictures.load(picturefiles::pass));
            Image3->show();
            Image2->hide();
        }
    }
}

// By the steady clock, so that a time of day set meanwhile makes no problem's time.
void DrillForm::timeAnswer() {
    // Taking the larger value keeps the total from falling, so no problem gets a negative time.
    elapsedMs_ = std::max(elapsedMs_, qint64((forms.clock.steady() - startedSteady_).count()));
    // Rounded from the start, so that the times add up to the drill's time however many.
    const int tenths = int((elapsedMs_ + 50) / 100);
    // Right answers at 1240 and 2480 ms come to 12 and 25 tenths, stored as 12 and 13; rounding
    // each gap alone would give 12 twice and lose a tenth.
    cellTimes_.push_back(tenths - timedTenths_);
    timedTenths_ = tenths;
}

// The set is copied and stays for later starts, since no method here clears it.
void DrillForm::fixSet(const Module1& set, const QString& tag) {
    fixed_ = set;
    fixedTag_ = tag;
}

void DrillForm::setPlanDay(int day) {
    PlanDay->setText(day > 0 ? QStringLiteral("けいかく %1にちめ").arg(day) : QString());
    PlanDay->setVisible(day > 0);
}

// Has an effect only between the end of a drill on screen and the next start, while endedSeconds_
// is not negative. A negative earlier time means there is nothing to compare with.
void DrillForm::compareWith(int earlierSeconds) {
    if (endedSeconds_ < 0 || earlierSeconds < 0) return;
    Outcome[1]->setText(againstText(endedSeconds_, earlierSeconds));
    Outcome[1]->show();
}

void DrillForm::aimedAt(int targetSeconds) {
    if (endedSeconds_ < 0 || targetSeconds <= 0) return;
    Outcome[2]->setText(targetText(endedSeconds_, targetSeconds));
    Outcome[2]->show();
}

QString DrillForm::targetText(int seconds, int targetSeconds) {
    // Reaching the target exactly counts: with a target of 90, 90 seconds gives もくひょう 1:30 クリア！
    // and 102 gives もくひょうまで あと 12びょう.
    if (seconds <= targetSeconds)
        return QStringLiteral("もくひょう %1 クリア！").arg(drillclock::shortText(targetSeconds));
    return QStringLiteral("もくひょうまで あと %1").arg(gapText(seconds - targetSeconds));
}

QString DrillForm::mistakesText(int wrong) {
    return wrong == 0 ? QStringLiteral("まちがい なし")
                      : QStringLiteral("まちがい %1こ").arg(wrong);
}

QString DrillForm::againstText(int seconds, int earlierSeconds) {
    // The words carry the direction, so the gap loses its sign: 130 seconds against 65 gives まえより
    // 1:05 おそい.
    const int gap = std::abs(seconds - earlierSeconds);
    if (gap == 0) return QStringLiteral("まえと おなじ じかん");
    return QStringLiteral("まえより %1 %2")
        .arg(gapText(gap),
             seconds < earlierSeconds ? QStringLiteral("はやい") : QStringLiteral("おそい"));
}

void DrillForm::playBest() {
    if (runmode == 1) forms.play(Sound::Best);
}

// Empties the box for the next try. After the last answer curno is 101 and the box stays hidden.
// Stopping the repeating timer makes it fire once for an Enter.
void DrillForm::Timer1_Timer() {
    Text1->hide();
    Text1->clear();
    if (curno <= 100) {
        Text1->show();
        Text1->setFocus();
    }
    Timer1->stop();
}

void DrillForm::Timer2_Timer() {
    QString text;
    const bool limit = drillclock::advance(m, start, forms.clock.timeOfDay(), text);
    if (Label4->text() != text) Label4->setText(text);
    shownSeconds_ = static_cast<int>(drillclock::shownSeconds(m.elapsed));
    if (limit) {
        // Reported first as TimedOut; the endRun inside Image1_Click then finds no drill in
        // progress and cannot report it as Abandoned.
        endRun(Ending::TimedOut);
        Image1_Click();
    }
}

void DrillForm::Timer3_Timer() {
    Command1_Click();
}

void DrillForm::Timer4_Timer() {
    Command1->show();
    Timer4->stop();
}

// Leaves the window. A drill still running is reported as abandoned, and the next window is asked
// for before this one is unloaded.
void DrillForm::Image1_Click() {
    endRun(Ending::Abandoned);
    if (back_)
        back_();
    else
        forms.show(FormId::Form9);
    // The time limit can strike while the how-to pictures stand over this hidden window.
    closeHowToOver(*this);
    forms.unload(id());
}

Random& DrillForm::setSource() {
    // Filled by Command1_Click in a print run and emptied at each start, so a drill on screen
    // draws from the shared generator.
    if (numbered_) return *numbered_;
    return forms.random;
}

void DrillForm::closeEvent(QCloseEvent* event) {
    endRun(Ending::Abandoned);
    FormBase::closeEvent(event);
}

int DrillForm::keptSeconds() const {
    return drillclock::keptSeconds(shownSeconds_, (forms.clock.steady() - startedSteady_).count());
}

void DrillForm::endRun(Ending ending) {
    if (!runStarted_.isValid()) return;
    Ended run;
    // Clearing runStarted_ before emitting makes any further call return at once, even one that a
    // receiver of ended causes by closing the window.
    run.started = std::exchange(runStarted_, {});
    run.seconds = keptSeconds();
    // Problems before firstAsked were not put to the child; with a probcount of 20 the scan starts
    // at 81.
    for (int k = drillgrid::firstAsked(m.probcount); k <= 100; ++k)
        if (mark[k] == 2) run.missed.push_back(k);
    run.ending = ending;
    if (fixed_) run.tag = fixedTag_;
    run.cellTimes = std::exchange(cellTimes_, {});
    // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
    emit ended(run);
}

// seconds is only passed on in the signal; the label shows the beaten time and stays empty when
// beaten is negative.
void DrillForm::showBest(int seconds, int beaten) {
    Best[1]->setText(beaten < 0 ? QString()
                                : QStringLiteral("まえは\n") + drillclock::shortText(beaten));
    for (QLabel* l : Best) {
        l->show();
        l->raise();
    }
    playBest();
    emit personalBest(seconds, beaten);
}

// Takes a snapshot of the progress for the bar and asks for a repaint; paintEvent draws from the
// snapshot. Call it after rightcount changes, or the bar shows the old count.
void DrillForm::wari() {
    barmax = barTotal();
    bar = {true, rightcount, barmax};
    update();
}

void DrillForm::paintEvent(QPaintEvent* e) {
    FormBase::paintEvent(e);
    QPainter p(this);
    bar.paint(p, pixelsPerUnit());
}
