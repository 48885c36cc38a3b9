// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/classboard.h"

#include "records/history.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/sorttable.h"
#include "recordwindows/spacedlabel.h"
#include "shell/fonts.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include <cmath>

using namespace records;

namespace {

// A sheet printed without a run shows かみ alone, and a day with neither stays empty. The printed
// case is tested first, since both lack a run. A run shows its time, followed by かみ when it was
// done on paper.
QString cellText(const BoardCell& c) {
    if (c.printedSheet && !c.present()) return QStringLiteral("かみ");
    if (!c.present()) return {};
    return history::shortTime(c.seconds) + (c.paper ? QStringLiteral(" かみ") : QString());
}

// Without year or leading zeros: 5 March gives 3/5.
QString dayText(QDate d) {
    return QStringLiteral("%1/%2").arg(d.month()).arg(d.day());
}

// Means and medians can fall between seconds, while shortTime is given whole ones: 92.5 becomes
// 93, and 92.4 becomes 92.
QString figure(double seconds) {
    return history::shortTime(int(std::lround(seconds)));
}

// A figure above zero means faster. 15 gives the time for 15 seconds with はやく, and -15 the same
// time with おそく. No figure leaves the cell empty, which is kept apart from 0, shown as おなじ.
QString improvementText(const std::optional<int>& s) {
    if (!s) return {};
    if (*s == 0) return QStringLiteral("おなじ");
    return QStringLiteral("%1 %2").arg(
        history::shortTime(std::abs(*s)),
        *s > 0 ? QStringLiteral("はやく") : QStringLiteral("おそく"));
}

// The number from squaresOp is the index itself, which is why the list starts with an empty entry.
// Anything outside 1 to 4 gives an empty string and does not reach into the list.
QString operatorSign(int unit) {
    static const QStringList signs{QString(), QStringLiteral("＋"), QStringLiteral("−"),
                                   QStringLiteral("×"), QStringLiteral("÷")};
    const int op = squaresOp(unit);
    return op >= 1 && op <= 4 ? signs[op] : QString();
}

// Day d stands in column kFixedColumns + d. The headings, cells, figures and widths in fillGrid
// all count on this.
constexpr int kFixedColumns = 3;  // name, improvement, target

}  // namespace

