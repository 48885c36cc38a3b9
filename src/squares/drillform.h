// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/controls.h"
#include "shell/forms.h"
#include "shell/largedisplay.h"
#include "shell/sheetnumber.h"
#include "squares/barpainter.h"
#include "squares/clocktimer.h"
#include "squares/drillclock.h"
#include "squares/drillgrid.h"

#include <QDateTime>
#include <QTimer>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class NumberPad;

// What the two drill windows share: the start button, the problem display with its answer box,
// the clock, the progress bar, the right/wrong and pass pictures, the four timers, and the run
// of a drill from the start action to the pass picture. Each window adds its grid and its kind
// of problems.
class DrillForm : public FormBase {
    Q_OBJECT
public:
    // Where the controls of one window differ.
    struct Layout {
        twips::Rect heading;
        twips::Rect rightPicture;
        twips::Rect passPicture;
        int answerClearMs;
        std::span<const largedisplay::Control> largeList;  // what kaizou enlarges
    };

    DrillForm(Forms& forms, FormId id, const Layout& layout);
    void Form_Load() override;
    void Command1_Click();
    void text1_KeyPress(int keyAscii);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Image1_Click();
    // A new personal best at the end of a drill: its jingle, on screen only.
    void playBest();
    // Says that the drill just ended was the child's fastest yet, and what it beat (negative:
    // nothing to beat), with the jingle.
    void showBest(int seconds, int beaten);
    // The set another record holds, asked at every start in place of a new set; each drill
    // then ends with its tag (an earlier run's id, say).
    void fixSet(const Module1& set, const QString& tag);
    const Module1* fixedSet() const { return fixed_ ? &*fixed_ : nullptr; }
    // A plan's drill says from the start which day of the plan it is; 0 says nothing.
    void setPlanDay(int day);
    // How the drill that has just ended stands against the last run of the same sheet, in
    // seconds; too late once another drill has started.
    void compareWith(int earlierSeconds);
    // How it stands against the child's target time, in seconds; as late as compareWith.
    void aimedAt(int targetSeconds);
    // Where the back icon and the time limit lead; the unit selection unless set.
    void setBack(std::function<void()> back) { back_ = std::move(back); }

    // "まちがい 3こ" / "まちがい なし".
    static QString mistakesText(int wrong);
    // "まえより 12びょう はやい", "まえより 1:05 おそい", "まえと おなじ じかん".
    static QString againstText(int seconds, int earlierSeconds);
    // "もくひょう 1:30 クリア！" / "もくひょうまで あと 12びょう".
    static QString targetText(int seconds, int targetSeconds);

    // How a drill on screen ended, numbered as the records number it.
    enum class Ending : int {
        Passed = 1,     // every problem answered with no wrong answer
        Mistakes = 2,   // every problem answered, some after a wrong answer
        TimedOut = 3,   // the 50-minute limit stopped it
        Abandoned = 4,  // left with the back icon part-way
    };
    // A drill on screen that has ended, told once, while the record still holds its set.
    struct Ended {
        QDateTime started;
        // As the clock showed it; as the steady clock measured it when the time of day was set
        // meanwhile (see drillclock::keptSeconds).
        int seconds = 0;
        std::vector<int> missed;  // the problems k that had a wrong answer, in the order asked
        Ending ending = Ending::Passed;
        QString tag;  // fixSet's, or empty
        // Tenths of a second from the start, or the previous right answer, to each right
        // answer, in the order asked.
        std::vector<int> cellTimes;
    };

    // The expected answer of problem k as the child must type it.
    virtual QString answerOf(int k) const = 0;

    ui::GraphicalButton* Command1;  // start button
    ui::ImageBox* Image1;           // back icon, to the unit selection
    QLabel* Label5;                 // heading
    ui::Shape* Shape2;              // frame behind the clock
    ui::Shape* Shape1;              // frame behind the problem
    QLabel* Label4;                 // drill clock
    std::array<QLabel*, 4> Label1;  // first operand, second operand, sign, "＝"
    ui::AnswerBox* Text1;           // answer box
    ui::ImageBox* Image2;           // right or wrong picture
    ui::ImageBox* Image3;           // pass picture
    QTimer* Timer1;                 // empties the answer box after an Enter
    ClockTimer* Timer2;             // drill clock
    QTimer* Timer3;                 // starts a print run
    QTimer* Timer4;                 // brings back the start button
    std::array<QLabel*, 2> Best;    // "じこベスト！" and the time it beat
    // What the drill adds in free space.
    // At the end: the mistakes, the time against the last run and against the target.
    std::array<QLabel*, 3> Outcome;
    QLabel* PlanDay;  // "けいかく 3にちめ" on a plan's drill

    // Window variables.
    drillgrid::Marks mark{};    // per problem: 1 no wrong answer, 2 had one
    bool missed = false;        // any wrong answer in this drill
    int curno = 0;              // problem being asked; 101 once all are answered
    int rightcount = 0;         // right answers in this drill
    QString expected;           // expected answer of problem curno
    int runmode = 0;            // 1 drill on screen, 2 print run
    drillclock::Start start{};  // startsec, startmin, starthour
    int barmax = 0;             // total the progress bar measures against
    DrillBar bar;               // what the surface shows of the progress bar

    // The number pad beside the window, when there is one: on a touch screen, or chosen.
    NumberPad* pad() const { return pad_.get(); }

    ~DrillForm() override;

signals:
    // The window has just said that the drill was the child's fastest yet.
    void personalBest(int seconds, int beaten);
    // A drill on screen has ended; emitted at most once a start.
    void ended(const DrillForm::Ended& run);

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* e) override;
    void wari();

    // The window's own part of loading, starting and answering.
    virtual void clearGrid() = 0;      // at load: the cells and headers as at design
    virtual void makeset() = 0;        // a new set, the first problem shown, its grid
    virtual void solved(int k) = 0;    // the cell of a problem just answered right
    virtual void nextProblem() = 0;    // after curno has moved on: skip, show, colour
    virtual int barTotal() const = 0;  // what a full bar stands for
    virtual void finished() {}         // after the last answer
    // What makeset draws from: a print run's set comes from its sheet number.
    Random& setSource();

private:
    void kaizou();  // the two pictures every display size needs, then large display
    // Brings the number pad when it is wanted; once there it stays as long as the window.
    void offerPad();

    // Tells that the drill ended, once: only a drill on screen that has started.
    void endRun(Ending ending);
    // The time problem curno took, as it is answered right.
    void timeAnswer();
    // The drill's time so far, to keep and to compare with: see drillclock::keptSeconds.
    int keptSeconds() const;

    std::span<const largedisplay::Control> largeList_;
    std::optional<sheetnumber::FixedRandom> numbered_;
    std::optional<Module1> fixed_;
    QString fixedTag_;
    QDateTime runStarted_;                        // invalid while no drill is in progress
    std::chrono::milliseconds startedSteady_{0};  // the start, by the steady clock
    qint64 elapsedMs_ = 0;                        // from the start to the last right answer
    int timedTenths_ = 0;                         // the sum of cellTimes_
    std::vector<int> cellTimes_;
    int shownSeconds_ = 0;  // what the clock shows, in seconds

    int endedSeconds_ = -1;  // the time of the drill just ended; -1 once another has started
    std::function<void()> back_;
    std::unique_ptr<NumberPad> pad_;
};
