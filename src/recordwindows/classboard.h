// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/board.h"
#include "records/classplan.h"
#include "records/run.h"
#include "records/targets.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QWidget>

#include <memory>
#include <optional>

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPagedPaintDevice;
class QPainter;
class QPushButton;
class QTableWidget;

namespace records {
class MissGrid;
}

// Met, near, further: the same shades on the screen and on paper.
QColor boardShade(records::Against a);

// A date field of the teacher's window, named for the screen reader.
QDateEdit* dateEdit(QWidget* parent, const QString& name, QDate date);

// What the board's pages show, fixed when they are asked for: runs that come in meanwhile
// wait for the next pages.
struct BoardPages {
    records::ClassBoard board;
    QList<records::Run> runs;  // of the board's days
    // One page per child for home, in the order of their names.
    int homePages() const { return int(board.rows.size()); }
    bool paintHome(QPainter& p, QPagedPaintDevice& device, int page) const;
    // The class on one page across the paper.
    bool paintClass(QPainter& p, QPagedPaintDevice& device) const;
};

// The class at a glance, the teacher's first view: who needs help and why, the class's missed
// facts, children × days of one unit and count coloured against each child's target, the
// day's median, mean and spread under it, as numbers and as a small chart. It shows what it is
// given; the teacher's window reads the runs and hands each new one on.
class ClassBoardView : public QWidget {
    Q_OBJECT
public:
    explicit ClassBoardView(records::Targets targets, QWidget* parent = nullptr);

    QDate from() const;
    QDate to() const;
    void setPeriod(QDate from, QDate to);
    // The class and its runs of the period; today cuts it (see makeBoard).
    void setRuns(const QList<records::Child>& children, const QList<records::Run>& runs,
                 QDate today);
    // A run come in while the board is open: shown if it is of the period and of a child
    // shown; a run already shown (by id) is not counted twice.
    void addRun(const records::Run& run);
    // The school's targets, once read; the board is coloured against them again.
    void setSchoolTargets(const std::map<std::pair<int, int>, int>& school);
    // Says how the board stands with the server: live, or cut off and waiting to catch up.
    void setLive(bool live, const QString& text);

    const records::ClassBoard& board() const { return board_; }
    const QList<records::HelpEntry>& help() const { return help_; }
    const QList<records::Run>& runs() const { return runs_; }
    QList<records::Track> tracks() const { return tracks_; }
    void setTrack(records::Track track);
    void setSort(records::BoardSort sort);

    std::shared_ptr<const BoardPages> pages() const;

    // The class's plan, or none: on the plan's days the board shows its unit and count only
    // (see planRuns), and says where the plan stands.
    void setPlan(const std::optional<records::ClassPlan>& plan);
    const std::optional<records::ClassPlan>& plan() const { return plan_; }
    // Whether the board shows the plan's days now.
    bool followsPlan() const;

signals:
    void periodChanged(QDate from, QDate to);
    // The teacher chose a child on the board or on the list of who needs help.
    void childChosen(qint64 child);
    void printHome();
    void printClass();
    // "クラスの けいかく": the teacher wants to make or end the plan.
    void planAsked();
    // "けいかく 3にちめに もどる": back to the plan's days after choosing others.
    void planDaysAsked();

private:
    void rebuild();
    void fillGrid();
    void fillChart();
    void showPlan();

    records::Targets targets_;
    QList<records::Child> children_;
    QList<records::Run> runs_;
    QDate today_;
    // The board's today: the one given with the runs, else the clock's.
    QDate day() const { return today_.isValid() ? today_ : QDate::currentDate(); }
    records::ClassBoard board_;
    QList<records::HelpEntry> help_;
    QList<records::Track> tracks_;
    records::Track track_;
    bool trackChosen_ = false;
    records::BoardSort sort_ = records::BoardSort::Name;
    QList<int> order_;

    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QComboBox* trackBox_ = nullptr;
    QComboBox* sortBox_ = nullptr;
    QLabel* live_ = nullptr;
    QTableWidget* helpTable_ = nullptr;
    records::MissGrid* misses_ = nullptr;
    QLabel* missesNote_ = nullptr;
    QLabel* slowNote_ = nullptr;  // "じかんが かかった ぎょう"
    QLabel* slow_ = nullptr;      // a line per row, the slowest first
    QTableWidget* grid_ = nullptr;
    QChartView* chart_ = nullptr;
    std::optional<records::ClassPlan> plan_;
    QLabel* planLabel_ = nullptr;
    QPushButton* planDays_ = nullptr;
};