// Builds the controls, tables and chart, connects them, and ends with a rebuild() so that an empty
// board is drawn properly too. What comes from outside is kept in children_, runs_, plan_,
// targets_ and today_; rebuild() works out board_, help_ and order_ from these, and the tables and
// the chart are filled from the result. A new input therefore needs a setter that stores it and
// rebuilds.
ClassBoardView::ClassBoardView(Targets targets, QWidget* parent)
    : QWidget(parent), targets_(std::move(targets)) {
    setObjectName(QStringLiteral("クラスの ようす"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(4, 4, 4, 4);

    auto* controls = new QHBoxLayout;
    const QDate today = QDate::currentDate();
    // 13 days back and today make a period of 14 days.
    from_ = dateEdit(this, QStringLiteral("ボードの はじめ"), today.addDays(-13));
    to_ = dateEdit(this, QStringLiteral("ボードの おわり"), today);
    controls->addWidget(from_);
    controls->addWidget(new QLabel(QStringLiteral("から"), this));
    controls->addWidget(to_);
    trackBox_ = new QComboBox(this);
    trackBox_->setAccessibleName(QStringLiteral("ボードの もんだい"));
    trackBox_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    controls->addWidget(trackBox_);
    sortBox_ = new QComboBox(this);
    sortBox_->setAccessibleName(QStringLiteral("ならびかた"));
    sortBox_->addItem(QStringLiteral("なまえの じゅん"), int(BoardSort::Name));
    sortBox_->addItem(QStringLiteral("きょうの じかんの じゅん"), int(BoardSort::Today));
    sortBox_->addItem(QStringLiteral("のびた じゅん"), int(BoardSort::Improvement));
    controls->addWidget(sortBox_);
    controls->addStretch();
    auto* home = new QPushButton(QStringLiteral("おうちへの プリント"), this);
    home->setAccessibleName(home->text());
    auto* whole = new QPushButton(QStringLiteral("ボードを プリント"), this);
    whole->setAccessibleName(whole->text());
    controls->addWidget(home);
    controls->addWidget(whole);
    col->addLayout(controls);

    // The class's plan: where it stands, and the way back to its days.
    auto* planRow = new QHBoxLayout;
    planLabel_ = new QLabel(QStringLiteral("クラスの けいかくは ありません。"), this);
    planLabel_->setObjectName(QStringLiteral("クラスの けいかくの ようす"));
    planRow->addWidget(planLabel_);
    planDays_ = new QPushButton(this);
    planDays_->setAccessibleName(QStringLiteral("けいかくの ひにちに もどる"));
    planDays_->hide();
    planRow->addWidget(planDays_);
    planRow->addStretch(1);
    auto* planButton = new QPushButton(QStringLiteral("クラスの けいかく"), this);
    planButton->setAccessibleName(planButton->text());
    planRow->addWidget(planButton);
    col->addLayout(planRow);
    connect(planButton, &QPushButton::clicked, this, &ClassBoardView::planAsked);
    connect(planDays_, &QPushButton::clicked, this, &ClassBoardView::planDaysAsked);

    live_ = new SpacedLabel(this);
    live_->setObjectName(QStringLiteral("ボードの つながり"));
    live_->hide();  // until the board listens
    col->addWidget(live_);

    auto* upper = new QHBoxLayout;
    auto* helpCol = new QVBoxLayout;
    helpCol->addWidget(new QLabel(QStringLiteral("てだすけが いる こ"), this));
    helpTable_ = new QTableWidget(0, 2, this);
    helpTable_->setObjectName(QStringLiteral("てだすけが いる こ"));
    helpTable_->setAccessibleName(helpTable_->objectName());
    helpTable_->setHorizontalHeaderLabels({QStringLiteral("なまえ"), QStringLiteral("わけ")});
    helpTable_->verticalHeader()->setVisible(false);
    helpTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    helpTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    helpTable_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    helpTable_->horizontalHeader()->setStretchLastSection(true);
    helpTable_->setWordWrap(false);
    helpCol->addWidget(helpTable_, 1);
    upper->addLayout(helpCol, 3);
    auto* missCol = new QVBoxLayout;
    missesNote_ = new SpacedLabel(QStringLiteral("クラスで まちがえた もんだい"), this);
    missCol->addWidget(missesNote_);
    misses_ = new MissGrid(this);
    misses_->setObjectName(QStringLiteral("クラスの まちがい"));
    misses_->setAccessibleName(QStringLiteral("クラスで まちがえた もんだい"));
    const int side = QFontMetrics(font()).height() * 9;
    misses_->setFixedSize(side, side);
    missCol->addWidget(misses_);
    missCol->addStretch();
    upper->addLayout(missCol);
    // Beside the missed facts, when drills on screen have timed their problems.
    upper->addSpacing(QFontMetrics(font()).averageCharWidth() * 3);
    auto* slowCol = new QVBoxLayout;
    slowNote_ = new QLabel(QStringLiteral("じかんが かかった ぎょう"), this);
    slowCol->addWidget(slowNote_);
    slow_ = new QLabel(this);
    slow_->setObjectName(QStringLiteral("じかんが かかった ぎょう"));
    slow_->setAccessibleName(slow_->objectName());
    slow_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    slowCol->addWidget(slow_);
    slowCol->addStretch();
    upper->addLayout(slowCol);
    col->addLayout(upper, 3);

    grid_ = new QTableWidget(0, 0, this);
    grid_->setObjectName(QStringLiteral("クラスの ボード"));
    grid_->setAccessibleName(grid_->objectName());
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->verticalHeader()->setVisible(false);
    // Widths from the letters, set once a fill: measuring 40 × 60 cells at each run that
    // comes in would cost more than the rest of the board.
    grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->setWordWrap(false);
    // Rows as close as their letters allow: a class of 40 in sight on a maximised window.
    const int line = QFontMetrics(font()).height() + 6;
    grid_->verticalHeader()->setDefaultSectionSize(line);
    helpTable_->verticalHeader()->setDefaultSectionSize(line);
    col->addWidget(grid_, 7);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart_ = new QChartView(chart, this);
    chart_->setObjectName(QStringLiteral("クラスの グラフ"));
    chart_->setAccessibleName(QStringLiteral("クラスの グラフ"));
    chart_->setRenderHint(QPainter::Antialiasing);
    chart_->setMinimumHeight(QFontMetrics(font()).height() * 6);
    chart_->setMaximumHeight(QFontMetrics(font()).height() * 12);
    col->addWidget(chart_, 2);

    // Only announces the new dates. The board stays as it was until runs are handed in through
    // setRuns(), or something else rebuilds it.
    auto period = [this] { emit periodChanged(from_->date(), to_->date()); };
    connect(from_, &QDateEdit::dateChanged, this, period);
    connect(to_, &QDateEdit::dateChanged, this, period);
    // activated comes from the user's choice, so rebuild(), which refills this box, does not lead
    // back here. A track travels as a QPoint: x is the unit, y the number of problems.
    connect(trackBox_, &QComboBox::activated, this, [this](int i) {
        const QPoint t = trackBox_->itemData(i).toPoint();
        setTrack(Track{t.x(), t.y()});
    });
    connect(sortBox_, &QComboBox::activated, this,
            [this](int i) { setSort(BoardSort(sortBox_->itemData(i).toInt())); });
    connect(home, &QPushButton::clicked, this, &ClassBoardView::printHome);
    connect(whole, &QPushButton::clicked, this, &ClassBoardView::printClass);
    connect(helpTable_, &QTableWidget::cellActivated, this, [this](int row, int) {
        if (const QTableWidgetItem* i = helpTable_->item(row, 0))
            emit childChosen(i->data(Qt::UserRole).toLongLong());
    });
    connect(grid_, &QTableWidget::cellActivated, this, [this](int row, int) {
        // The rows of figures at the bottom have a name but no child's id, so activating one of
        // them does nothing.
        if (const QTableWidgetItem* i = grid_->item(row, 0); i && i->data(Qt::UserRole).isValid())
            emit childChosen(i->data(Qt::UserRole).toLongLong());
    });
    rebuild();
}

QDate ClassBoardView::from() const {
    return from_->date();
}

QDate ClassBoardView::to() const {
    return to_->date();
}

void ClassBoardView::setPeriod(QDate from, QDate to) {
    // Unblocked, the two setDate calls could send periodChanged twice, the first time with the new
    // start and the old end. Nothing is rebuilt here, so the grid keeps its old days until runs
    // are set.
    const QSignalBlocker a(from_), b(to_);
    from_->setDate(from);
    to_->setDate(to);
}

void ClassBoardView::setRuns(const QList<Child>& children, const QList<Run>& runs, QDate today) {
    children_ = children;
    runs_ = runs;
    today_ = today;
    rebuild();
}

// For one run that comes in while the board is open. A run whose id is already here is dropped, so
// handing in the same one twice does not count it twice.
void ClassBoardView::addRun(const Run& run) {
    for (const Run& r : runs_)
        if (r.id == run.id) return;
    const QDate d = run.started.date();
    // The first and last day both count as inside. The end of the period does not move by itself,
    // so a run after it is left out.
    if (d < from_->date() || d > to_->date()) return;
    runs_.push_back(run);
    // A run of a new day moves today on, so that a board left open overnight follows.
    if (d > today_ && d <= QDate::currentDate()) today_ = d;
    rebuild();
}

// The label is hidden until the first call here and stays in sight afterwards, in red while live
// is false.
void ClassBoardView::setLive(bool live, const QString& text) {
    live_->setText(text);
    live_->show();
    live_->setStyleSheet(live ? QString() : QStringLiteral("color: #b00000;"));
}

// The flag keeps rebuild() from going back to the first track of the list each time a run comes
// in. The choice holds as long as the track is still listed; on the plan's days the plan's own
// track is used.
void ClassBoardView::setTrack(Track track) {
    track_ = track;
    trackChosen_ = true;
    rebuild();
}

// Another order needs no new board: the row indexes are sorted again and the grid is filled from
// them. Setting the box in code does not send activated, so this does not call itself.
void ClassBoardView::setSort(BoardSort sort) {
    sort_ = sort;
    sortBox_->setCurrentIndex(sortBox_->findData(int(sort)));
    order_ = boardOrder(board_, sort_);
    fillGrid();
}

void ClassBoardView::setSchoolTargets(const std::map<std::pair<int, int>, int>& school) {
    targets_.school = school;
    rebuild();
}

// The steps build on each other: the plan decides which runs are shown, the runs which tracks can
// be chosen, the track what the board holds, and the board who needs help and how the rows are
// ordered. Filling a table before board_ and order_ are both new would mix old rows with new ones.
void ClassBoardView::rebuild() {
    // On the plan's days, only what counts for the plan.
    const bool follows = followsPlan();
    const QList<Run> shown = follows ? planRuns(*plan_, runs_) : runs_;
    tracks_ = boardTracks(shown);
    if (follows) {
        track_ = plan_->track();
        // The plan's track is listed even before it has a run, so that the box below can show it
        // as chosen.
        if (!tracks_.contains(track_)) tracks_.prepend(track_);
    } else if (!trackChosen_ || !tracks_.contains(track_)) {
        // With no track to offer, a fixed one is used, because makeBoard needs one in any case.
        track_ = tracks_.isEmpty() ? Track{12, 100} : tracks_.front();
    }
    trackBox_->clear();
    for (const Track& t : tracks_)
        trackBox_->addItem(history::unitCaption(t.unit, t.problems), QPoint(t.unit, t.problems));
    // For the fixed track of an empty list indexOf gives -1, which leaves nothing chosen; the box
    // is hidden then.
    trackBox_->setCurrentIndex(int(tracks_.indexOf(track_)));
    trackBox_->setVisible(!tracks_.isEmpty());
    const QDate today = day();
    board_ = makeBoard(children_, shown, from_->date(), to_->date(), today, track_, targets_);
    // Given all the runs in hand and not just those shown, so on the plan's days the runs outside
    // the plan are passed on here too.
    help_ = whoNeedsHelp(board_, runs_);
    order_ = boardOrder(board_, sort_);

    // Nothing has to be cleared first: a smaller row count deletes the rows beyond it, and setItem
    // deletes the item it replaces.
    helpTable_->setRowCount(int(help_.size()));
    for (int i = 0; i < help_.size(); ++i) {
        auto* name = new QTableWidgetItem(help_[i].name);
        name->setData(Qt::UserRole, help_[i].child);
        name->setToolTip(help_[i].name);
        helpTable_->setItem(i, 0, name);
        auto* why = new QTableWidgetItem(help_[i].text());
        why->setToolTip(help_[i].text());
        helpTable_->setItem(i, 1, why);
    }
    // Not every track has a map of missed problems. Without one the grid is hidden, and the note
    // says which kind of problem to choose; that text is long, so it is wrapped.
    const std::optional<HeatMap> m = classMisses(board_, shown);
    misses_->setVisible(m.has_value());
    if (m) {
        misses_->setSign(operatorSign(track_.unit));
        misses_->setMisses(*m);
    }
    missesNote_->setText(m ? QStringLiteral("クラスで まちがえた もんだい")
                           : QStringLiteral("ひゃくますの もんだいを えらぶと、クラスで "
                                            "まちがえた もんだいが でます"));
    missesNote_->setWordWrap(!m);
    const QList<SlowRow> slow = slowRows(board_, shown);
    QStringList lines;
    for (const SlowRow& row : slow) lines << row.text();
    slow_->setText(lines.join(QLatin1Char('\n')));
    slow_->setToolTip(QStringLiteral("1もんに かかった じかん（クラスの まんなか）"));
    slowNote_->setVisible(!slow.isEmpty());
    slow_->setVisible(!slow.isEmpty());
    fillGrid();
    fillChart();
    showPlan();
}

void ClassBoardView::setPlan(const std::optional<ClassPlan>& plan) {
    plan_ = plan;
    rebuild();
}

// Both dates have to match the plan's exactly: with either one a day off, the board goes back to
// showing all its runs. The plan's days depend on day(), so the answer can change when today moves
// on.
bool ClassBoardView::followsPlan() const {
    if (!plan_) return false;
    const PlanDays d = planDays(*plan_, day());
    return from_->date() == d.from && to_->date() == d.to;
}

// With a plan, either the label or the button is in sight, both telling where the plan stands: the
// label on the plan's days, the button on others. Without one, the label says so and the button is
// hidden.
void ClassBoardView::showPlan() {
    if (!plan_) {
        planLabel_->setText(QStringLiteral("クラスの けいかくは ありません。"));
        planLabel_->show();
        planDays_->hide();
        return;
    }
    const QDate today = day();
    QString text = planStanding(*plan_, today);
    if (!plan_->sheetNo.isEmpty()) text += QStringLiteral("　プリント %1").arg(plan_->sheetNo);
    planLabel_->setText(text);
    // The unit and count are in the board's own box. Paper runs are of the plan's sheet only;
    // a screen run's sheet is not read for the board.
    planLabel_->setToolTip(history::unitCaption(plan_->unit, plan_->problems) +
                           (plan_->sheetNo.isEmpty()
                                ? QString()
                                : QStringLiteral("\nかみの きろくは この プリントだけ "
                                                 "かぞえます。がめんの きろくは もんだいと "
                                                 "かずで かぞえます。")));
    // On other days, the way back says where the plan stands.
    const bool follows = followsPlan();
    planDays_->setText(QStringLiteral("%1に もどる").arg(planStanding(*plan_, today)));
    planDays_->setVisible(!follows);
    planLabel_->setVisible(follows);
}

// Rows follow order_, whose entries are indexes into board_.rows, and three rows of figures come
// after them. 30 children and 14 days give 33 rows and 17 columns.
void ClassBoardView::fillGrid() {
    const ClassBoard& b = board_;
    // Keeps the table from being painted half filled. It has to be turned on again before leaving,
    // or the grid would stay frozen.
    grid_->setUpdatesEnabled(false);
    // Deletes the items and headings but keeps the numbers of rows and columns, which are
    // therefore set anew below.
    grid_->clear();
    grid_->setColumnCount(kFixedColumns + int(b.days.size()));
    QStringList header{QStringLiteral("なまえ"), QStringLiteral("のび"), QStringLiteral("めあて")};
    for (const QDate& d : b.days) header << dayText(d);
    grid_->setHorizontalHeaderLabels(header);
    static const QStringList figureNames{QStringLiteral("まんなか"), QStringLiteral("へいきん"),
                                         QStringLiteral("ばらつき")};
    grid_->setRowCount(int(order_.size() + figureNames.size()));
    int r = 0;
    for (int index : order_) {
        const BoardRow& row = b.rows[index];
        auto* name = new QTableWidgetItem(row.child.name);
        name->setData(Qt::UserRole, row.child.id);
        name->setToolTip(row.child.name);
        grid_->setItem(r, 0, name);
        grid_->setItem(r, 1, new QTableWidgetItem(improvementText(row.improvement)));
        grid_->setItem(
            r, 2, new QTableWidgetItem(row.target ? history::shortTime(row.target) : QString()));
        // Cells run in step with b.days: cell d belongs to day d, and its tooltip takes the date
        // from there.
        for (int d = 0; d < row.cells.size(); ++d) {
            const BoardCell& c = row.cells[d];
            auto* item = new QTableWidgetItem(cellText(c));
            item->setBackground(boardShade(c.mark));
            item->setTextAlignment(Qt::AlignCenter);
            // A run tells how many were wrong, and a printed sheet without a run how many problems
            // it had. A day with neither gets no tooltip.
            if (c.present())
                item->setToolTip(QStringLiteral("%1 %2 まちがい %3")
                                     .arg(row.child.name, dayText(b.days[d]))
                                     .arg(c.wrong));
            else if (c.printedSheet)
                item->setToolTip(
                    QStringLiteral("%1 %2 かみで %3")
                        .arg(row.child.name, dayText(b.days[d]),
                             history::countText(b.track.unit, printedCount(b.track.problems))));
            grid_->setItem(r, kFixedColumns + d, item);
        }
        ++r;
    }
    // r carries on from the last child's row, so the figures follow directly whatever the size of
    // the class.
    for (int f = 0; f < figureNames.size(); ++f, ++r) {
        auto* name = new QTableWidgetItem(figureNames[f]);
        QFont bold = name->font();
        bold.setBold(true);
        name->setFont(bold);
        grid_->setItem(r, 0, name);
        for (int d = 0; d < b.figures.size(); ++d) {
            const DayFigures& fig = b.figures[d];
            // A day without times gets no item and stays blank, instead of showing a zero that
            // looks like a result.
            if (fig.count == 0) continue;
            const double value = f == 0 ? fig.median : f == 1 ? fig.mean : fig.spread;
            auto* item = new QTableWidgetItem(figure(value));
            item->setTextAlignment(Qt::AlignCenter);
            item->setBackground(QColor(0xee, 0xee, 0xf4));
            grid_->setItem(r, kFixedColumns + d, item);
        }
    }
    const QFontMetrics fm(grid_->font());
    const int pad = fm.averageCharWidth() * 2;
    // Starts from a figure's name, so that the column is wide enough even without children. Long
    // names are held to 40 average letters, and the tooltip has the whole name.
    int nameWidth = fm.horizontalAdvance(QStringLiteral("へいきん"));
    for (const BoardRow& row : b.rows)
        nameWidth = std::max(nameWidth, fm.horizontalAdvance(row.child.name));
    grid_->setColumnWidth(0, std::min(nameWidth, fm.averageCharWidth() * 40) + pad);
    grid_->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("10:00 おそく")) + pad);
    grid_->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("めあて")) + pad);
    // Long sample texts stand for the cells: the wider of a time with かみ and a date heading sets
    // the same width for each day.
    const int dayWidth = std::max(fm.horizontalAdvance(QStringLiteral("10:00 かみ")),
                                  fm.horizontalAdvance(QStringLiteral("12/31"))) +
                         pad;
    for (int d = 0; d < b.days.size(); ++d) grid_->setColumnWidth(kFixedColumns + d, dayWidth);
    grid_->setUpdatesEnabled(true);
    // Today at the right edge in sight, where the morning's runs come in.
    if (grid_->columnCount() > 0) grid_->scrollToItem(grid_->item(0, grid_->columnCount() - 1));
}

