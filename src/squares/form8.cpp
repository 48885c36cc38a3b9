#include "squares/form8.h"

#include "shell/clock.h"
#include "shell/picturefiles.h"
#include "shell/picturestore.h"
#include "shell/random.h"
#include "squares/barpainter.h"
#include "squares/progressbar.h"

#include <QPainter>

namespace {
using fonts::Face;

constexpr double columnLeft[10] = {1320, 1800, 2280, 2760, 3240, 3840, 4320, 4800, 5280, 5760};
constexpr double rowTop[10] = {4320, 4680, 5040, 5400, 5760, 6240, 6600, 6960, 7320, 7680};
constexpr double headerTop = 3960;
constexpr double rowHeaderLeft = 720;
constexpr double headerWidth = 495, headerHeight = 255;
constexpr double cellWidth = 495, cellHeight = 375;

// The problem display, left to right: Label1 0, 2, 1, 3.
constexpr double problemLeft[4] = {840, 3720, 2280, 5160};
constexpr double problemTop = 2280;
constexpr double problemWidth = 1455, problemHeight = 975;

constexpr Bgr headingBlue = 0xFF0000;
constexpr Bgr frameGreen = 0x80FF80;
constexpr Bgr frameGrey = 0xC0C0C0;
constexpr Bgr wrongBox = 0xFFD0FF;
constexpr Bgr rightBox = 0xFFFFFF;

constexpr int enterKey = 13;
constexpr int answerClearMs = 10;
constexpr int restartMs = 2000;
constexpr int limitMinutes = 50;
}  // namespace

Form8::Form8(Forms& f) : FormBase(f, FormId::Form8) {
    const auto centred = Qt::AlignCenter;
    Command1 = new ui::GraphicalButton(this, QStringLiteral("Command1"), {360, 360, 1575, 615}, {},
                                       colours::buttonGrey, {Face::Mincho, 12, true});
    Image1 = new ui::ImageBox(this, QStringLiteral("Image1"), {10080, 240, 1575, 495}, false);
    Image4 = new ui::ImageBox(this, QStringLiteral("Image4"), {10320, 1080, 975, 975}, false);
    Label5 =
        ui::makeLabel(this, QStringLiteral("Label5"), {2520, 240, 7335, 495}, {},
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
    Text1->hide();
    const ui::LabelStyle headerStyle = {.font = {Face::Mincho, 14.25, true}, .align = centred};
    for (int x = 0; x < 10; ++x) {
        Label3[x] = ui::makeLabel(this, QStringLiteral("Label3(%1)").arg(x),
                                  {columnLeft[x], headerTop, headerWidth, headerHeight},
                                  QStringLiteral("?"), headerStyle);
        Label3[10 + x] = ui::makeLabel(this, QStringLiteral("Label3(%1)").arg(10 + x),
                                       {rowHeaderLeft, rowTop[x], headerWidth, headerHeight},
                                       QStringLiteral("?"), headerStyle);
    }
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) {
            const int i = x + 10 * y;
            Label2[i] = ui::makeLabel(this, QStringLiteral("Label2(%1)").arg(i),
                                      {columnLeft[x], rowTop[y], cellWidth, cellHeight}, {},
                                      {.font = {Face::Mincho, 14.25, false},
                                       .align = centred,
                                       .back = drillgrid::ahead,
                                       .border = true});
        }
    }
    Image2 = new ui::ImageBox(this, QStringLiteral("Image2"), {8040, 3600, 3495, 4455}, true);
    Image3 = new ui::ImageBox(this, QStringLiteral("Image3"), {7200, 3600, 4455, 4455}, true);
    Image3->hide();

    Timer1 = new QTimer(this);
    Timer1->setInterval(answerClearMs);
    Timer2 = new ClockTimer(forms.clock, this);
    Timer3 = new QTimer(this);
    Timer3->setInterval(1);
    Timer4 = new QTimer(this);
    Timer4->setInterval(restartMs);

    connect(Command1, &QPushButton::clicked, this, &Form8::Command1_Click);
    connect(Image1, &ui::ImageBox::clicked, this, &Form8::Image1_Click);
    connect(Text1, &ui::AnswerBox::enterPressed, this, [this] { text1_KeyPress(enterKey); });
    connect(Timer1, &QTimer::timeout, this, &Form8::Timer1_Timer);
    connect(Timer2, &ClockTimer::timeout, this, &Form8::Timer2_Timer);
    connect(Timer3, &QTimer::timeout, this, &Form8::Timer3_Timer);
    connect(Timer4, &QTimer::timeout, this, &Form8::Timer4_Timer);
}

void Form8::Form_Load() {
    Image4->setPicture(forms.pictures.load(picturefiles::howTo), QStringLiteral("つかいかた"));
    kaizou();
    m.limitmin = limitMinutes;
    runmode = 1;
    for (QLabel* cell : Label2) cell->clear();
    for (QLabel* header : Label3) header->setText(QStringLiteral("?"));
    if (m.menumode == 2 || m.menumode == 3) {
        runmode = 2;
        Timer3->start();
    }
    Label5->setText(QStringLiteral("ロッカム百ます"));
}

