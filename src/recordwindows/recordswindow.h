// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/analysis.h"
#include "records/targets.h"
#include "recordwindows/asking.h"
#include "recordwindows/paperreview.h"
#include "sheets/printjob.h"
#include "shell/controls.h"
#include "storage/keeper.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QPagedPaintDevice;
class QPainter;
class QTableView;
class QChart;
class QChartView;

namespace records {

struct RecordSheet;
struct TodaySheet;

// What a plan would be, as the parent is asked about it: its sheet and unit in words, and the
// two targets it may aim at (no half time when no run was chosen).
struct PlanOffer {
    QString sheet;
    QString unit;
    int gradeTarget = 0;  // the child's own target when it has one
    bool ownTarget = false;
    int halfTarget = 0;
};

// The targets of the count shown, as the parent is asked to change them.
struct TargetOffer {
    QString child;  // the child's name
    QString count;  // "10もん"
    std::array<int, 6> grades{};
    int own = 0;  // the child's own target, 0: none
    QStringList schoolProblems;
};
// What was typed: times as "2:00"; empty goes back to the table's target (for the child:
// the grade's).
struct TargetAnswer {
    std::array<QString, 6> grades;
    QString own;
};

// The runs of the table, newest kept first.
class RunTable : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    static constexpr int columns = 7;
    void setRuns(QList<Run> runs);
    const Run& runAt(int row) const { return runs_[runs_.size() - 1 - row]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // The text of a cell, as shown and printed.
    QString text(int row, int column) const;

private:
    QList<Run> runs_;
};

// Which header pairs went wrong how often, as a 10 × 10 grid of shades.
class MissGrid : public QWidget {
    Q_OBJECT
public:
    explicit MissGrid(QWidget* parent);
    void setMisses(const HeatMap& misses);
    const HeatMap& misses() const { return misses_; }
    // Draws the grid into a rectangle of any device; the window and the sheet share it.
    static void paint(QPainter& p, const QRectF& area, const HeatMap& misses, const QString& sign);
    void setSign(const QString& sign) { sign_ = sign; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    HeatMap misses_;
    QString sign_;
};

// "きろく": one child's times of one unit and count, as a graph by day, a table of runs and,
// for a hundred-square unit, the facts that went wrong; printed as a record sheet, and every
// run of every child written out as CSV. Everything is read and written through the keeper,
// so the window never waits for the records: it says so while they are on their way.
class RecordsWindow : public QWidget {
    Q_OBJECT
public:
    RecordsWindow(Keeper& keeper, qint64 child, QWidget* parent = nullptr);
    // Makes the window and shows it; it is deleted when it is closed.
    static RecordsWindow* open(Keeper& keeper, qint64 child, QWidget* parent = nullptr);

    // Shows another child, or another unit and count. The child starts at its latest run.
    // These and the changes below are answered later; loaded() says when all are in.
    void showChild(qint64 child);
    // Reads the names and the child's runs afresh, as when the window is opened again.
    Q_INVOKABLE void reopen(qint64 child);
    void showUnit(int unit, int problems);

    qint64 child() const { return child_; }
    int unit() const { return unit_; }
    int problems() const { return problems_; }
    const QList<Run>& runs() const { return runs_; }
    const QList<DayPoint>& days() const { return days_; }
    // Whether something asked of the records is still to be answered.
    bool busy() const { return asking_.busy(); }
    // An exported file (a CSV, a PDF instead of printing) is not written yet.
    bool exporting() const { return exporting_ > 0; }