void ClassBoardView::fillChart() {
    QChart* chart = chart_->chart();
    chart->removeAllSeries();
    // removeAxis hands the axis back to its caller, so it is deleted here; removeAllSeries has
    // already deleted the series itself. Without this, each rebuild would leave two more axes
    // behind.
    for (QAbstractAxis* a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    auto* median = new QLineSeries;
    median->setName(QStringLiteral("まんなか"));
    auto* mean = new QLineSeries;
    mean->setName(QStringLiteral("へいきん"));
    // The least top of the scale. With 60 the axis runs to 120, since 66 seconds are rounded up to
    // two minutes; a slowest figure of 130 gives 143 and an axis to 180, marked at 0, 90 and 180.
    double top = 60;
    for (int d = 0; d < board_.figures.size(); ++d) {
        const DayFigures& f = board_.figures[d];
        if (f.count == 0) continue;
        // The place on the axis is the day's index, not the number of points so far. With times on
        // days 0 and 3 alone, the points stand at 0 and 3 with a straight line between.
        median->append(d, f.median);
        mean->append(d, f.mean);
        top = std::max({top, f.median, f.mean});
    }
    chart->addSeries(median);
    chart->addSeries(mean);
    auto* x = new QValueAxis;
    // 14 days run from 0 to 13. For one day, or none, the end would be 0 or -1, so it is held at 1
    // to keep the axis from having no width.
    x->setRange(0, std::max<qsizetype>(1, board_.days.size() - 1));
    x->setLabelsVisible(false);
    x->setGridLineVisible(false);
    auto* y = new QValueAxis;
    // Whole minutes at the top, so that the three marks fall on half-minutes.
    y->setRange(0, std::ceil(top * 1.1 / 60) * 60);
    y->setLabelFormat(QStringLiteral("%d"));
    y->setTitleText(QStringLiteral("びょう"));
    y->setTickCount(3);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : {median, mean}) {
        s->attachAxis(x);
        s->attachAxis(y);
    }
}