void Form8::kaizou() {
    Command1->setPicture(forms.pictures.load(picturefiles::start), QStringLiteral("はじめ"));
    Image1->setPicture(forms.pictures.load(picturefiles::back), QStringLiteral("もどる"));
}

void Form8::Command1_Click() {
    rightcount = 0;
    missed = false;
    Image3->hide();
    Image2->hide();
    Command1->hide();
    mark.fill(1);
    for (QLabel* l : Label1) l->show();
    Text1->show();
    for (int k = 1; k <= 100; ++k) Label2[k - 1]->clear();

    makeset();
    curno = drillgrid::skipLeftOut(drillgrid::firstAsked(m.probcount), leftOut());
    showprob();
    paintgrid();
    Label1[2]->setText(QString::fromUtf8(squares::sign(m.unitno)));

    start = drillclock::startAt(forms.clock.timeOfDay());
    Timer2->setInterval(1);
    Text1->setFocus();
    wari();
    if (runmode == 2 && forms.show(FormId::Form12)) forms.unload(FormId::Form8);
}

void Form8::makeset() {
    squares::makeset(m, forms.random, order);
    for (int c = 0; c < 10; ++c) {
        Label3[c]->setText(QString::number(m.colhead[c]));
        Label3[10 + c]->setText(m.unitno == 14 ? QStringLiteral("?")
                                               : QString::number(m.rowhead[c]));
    }
}

void Form8::showprob() {
    if (curno > 100) return;
    const int a = m.numa[curno];
    const int b = m.numb[curno];
    if (m.unitno == 14) {
        // A division shows its dividend, in the display and in the cell being asked.
        Label1[0]->setText(QString::number(a * b));
        Label1[1]->setText(QString::number(a));
        Label2[squares::cellOf(m, curno)]->setText(QString::number(a * b));
    } else {
        Label1[0]->setText(QString::number(a));
        Label1[1]->setText(QString::number(b));
    }
}

drillgrid::Mask Form8::leftOut() const {
    drillgrid::Mask out{};
    for (int k = 1; k <= 100; ++k) out[k] = squares::excluded(m.unitno, m.numa[k], m.numb[k]);
    return out;
}

void Form8::setCell(int k, Bgr colour) {
    ui::setBack(Label2[squares::cellOf(m, k)], colour);
}

void Form8::paintgrid() {
    const drillgrid::Colours c = drillgrid::colours(m.probcount, curno, mark, leftOut());
    for (int k = 1; k <= 100; ++k) setCell(k, c[k]);
}

void Form8::text1_KeyPress(int keyAscii) {
    if (keyAscii != enterKey || curno < 1 || curno > 100) return;
    const int a = m.numa[curno];
    const int b = m.numb[curno];
    expected = squares::expectedText(m.unitno, a, b);
    if (Text1->text() != expected) {
        mark[curno] = 2;
        missed = true;
        Text1->setBack(wrongBox);
        Image2->setPicture(forms.pictures.load(picturefiles::wrong));
        Image2->show();
    } else {
        if (m.unitno != 14) Label2[squares::cellOf(m, curno)]->setText(expected);
        Image2->setPicture(forms.pictures.load(picturefiles::right));
        Image2->show();
        ++curno;
        ++rightcount;
        wari();
        curno = drillgrid::skipLeftOut(curno, leftOut());
        showprob();
        paintgrid();
        Text1->setBack(rightBox);
    }
    Timer1->start();
    if (curno > 100) {
        Timer2->setInterval(0);
        for (QLabel* l : Label1) l->hide();
        Text1->hide();
        for (int y = 0; y < 10; ++y) Label3[10 + y]->setText(QString::number(m.rowhead[y]));
        Timer4->start();
        if (!missed) {
            Image3->setPicture(forms.pictures.load(picturefiles::pass));
            Image3->show();
            Image2->hide();
        }
    }
}

void Form8::Timer1_Timer() {
    Text1->hide();
    Text1->clear();
    if (curno <= 100) {
        Text1->show();
        Text1->setFocus();
    }
    Timer1->stop();
}

void Form8::Timer2_Timer() {
    const drillclock::Tick t = drillclock::tick(start, forms.clock.timeOfDay());
    m.esec = static_cast<std::int16_t>(t.esec);
    m.emin = static_cast<std::int16_t>(t.emin);
    m.ehour = static_cast<std::int16_t>(t.ehour);
    m.elapsed = t.elapsed;
    if (Label4->text() != t.text) Label4->setText(t.text);
    if (m.emin == m.limitmin) Image1_Click();
}

void Form8::Timer3_Timer() {
    Command1_Click();
}

void Form8::Timer4_Timer() {
    Command1->show();
    Timer4->stop();
}

void Form8::Image1_Click() {
    forms.show(FormId::Form9);
    forms.unload(FormId::Form8);
}

void Form8::wari() {
    barmax = squares::barmax(m.unitno, m.probcount);
    barDrawn = true;
    update();
}

void Form8::paintEvent(QPaintEvent* e) {
    FormBase::paintEvent(e);
    if (!barDrawn) return;
    QPainter p(this);
    paintProgressBar(p, progressbar::passes(rightcount, barmax), 1.0 / twips::perPixel);
}