    // What the record sheet shows now, to paint page by page on any device.
    std::shared_ptr<const RecordSheet> sheet();
    // Paints the whole record sheet, as many pages as the table needs. False when the device
    // could not be painted.
    bool printSheet(QPagedPaintDevice& device);
    void print();
    void exportCsv();
    // The run chosen in the table, else the latest finished one shown; none when none is.
    std::optional<Run> chosenRun() const;
    void repeatChosen();
    // A plan on the chosen run's sheet (or a new sheet when there is none) for `days` days,
    // aiming at the grade's target or at half the chosen run's time; or the plan ended. False
    // when a change is still under way; a failure is told when the records answer.
    bool makePlan(int days, bool halfTime);
    // Makes a plan after asking for its days and target, or ends the running one after asking.
    void planClick();
    // The plan's sheet and then its answers, printed in one job.
    void printToday();
    // The pages printToday() prints: the problems, then the answers.
    int todayPages() const { return 2; }
    bool paintToday(QPainter& p, QPagedPaintDevice& device, int page) const;
    // Whether the repeat and the plan are offered: not where nothing can drill them.
    void offerDrills(bool offered);
    // A printed sheet done on paper, kept for the child shown: why what was typed is refused,
    // at once (empty when it goes to the records); a failure of the records when they answer.
    QString keepPaper(const QString& number, int seconds, int wrong);
    void paperClick();
    // "かみの プリントを よみこむ", offered in the paper dialog: each sheet the teacher confirms
    // there is kept as a paper run of its child.
    void openPaperReview();
    // The target the graph, the summary and a new plan use for the child and count shown; 0
    // for the guest without a target of its own.
    int targetTime() const;
    const Targets& targets() const { return targets_; }
    // The grade table's and the child's own targets of the count shown: why what was typed is
    // refused, at once (empty when it goes to the records or nothing changed).
    QString keepTargets(const TargetAnswer& answer);
    void targetClick();

    const std::optional<Plan>& plan() const { return plan_; }

    // Offers only the child it was opened for (a school machine shows no classmate).
    void keepToChild() { oneChild_ = true; }
    // A word on what the records shown may lack, at the end of the summary's line while nothing
    // else is said there; empty: nothing to say.
    void sayPartial(const QString& text);

    QComboBox* childBox;
    QComboBox* unitBox;
    ui::GraphicalButton* printButton;  // "いんさつ"
    ui::GraphicalButton* exportButton;
    ui::GraphicalButton* closeButton;  // "もどる"
    QChartView* chartView;
    QLabel* summary;
    QLabel* printing;  // shown while a print is under way
    QLabel* loading;   // shown while the records are on their way
    QLabel* partial;   // what the records shown may lack
    PrintJob* printJob;
    QLabel* empty;
    MissGrid* missGrid;
    QLabel* missTitle;
    QLabel* missNote;
    QTableView* table;
    RunTable* model;
    ui::GraphicalButton* repeatButton;  // "おなじ もんだいで もういちど"
    ui::GraphicalButton* planButton;    // "けいかくを つくる" / "けいかくを やめる"
    ui::GraphicalButton* todayButton;   // "きょうの プリント", while a plan runs
    QLabel* planStatus;                 // the plan's days done and to go
    QLabel* note;                       // what was just kept, for a while
    QCheckBox* planOnly;                // the graph and table of the plan's sheet alone
    ui::GraphicalButton* paperButton;   // "かみで やった ぶん"
    ui::GraphicalButton* targetButton;  // "もくひょう"

