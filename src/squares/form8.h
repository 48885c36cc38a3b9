#pragma once

#include "shell/controls.h"
#include "shell/forms.h"
#include "squares/clocktimer.h"
#include "squares/drillclock.h"
#include "squares/drillgrid.h"
#include "squares/squareset.h"

#include <QTimer>

#include <array>

// The hundred-square drill of units 1 to 14: the grid with its headers, one problem at a time,
// the clock and the progress bar. In a print run it makes the set and hands over at once.
class Form8 : public FormBase {
    Q_OBJECT
public:
    explicit Form8(Forms& forms);
    void Form_Load() override;
    void Command1_Click();
    void text1_KeyPress(int keyAscii);
    void Timer1_Timer();
    void Timer2_Timer();
    void Timer3_Timer();
    void Timer4_Timer();
    void Image1_Click();

    ui::GraphicalButton* Command1;    // start button
    ui::ImageBox* Image1;             // back icon, to the unit selection
    ui::ImageBox* Image4;             // how-to-use icon
    QLabel* Label5;                   // heading
    QLabel* Label4;                   // drill clock
    ui::Shape* Shape2;                // frame behind the clock
    ui::Shape* Shape1;                // frame behind the problem
    std::array<QLabel*, 4> Label1;    // first operand, second operand, sign, "＝"
    ui::AnswerBox* Text1;             // answer box
    std::array<QLabel*, 20> Label3;   // column headers 0..9, row headers 10..19
    std::array<QLabel*, 100> Label2;  // grid cells, row by row
    ui::ImageBox* Image2;             // right or wrong picture
    ui::ImageBox* Image3;             // pass picture
    QTimer* Timer1;                   // empties the answer box after an Enter
    ClockTimer* Timer2;               // drill clock
    QTimer* Timer3;                   // starts a print run
    QTimer* Timer4;                   // brings back the start button

    // Window variables.
    squares::Order order{};     // presentation number of each cell
    drillgrid::Marks mark{};    // per problem: 1 no wrong answer, 2 had one
    bool missed = false;        // any wrong answer in this drill
    int curno = 0;              // problem being asked; 101 once all are answered
    int rightcount = 0;         // right answers in this drill
    QString expected;           // expected answer of problem curno
    int runmode = 0;            // 1 drill on screen, 2 print run
    drillclock::Start start{};  // startsec, startmin, starthour
    int barmax = 0;             // total the progress bar measures against
    bool barDrawn = false;      // the bar stays on the surface once drawn

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void kaizou();
    void makeset();
    void showprob();
    void paintgrid();
    void wari();
    drillgrid::Mask leftOut() const;
    void setCell(int k, Bgr colour);
};