// Hands out a copy of the board and its runs, so that whoever holds it is not touched by later
// rebuilds of this view.
std::shared_ptr<const BoardPages> ClassBoardView::pages() const {
    auto out = std::make_shared<BoardPages>();
    out->board = board_;
    // The dates are those the board was made for and not those in the date fields, which may have
    // been changed since. That keeps the runs and the board of one copy in step.
    for (const Run& r : runs_)
        if (r.started.date() >= board_.from && r.started.date() <= board_.to) out->runs << r;
    return out;
}

QColor boardShade(records::Against a) {
    using records::Against;
    // There is no default case, so a compiler can warn when a new value is left out. None, and any
    // value not named here, falls through to white.
    switch (a) {
        case Against::Met:
            return QColor(0xc6, 0xef, 0xc6);
        case Against::Near:
            return QColor(0xff, 0xee, 0xaa);
        case Against::Far:
            return QColor(0xf6, 0xc4, 0xc4);
        case Against::None:
            break;
    }
    return QColor(Qt::white);
}

QDateEdit* dateEdit(QWidget* parent, const QString& name, QDate date) {
    // The date is given at construction, before the caller connects dateChanged, so the starting
    // value does not count as a change. The parent owns the field.
    auto* d = new QDateEdit(date, parent);
    d->setObjectName(name);
    d->setAccessibleName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return d;
}