    // Asked when the sheet could not go to a printer: whether to save it as a PDF file, and
    // where; where the CSV goes; and how a message is told. Tests replace them.
    std::function<bool(const QString& why)> offerPdf;
    std::function<QString()> choosePdfPath;
    std::function<QString()> chooseCsvPath;
    std::function<void(const QString& message)> tell;
    // Asked for a plan's days and target, and for a paper run; tests replace them. False when
    // the person gave up.
    std::function<bool(const PlanOffer& offer, int& days, bool& halfTime)> askPlan;
    // `why` the last try was refused, empty at first; badNumber when it was the number.
    std::function<bool(const QString& why, bool badNumber, QString& number, int& seconds,
                       int& wrong, bool& answers)>
        askPaper;
    // The targets of the count shown; `why` the last try was refused, empty at first.
    std::function<bool(const TargetOffer& offer, const QString& why, TargetAnswer& answer)>
        askTargets;
    // A yes-or-no question with the words of its two answers; true for yes.
    std::function<bool(const QString& question, const QString& yes, const QString& no)> confirm;

signals:
    // The program drills the run's sheet again, or shows a sheet number's answers.
    void repeatRequested(const QString& runId);
    void answerSheetRequested(const QString& number);
    void planChanged();
    // Everything asked so far has been answered and shown.
    void loaded();

private:
    // What one view shows, read in one question.
    struct View {
        bool withChildren = false;
        QList<Child> children;
        qint64 child = 0;
        int unit = 1;
        int problems = 100;
        QList<Run> runs;  // all of the unit and count
        std::optional<Plan> plan;
        QList<Run> planRuns;              // the plan's unit, of each of its counts
        std::optional<QSet<int>> played;  // the units and counts with runs, when read
        bool plansKept = false;           // whether the store keeps plans
        TargetEdits targets;              // the family's, where plans are kept
    };
    // Reads a view on the records' thread: the child's latest unit and count when latest.
    static View read(Store& s, qint64 child, bool withChildren, const QList<Child>& known,
                     bool latest, int unit, int problems, bool withPlayed);
    void load(qint64 child, bool withChildren, bool latest, int unit, int problems);
    // The school's targets as the keeper read them; what could not be read is said once.
    void takeSchoolTargets(const SchoolTargets& school);
    // Asks work on the records' thread and done with its answer here, counted as waited for.
    template <class T>
    void ask(std::function<T(Store&)> work, T failed, std::function<void(T)> done);
    void answered();
    void apply(const View& v);
    // What acts on the runs shown: off until the records first answer.
    std::array<QWidget*, 6> actions() const;
    void fillChildren();
    void fillUnits(const QSet<int>& played);
    void reload();
    void buildChart();
    void showPlan(bool shown);
    QString childName() const;
    int grade() const;
    void paperFrom(QString number, int seconds, int wrong, QString why = {});
    // Writes through the records and reads the view of child, unit and count again in the same
    // question; the view is shown when it is still the latest asked for, a refusal is told, and
    // after(done) follows either way.
    void keepReviewed(const PaperReviewWindow::Confirmed& c);
    void change(std::function<Result(Store&)> write, qint64 child, int unit, int problems,
                std::function<void(bool done)> after);
    void writeCsvFile(const QString& path, const QList<Run>& all, const QList<Child>& children);
    void waiting();
    void say(const QString& text);
    std::shared_ptr<const TodaySheet> todaySheet() const;
    // A plan on the chosen run's sheet, or on a new sheet, and what the parent is asked of it.
    struct PlanDraft {
        Plan plan;
        PlanOffer offer;
    };
    PlanDraft planDraft();
    bool keepPlan(PlanDraft draft, int days, bool halfTime);
    void printed(PrintJob::Outcome outcome, const QString& message);
    void savePdfInstead(const QString& why);

    Asking asking_;
    int asked_ = 0;            // views asked for; only the latest is shown
    qint64 wanted_ = 0;        // the child asked for last, shown once answered
    bool changing_ = false;    // a plan, a paper run or an export's reading under way
    int exporting_ = 0;        // exported files not written yet
    bool paperAgain_ = false;  // a paper run from the dialog, asked again when refused
    QList<Run> unitRuns_;      // the unit and count shown, before the plan's sheet is picked
    QList<Run> planRuns_;
    QList<Child> children_;
    qint64 child_ = 0;
    int unit_ = 1;
    int problems_ = 100;
    QList<Run> runs_;  // shown: all of the unit and count, or the plan's sheet alone
    QList<DayPoint> days_;
    std::optional<Plan> plan_;
    bool oneChild_ = false;
    bool plansKept_ = true;
    bool drillsOffered_ = true;
    Targets targets_;
    QStringList targetProblems_;  // what the school's settings had that could not be read
    QTimer noteTimer_;
    QString pdfName_ = QStringLiteral("きろく");  // what a PDF in place of the last print is called
};

}  // namespace records
