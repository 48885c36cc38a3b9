// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/teacherwindow.h"

#include "records/history.h"

#include "records/analysis.h"
#include "records/rostercsv.h"
#include "recordwindows/classboard.h"
#include "recordwindows/classplandialog.h"
#include "recordwindows/faulttext.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/sorttable.h"
#include "recordwindows/spacedlabel.h"
#include "sheets/printjob.h"
#include "shell/fonts.h"
#include "shell/savefile.h"
#include "shell/twips.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

using namespace records;

namespace {

// Inner size in twips, as the program's other windows.
constexpr double kWidth = 11880;
constexpr double kHeight = 8400;

// The problems a run got wrong: the cell shows what its width holds, the tooltip all of them.
QTableWidgetItem* factsItem(const std::vector<Fact>& wrong) {
    QStringList parts;
    for (const Fact& f : wrong) parts << history::factText(f);
    auto* item = new sorttable::Item(parts.join(QStringLiteral("、")));
    if (!wrong.empty()) {
        QStringList lines;
        // Eight facts to a line, so that a long list does not become one very wide tooltip: 20
        // facts give lines of 8, 8 and 4, as mid() stops at the end of the list.
        for (qsizetype i = 0; i < parts.size(); i += 8)
            lines << parts.mid(i, 8).join(QStringLiteral("、"));
        item->setToolTip(lines.join(u'\n'));
    }
    return item;
}

// Makes an empty read-only table whose columns are the entries of header. The functions that fill
// it give their cells by position, so a column added or moved here has to be added or moved there
// too.
QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& header) {
    auto* t = new QTableWidget(0, int(header.size()), parent);
    t->setObjectName(name);
    t->setAccessibleName(name);
    t->setHorizontalHeaderLabels(header);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    // Every column as wide as its texts, the last one the rest of the width: nothing runs off
    // to the right, and what the last cell cannot hold ends in "…", whole in its tooltip.
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    t->setWordWrap(false);
    t->setTextElideMode(Qt::ElideRight);
    sorttable::sortable(t);
    return t;
}

// A cell's text and the key it sorts by; no key: by its text.
struct Cell {
    QString text;
    QVariant key = {};
};

// Fills from column 0 and leaves the columns past the last cell alone: the day table gives seven
// cells and sets its eighth itself. Call it while a Filling is alive, because in a table that is
// sorting, setting one cell can move the row before the next cell is set.
void setRow(QTableWidget* t, int row, const QList<Cell>& cells) {
    for (int c = 0; c < cells.size(); ++c)
        t->setItem(row, c, new sorttable::Item(cells[c].text, cells[c].key));
}

// A unit and count sort by unit, then by count.
Cell unitCell(int unit, int problems) {
    // The key keeps units apart as long as a count stays below 1000: unit 2 with 100 problems
    // gives 2100 and comes before unit 3 with 10 problems, 3010.
    return {history::unitCaption(unit, problems), unit * 1000 + problems};
}

Cell timeCell(int seconds) {
    return {history::shortTime(seconds), seconds};
}

// Whose name ends a cell for want of width can still be read.
void tipWholeTexts(QTableWidget* t) {
    // A cell that has a tooltip already keeps it, so the facts stay broken into lines of eight.
    // Run it after the rows are filled, since new items come without a tooltip.
    for (int r = 0; r < t->rowCount(); ++r)
        for (int c = 0; c < t->columnCount(); ++c)
            if (QTableWidgetItem* i = t->item(r, c); i && i->toolTip().isEmpty())
                i->setToolTip(i->text());
}

QPushButton* button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    return b;
}

// Six cells in the order of the child table's header. The ending sorts by its enum value and the
// mistakes by their number, while the date sorts rightly as text because year, month and day come
// first with fixed widths.
QList<Cell> runCells(const Run& r) {
    return {{r.started.toString(QStringLiteral("yyyy/MM/dd HH:mm"))},
            unitCell(r.unit, r.problems),
            timeCell(r.seconds),
            {QString::number(r.wrongCount), r.wrongCount},
            {endingText(r.ending), int(r.ending)},
            {history::wayText(r)}};
}

// A connection the server dropped (it restarted, or was away a while) shows only when it is
// used: it is made again at once and the question asked once more, so that the teacher's
// press of a button is answered, not told of a fault that is mended already.
template <class T>
Answer<T> askedAgain(TeacherQueries& t, const std::function<Answer<T>()>& question) {
    // Only a connection believed open before the question is made again. One known to be closed
    // fails at once and stays closed until something opens it on purpose. The question may run
    // twice, so it has to be one that changes nothing, and when the new connection fails too, the
    // first answer with its fault is returned.
    const bool wasOpen = t.isOpen();
    Answer<T> got = question();
    if (wasOpen && got.result.fault == Fault::ServerAway && t.open()) got = question();
    return got;
}

// Read as far as a roster has come, in thousandths: a tenth for the file, the rest for the names.
struct RosterSoFar {
    // Written on the records' thread while a timer on the window's thread reads it, hence atomic.
    // It runs from 0 to 1000, the range of the progress bar.
    std::atomic<int> permille{0};
};

// Kept in one function because waiting() also compares the shown message with it, to learn whether
// anything else was said since.
QString waitingText() {
    return QStringLiteral("よみこみちゅう…");
}

// The answer when the keeper has no teacher's store to ask.
Result noAnswer() {
    return Result::fail(Fault::ServerAway);
}

// When refused is filled, no name was tried and the counts mean nothing. Otherwise the counts
// stand, even if stopped holds a fault, since names added before the stop stay added.
struct Imported {
    QString refused;
    QStringList problems;
    int added = 0;
    int already = 0;
    int notTried = 0;  // names left when the server went away
    Result stopped;    // why they were left
};

}  // namespace

// Everything the window shows, read in one question.
struct TeacherWindow::Snapshot {
    Result opened;  // the connection made again, when asked
    Answer<QList<Child>> names;
    // Stays -1 when the class holds nobody but the guest, and the child's page is then left as it
    // is.
    qint64 childId = -1;  // the first child, whose runs the child's page shows after it
    Answer<QList<Run>> child;
    Answer<QList<NamedRun>> day;
    Answer<QList<FactCount>> missed;
    Answer<QList<NamedRun>> board;
    Answer<std::optional<ClassPlan>> plan;
    QDate boardFrom, boardTo;  // the plan's days, when the board follows one; else none
};

// The way to the store for what the teacher asks and changes, so that waiting() hears of it;
// readLive() alone goes round it. The work runs on the records' thread: it must carry its values
// with it and touch no widget. The apply part runs back in the window. A failed answer is needed
// for each question, because the work returns it when the store answers no teacher's queries.
template <class T>
void TeacherWindow::ask(std::function<T(Store&, TeacherQueries&)> work, T failed,
                        std::function<void(T)> apply) {
    asking_.ask<T>(
        [work = std::move(work), failed](Store& s) {
            auto* t = dynamic_cast<TeacherQueries*>(&s);
            return t ? work(s, *t) : failed;
        },
        failed,
        [this, apply = std::move(apply)](T result) {
            // The signal comes after the answer is applied, so whoever listens for it finds the
            // widgets already changed.
            apply(std::move(result));
            emit answered();
        });
}

void TeacherWindow::stopWaiting() {
    if (waiting()) keeper_.cancel();
}

// Lays the waiting text over the message and takes it off again. The old text and its colour are
// kept first, so a word said just before a refresh, such as that a name was added, comes back
// after it, in red if it was in red.
void TeacherWindow::waiting(bool now) {
    stop_->setVisible(now);
    if (now) {
        before_ = message_->text();
        beforeTrouble_ = trouble_;
        say(waitingText());
    } else if (message_->text() == waitingText()) {
        say(before_, beforeTrouble_);  // unless something else was said meanwhile
    }
}

// Builds the pages and joins their signals first, and asks the records only in its last line. That
// order is needed: the first question makes waiting() use the stop button and the message, and
// refresh() reads the dates of the day and period pages and of the board.
TeacherWindow::TeacherWindow(Keeper& keeper, QWidget* parent)
    : QWidget(parent), keeper_(keeper), asking_(*this, keeper, [this](bool now) { waiting(now); }) {
    setWindowTitle(QStringLiteral("せんせい"));
    setObjectName(QStringLiteral("TeacherWindow"));
    // Open all day beside other work: any size the teacher likes, maximised too.
    resize(twips::toPixels(kWidth, kHeight));
    setFont(fonts::font({fonts::Face::Gothic, 10.5}));
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, windowTitle(), q) == QMessageBox::Yes;
    };
    // True asks where to write and false what to read. Both give an empty path when the teacher
    // gives up, and the buttons that call it then do nothing.
    chooseFile = [this](bool save) {
        const QString filter = QStringLiteral("CSV (*.csv)");
        return save ? QFileDialog::getSaveFileName(
                          this, windowTitle(),
                          savefile::suggestedPath(QStringLiteral("クラス"), QStringLiteral("csv"),
                                                  QDate::currentDate()),
                          filter)
                    : QFileDialog::getOpenFileName(this, windowTitle(), savefile::startFolder(),
                                                   filter);
    };

    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    top->addWidget(tabs_, 1);
    message_ = new SpacedLabel(this);
    message_->setObjectName(QStringLiteral("おしらせ"));
    message_->setAccessibleName(QStringLiteral("おしらせ"));
    message_->setMinimumHeight(40);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(message_, 1);
    // The class goes on practising while the window is open.
    QPushButton* again = button(this, QStringLiteral("よみなおす"));
    // Only while an answer is awaited: a server that is slow or hangs need not be waited for.
    stop_ = button(this, QStringLiteral("やめる"));
    stop_->hide();
    bottom->addWidget(stop_);
    bottom->addWidget(again);
    top->addLayout(bottom);
    connect(again, &QPushButton::clicked, this, &TeacherWindow::reload);
    connect(stop_, &QPushButton::clicked, this, &TeacherWindow::stopWaiting);
    connect(&keeper_, &Keeper::problem, this,
            [this](const Result& fault) { say(teacherFaultText(fault), true); });
    progress_ = new QProgressBar(this);
    progress_->setAccessibleName(QStringLiteral("よみこみの すすみぐあい"));
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedWidth(160);
    progress_->hide();
    bottom->insertWidget(1, progress_);
    // Runs only while a roster is read in. Ten times a second it looks at the import's counter, so
    // the records' thread never has to reach into the window.
    progressTick_ = new QTimer(this);
    progressTick_->setInterval(100);

    // The class at a glance.
    {
        Targets targets;
        targets.school = keeper_.schoolTargets().entries;
        board_ = new ClassBoardView(std::move(targets));
        // The board was given the targets the keeper held at that moment, which may be from before
        // the school's were read. When they arrive, the board takes them over here.
        connect(&keeper_, &Keeper::schoolTargetsRead, board_,
                [this] { board_->setSchoolTargets(keeper_.schoolTargets().entries); });
        tabs_->addTab(board_, QStringLiteral("クラスの ようす"));
        connect(board_, &ClassBoardView::periodChanged, this, &TeacherWindow::showBoard);
        connect(board_, &ClassBoardView::childChosen, this, [this](qint64 id) {
            const int i = child_->findData(id);
            // The board can still show a child that the list of names no longer holds. The page
            // then stays where it is.
            if (i < 0) return;
            tabs_->setCurrentWidget(child_->parentWidget());
            // Setting the index a box already has sends no signal, so the runs of that child are
            // asked for here. For another child the changed index asks, and in either case there
            // is one question.
            if (child_->currentIndex() == i) showChild(id);
            child_->setCurrentIndex(i);
        });
        connect(board_, &ClassBoardView::printHome, this, [this] { printPages(true); });
        connect(board_, &ClassBoardView::printClass, this, [this] { printPages(false); });
        connect(board_, &ClassBoardView::planAsked, this, [this] { openPlanDialog(); });
        connect(board_, &ClassBoardView::planDaysAsked, this, &TeacherWindow::followPlan);
        boardJob_ = new PrintJob(QStringLiteral("せんせい"), this);
        connect(boardJob_, &PrintJob::finished, this,
                [this](PrintJob::Outcome o, const QString& text) {
                    if (o == PrintJob::Outcome::Printed)
                        return say(QStringLiteral("プリントしました。"));
                    say(text, true);
                    // Whatever kept the pages from the printer, they are offered as a PDF. With no
                    // way to choose a path, or none chosen, the reason said above is the end of
                    // it. Otherwise exporting_ counts the file until it is written or has failed.
                    const QString path = choosePdf ? choosePdf(text) : QString();
                    if (path.isEmpty()) return;
                    ++exporting_;
                    boardJob_->savePdfLater(this, path, [this, path](const QString& why) {
                        --exporting_;
                        say(why.isEmpty() ? QStringLiteral("%1 に PDF で のこしました。").arg(path)
                                          : why,
                            !why.isEmpty());
                    });
                });
    }
    // Names.
    {
        auto* page = new QWidget;
        auto* row = new QHBoxLayout(page);
        names_ = new QListWidget(page);
        names_->setAccessibleName(QStringLiteral("なまえの リスト"));
        row->addWidget(names_, 2);
        auto* side = new QVBoxLayout;
        auto* form = new QFormLayout;
        nameEdit_ = new QLineEdit(page);
        nameEdit_->setAccessibleName(QStringLiteral("なまえ"));
        nameEdit_->setMaxLength(40);
        grade_ = new QSpinBox(page);
        grade_->setAccessibleName(QStringLiteral("ねんせい"));
        grade_->setRange(1, 6);
        form->addRow(QStringLiteral("なまえ"), nameEdit_);
        form->addRow(QStringLiteral("ねんせい"), grade_);
        side->addLayout(form);
        QPushButton* add = button(page, QStringLiteral("ついか"));
        QPushButton* rename = button(page, QStringLiteral("なまえを かえる"));
        QPushButton* remove = button(page, QStringLiteral("けす"));
        QPushButton* import = button(page, QStringLiteral("CSVから よみこむ"));
        for (QPushButton* b : {add, rename, remove, import}) side->addWidget(b);
        side->addStretch();
        row->addLayout(side, 1);
        connect(add, &QPushButton::clicked, this, &TeacherWindow::addName);
        connect(rename, &QPushButton::clicked, this, &TeacherWindow::renameName);
        connect(remove, &QPushButton::clicked, this, &TeacherWindow::removeName);
        connect(import, &QPushButton::clicked, this, [this] {
            const QString path = chooseFile(false);
            if (!path.isEmpty()) importRoster(path);
        });
        connect(names_, &QListWidget::currentRowChanged, this, [this](int r) {
            // Clearing the list reports row -1, and the fields then keep what was typed. The rows
            // stand in the order of children_, which is what lets a row be used as its index.
            if (r < 0 || r >= children_.size()) return;
            nameEdit_->setText(children_[r].name);
            grade_->setValue(children_[r].grade);
        });
        tabs_->addTab(page, QStringLiteral("なまえ"));
    }
    // A day.
    {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        day_ = dateEdit(page, QStringLiteral("ひづけ"), QDate::currentDate());
        row->addWidget(new QLabel(QStringLiteral("ひづけ"), page));
        row->addWidget(day_);
        daySummary_ = new SpacedLabel(page);
        daySummary_->setObjectName(QStringLiteral("ひの まとめ"));
        row->addWidget(daySummary_, 1);
        col->addLayout(row);
        // A name an entry, the entries wrapping as words do: a name never breaks in two.
        notYet_ = new QListWidget(page);
        notYet_->setObjectName(QStringLiteral("まだの こ"));
        notYet_->setAccessibleName(QStringLiteral("まだ れんしゅうして いない こ"));
        notYet_->setFlow(QListView::LeftToRight);
        notYet_->setWrapping(true);
        notYet_->setResizeMode(QListView::Adjust);
        notYet_->setSpacing(2);
        notYet_->setSelectionMode(QAbstractItemView::NoSelection);
        notYet_->setFocusPolicy(Qt::NoFocus);
        // Room for three lines of names. If more children are missing, the list scrolls inside
        // this height and takes nothing from the table below.
        notYet_->setFixedHeight(QFontMetrics(font()).lineSpacing() * 3 + 16);
        notYet_->hide();
        col->addWidget(notYet_);
        dayTable_ = makeTable(
            page, QStringLiteral("ひの れんしゅう"),
            {QStringLiteral("なまえ"), QStringLiteral("じこく"), QStringLiteral("もんだい"),
             QStringLiteral("じかん"), QStringLiteral("まちがい"), QStringLiteral("おわりかた"),
             QStringLiteral("やりかた"), QStringLiteral("まちがえた もんだい")});
        col->addWidget(dayTable_, 1);
        connect(day_, &QDateEdit::dateChanged, this, &TeacherWindow::showDay);
        tabs_->addTab(page, QStringLiteral("ひごとの れんしゅう"));
    }
    // One child.
    {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        child_ = new QComboBox(page);
        child_->setAccessibleName(QStringLiteral("こども"));
        row->addWidget(new QLabel(QStringLiteral("なまえ"), page));
        row->addWidget(child_, 1);
        QPushButton* graph = button(page, QStringLiteral("グラフと きろく"));
        row->addWidget(graph);
        connect(graph, &QPushButton::clicked, this, &TeacherWindow::openRecords);
        col->addLayout(row);
        childTable_ = makeTable(
            page, QStringLiteral("こどもの きろく"),
            {QStringLiteral("ひづけ"), QStringLiteral("もんだい"), QStringLiteral("じかん"),
             QStringLiteral("まちがい"), QStringLiteral("おわりかた"), QStringLiteral("やりかた")});
        col->addWidget(childTable_, 1);
        // An emptied box reports -1, which names no child to ask about.
        connect(child_, &QComboBox::currentIndexChanged, this, [this](int i) {
            if (i >= 0) showChild(child_->itemData(i).toLongLong());
        });
        tabs_->addTab(page, QStringLiteral("ひとりずつ"));
    }
    // A period.
    {
        auto* page = new QWidget;
        auto* col = new QVBoxLayout(page);
        auto* row = new QHBoxLayout;
        const QDate now = QDate::currentDate();
        from_ = dateEdit(page, QStringLiteral("はじめの ひ"), now.addMonths(-1));
        to_ = dateEdit(page, QStringLiteral("おわりの ひ"), now);
        row->addWidget(from_);
        row->addWidget(new QLabel(QStringLiteral("から"), page));
        row->addWidget(to_);
        row->addWidget(new QLabel(QStringLiteral("まで"), page));
        row->addStretch();
        QPushButton* exportButton = button(page, QStringLiteral("CSVに かきだす"));
        row->addWidget(exportButton);
        col->addLayout(row);
        col->addWidget(new QLabel(QStringLiteral("クラスで よく まちがえた もんだい"), page));
        missed_ = makeTable(page, QStringLiteral("よく まちがえた もんだい"),
                            {QStringLiteral("もんだい"), QStringLiteral("まちがえた もんだい"),
                             QStringLiteral("かいすう")});
        col->addWidget(missed_, 1);
        auto period = [this] { showPeriod(from_->date(), to_->date()); };
        connect(from_, &QDateEdit::dateChanged, this, period);
        connect(to_, &QDateEdit::dateChanged, this, period);
        connect(exportButton, &QPushButton::clicked, this, [this] {
            const QString path = chooseFile(true);
            if (!path.isEmpty()) exportCsv(path);
        });
        tabs_->addTab(page, QStringLiteral("きかんの まとめ"));
    }
    seenDay_ = QDate::currentDate();  // the day every date field above was given
    dayTick_ = new QTimer(this);
    dayTick_->setObjectName(QStringLiteral("dayTick"));
    // A window left idle overnight moves to the new day within half a minute. One that is brought
    // to the front does so at once, through event().
    dayTick_->setInterval(std::chrono::seconds(30));
    connect(dayTick_, &QTimer::timeout, this, &TeacherWindow::checkDay);
    dayTick_->start();
    refreshAll();
}

// The check costs one comparison of dates unless the day has changed, so it can run at every
// activation.
bool TeacherWindow::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) checkDay();
    return QWidget::event(e);
}

void TeacherWindow::checkDay() {
    const QDate now = today();
    if (!now.isValid() || now == seenDay_) return;
    // The new day is noted before anything is asked, so the next tick finds nothing left to do.
    // The old day is kept to tell the fields that were following it from those the teacher set.
    const QDate was = std::exchange(seenDay_, now);
    // More than 1 after a weekend: seen on Friday and looked at on Monday, it is 3. Both ends of a
    // period move by it and its length stays: 1 to 31 May, seen again on 1 June, becomes 2 May to
    // 1 June.
    const qint64 gap = was.daysTo(now);
    // Only what showed the day before moves on; dates the teacher chose stay.
    {
        // Each changed date would otherwise send its own question. With the signals held back, the
        // refresh below reads everything for the new dates in one.
        const QSignalBlocker a(day_), b(from_), c(to_);
        if (day_->date() == was) day_->setDate(now);
        if (to_->date() == was) {
            from_->setDate(from_->date().addDays(gap));
            to_->setDate(now);
        }
    }
    // A board on the plan's days finds the new day's through the refresh.
    if (!board_->followsPlan() && board_->to() == was)
        board_->setPeriod(board_->from().addDays(gap), now);
    refreshAll();
}

// The records window reads through this window's store, so it goes first.
TeacherWindow::~TeacherWindow() {
    delete records_.data();
}

// Returns null when no child is chosen, as in a class without names.
QWidget* TeacherWindow::openRecords() {
    if (child_->currentIndex() < 0) return nullptr;
    // One records window at a time: the one for the new child takes the place of the one opened
    // before.
    delete records_.data();
    auto* w = RecordsWindow::open(keeper_, child_->currentData().toLongLong());
    // Nothing here drills a sheet again or follows a plan.
    w->offerDrills(false);
    records_ = w;
    return records_.data();
}

QString TeacherWindow::message() const {
    return message_->text();
}

// Besides showing the text, it remembers whether it was trouble, because waiting() has to bring
// back the colour along with the words.
void TeacherWindow::say(const QString& text, bool trouble) {
    message_->setText(text);
    message_->setStyleSheet(trouble ? QStringLiteral("color: #b00000;") : QString());
    trouble_ = trouble;
}

// Further presses are ignored until the answer is in; refresh() takes the mark off again, also
// after a fault. The message is emptied first, so that an old fault is not put back when the
// waiting ends.
void TeacherWindow::reload() {
    if (reloading_) return;
    reloading_ = true;
    say(QString());
    refresh(true);
}

void TeacherWindow::refreshAll() {
    refresh(false);
}

// Reads all pages in one question. With connect, a closed connection is opened first, which is
// what the teacher's own press of the button does; without it, a closed one gives a fault.
void TeacherWindow::refresh(bool connect) {
    // Taken in the window, since the work may not touch widgets, and handed on to the answer too.
    // The runs are thus filed under the days they were asked for, even if a field has changed
    // meanwhile.
    const QDate day = day_->date(), from = from_->date(), to = to_->date();
    const QDate boardFrom = board_->from(), boardTo = board_->to();
    // A board on the plan's days stays on them as the days go by, and a new plan is followed.
    const bool follow = !planRead_ || !board_->plan() || board_->followsPlan();
    const QDate now = today();
    ask<Snapshot>(
        [connect, day, from, to, boardFrom, boardTo, follow, now](Store&, TeacherQueries& t) {
            Snapshot n;
            if (connect && !t.isOpen()) {
                n.opened = t.open();
                // The parts not read keep their defaults. The answer looks at opened first and
                // does not go on to them.
                if (!n.opened) return n;
            }
            // Only this first read is asked again after a dropped connection. If that mended it,
            // the reads below use the new connection; if not, they are not tried.
            n.names = askedAgain<QList<Child>>(t, [&t] { return t.names(); });
            if (!n.names.result) return n;  // the rest would fail the same way
            // The first child who is not the guest is also the one that applyNames() leaves chosen
            // in the box, with its signals held back. No other question would fetch these runs, so
            // they come along here.
            for (const Child& c : n.names.value)
                if (c.id != guestId) {
                    n.childId = c.id;
                    n.child = t.childRuns(c.id);
                    break;
                }
            n.day = t.day(day);
            n.missed = t.mostMissed(from, to, 20);
            n.plan = t.classPlan();
            // Empty both when there is no plan and when it could not be read. The board's days
            // then stay invalid in the answer, and the days the board had before are read instead.
            if (follow && n.plan.value) {
                const PlanDays d = planDays(*n.plan.value, now);
                n.boardFrom = d.from;
                n.boardTo = d.to;
            }
            n.board = n.boardFrom.isValid() ? t.timedBetween(n.boardFrom, n.boardTo)
                                            : t.timedBetween(boardFrom, boardTo);
            return n;
        },
        Snapshot{noAnswer(), {}, -1, {}, {}, {}, {}, {}, {}, {}},
        [this, connect, day, from, to](const Snapshot& n) {
            // Before any return, so that the button works again after a fault as well.
            if (connect) reloading_ = false;
            // A refresh that opened nothing leaves opened at its default, a success, and the fault
            // of the names decides. A failed opening comes first, because the names were then not
            // even asked for.
            const Result why = !n.opened ? n.opened : n.names.result;
            if (!why) {
                // Nothing was read: what the window shows stays, marked as read before.
                dayOld_ = shownDay_.isValid();
                // Written anew for the mark that the day was read before. The runs in the table
                // are not touched.
                showSummary();
                return sayFault(why);
            }
            // The names go first: the day's summary finds who is missing from them, and the board
            // is given them along with its runs.
            applyNames(n.names.value);
            if (n.childId >= 0) applyChild(n.childId, n.child);
            applyDay(day, n.day);
            applyPeriod(from, to, n.missed);
            // The board's days move only when its runs for those days have come, or old runs would
            // stand under new dates. The plan goes before the runs, so that they meet the period
            // they were read for.
            if (n.board.result) applyPlan(n.plan, n.boardFrom, n.boardTo);
            applyBoard(n.board);
            for (const Result& r : {n.child.result, n.day.result, n.missed.result, n.board.result})
                if (!r) return sayFault(r);
        });
}

// Adds that what is seen was read earlier, but only if something was. At the first start, with
// empty pages, the fault stands alone. Call it after the answer is applied, as that may have
// emptied a page and forgotten its day, child or period.
void TeacherWindow::sayFault(const Result& why) {
    const bool old = namesRead_ || shownDay_.isValid() || shownChild_ >= 0 || shownFrom_.isValid();
    say(teacherFaultText(why) +
            (old ? QStringLiteral(" いま みえて いるのは まえに よんだ きろくです。") : QString()),
        true);
}

void TeacherWindow::applyNames(const QList<Child>& children) {
    // Taken before the lists are emptied, and as an id rather than a row, because a child added or
    // renamed may shift the others.
    const qint64 keep = selectedChild();
    children_.clear();
    for (const Child& c : children)
        if (c.id != guestId) children_.push_back(c);
    namesRead_ = true;
    names_->clear();
    // Emptying the box and adding its first entry both change the index, and each change to a
    // child would ask for runs that the same refresh brings anyway.
    const QSignalBlocker block(child_);
    child_->clear();
    for (const Child& c : children_) {
        names_->addItem(QStringLiteral("%1（%2ねんせい）").arg(c.name).arg(c.grade));
        child_->addItem(c.name, c.id);
    }
    // Nothing is chosen when the child is gone. The list's signals are not held back, so choosing
    // the row also puts that child's name and grade into the fields again.
    for (int i = 0; i < children_.size(); ++i)
        if (children_[i].id == keep) names_->setCurrentRow(i);
    showSummary();
}

// Gives -1 when no row is chosen. It relies on the list and children_ being filled together and in
// the same order.
qint64 TeacherWindow::selectedChild() const {
    const int r = names_ ? names_->currentRow() : -1;
    return r >= 0 && r < children_.size() ? children_[r].id : -1;
}

void TeacherWindow::addName() {
    const QString name = nameEdit_->text();
    // Unlike the reads, this is not sent again after a dropped connection: from here it cannot be
    // told whether the first try was kept, and a second could add the child twice.
    ask<Result>([name, grade = grade_->value()](
                    Store& s, TeacherQueries&) { return s.addChild(name, grade); },
                noAnswer(),
                [this, name](Result r) {
                    if (!r) return say(teacherFaultText(r), true);
                    say(QStringLiteral("「%1」を ついか しました。").arg(name));
                    // The answer may come while the next name is being typed. The field is emptied
                    // only if it still holds the name just added, and the grade stays for the next
                    // child.
                    if (nameEdit_->text() == name) nameEdit_->clear();
                    refreshAll();
                });
}

void TeacherWindow::renameName() {
    const qint64 id = selectedChild();
    if (id < 0) return say(QStringLiteral("かえる なまえを えらんで ください。"), true);
    const QString name = nameEdit_->text();
    // Name and grade are written together, so a new grade alone is kept the same way, with the
    // name left as it stands in the field.
    ask<Result>([id, name, grade = grade_->value()](
                    Store& s, TeacherQueries&) { return s.renameChild(id, name, grade); },
                noAnswer(),
                [this, name](Result r) {
                    if (!r) return say(teacherFaultText(r), true);
                    say(QStringLiteral("なまえを「%1」に かえました。").arg(name));
                    refreshAll();
                });
}

void TeacherWindow::removeName() {
    const qint64 id = selectedChild();
    if (id < 0) return say(QStringLiteral("けす なまえを えらんで ください。"), true);
    // Id and name are taken now and carried through both questions. The list may be filled anew
    // before the answers come, and the row could then belong to another child.
    const QString name = children_[names_->currentRow()].name;
    // Two questions, one after the other: the number of runs is fetched first, so that the teacher
    // is told how much goes with the name, and only a yes sends the removal.
    ask<int>(
        [id](Store& s, TeacherQueries&) { return s.runCount(id); }, 0,
        [this, id, name](int runs) {
            if (!confirm(
                    QStringLiteral("「%1」と その きろく %2 かいぶんを けします。よろしいですか？")
                        .arg(name)
                        .arg(runs)))
                return;
            ask<Result>([id](Store& s, TeacherQueries&) { return s.removeChild(id); }, noAnswer(),
                        [this, name](Result r) {
                            if (!r) return say(teacherFaultText(r), true);
                            say(QStringLiteral("「%1」を けしました。").arg(name));
                            refreshAll();
                        });
        });
}

void TeacherWindow::importRoster(const QString& path) {
    // Shared by the work and the timer, so it lasts as long as either still needs it. Each import
    // has its own counter.
    auto far = std::make_shared<RosterSoFar>();
    progress_->setValue(0);
    progress_->show();
    // The timer still holds the connection made by an earlier import. Without this, that one's
    // finished counter would go on setting the bar beside the new one.
    progressTick_->disconnect();
    connect(progressTick_, &QTimer::timeout, this,
            [this, far] { progress_->setValue(far->permille.load()); });
    progressTick_->start();
    ask<Imported>(
        [path, far, grade = grade_->value()](Store& s, TeacherQueries& t) {
            Imported out;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                out.refused = QStringLiteral("ファイル %1 が ひらけません。").arg(path);
                return out;
            }
            // One byte more than allowed, so that a file over the limit can be told from one
            // exactly at it without reading the rest into memory.
            const QByteArray bytes = f.read(kRosterMaxBytes + 1);
            const Answer<QList<Child>> known =
                askedAgain<QList<Child>>(t, [&t] { return t.names(); });
            if (!known.result) {
                out.refused = teacherFaultText(known.result);
                return out;
            }
            const RosterImport in =
                readRoster(bytes, grade, known.value, [&far](qsizetype done, qsizetype total) {
                    // The file is the first tenth of the bar: halfway through it gives 50 of 1000.
                    // An empty file would divide by zero but for the 1.
                    far->permille = int(100 * done / std::max<qsizetype>(total, 1));
                });
            if (!in.refused.isEmpty()) {
                out.refused = in.refused;
                return out;
            }
            out.problems = in.problems;
            out.already = int(in.already.size());
            for (qsizetype i = 0; i < in.rows.size(); ++i) {
                const RosterRow& row = in.rows[i];
                // The names fill the remaining nine tenths: with 30 rows, the 16th, index 15,
                // starts at 550. The loop is not entered for an empty list, so the division holds.
                far->permille = int(100 + 900 * i / in.rows.size());
                // The names go in one by one, and those added stay when a later one fails. A fault
                // of one name is noted with its line and the next is tried; only a lost server or
                // the stop button ends the loop.
                const Result r = s.addChild(row.name, row.grade);
                if (r) {
                    ++out.added;
                } else if (r.fault == Fault::ServerAway || r.fault == Fault::Cancelled) {
                    out.stopped = r;
                    // Counts the name that met the fault too: stopped at index 7 of 10, it says 3.
                    out.notTried = int(in.rows.size() - i);
                    break;
                } else {
                    out.problems << QStringLiteral("%1 ぎょうめ「%2」: %3")
                                        .arg(row.line)
                                        .arg(row.name, teacherFaultText(r));
                }
            }
            far->permille = 1000;
            return out;
        },
        Imported{teacherFaultText(noAnswer()), {}, 0, 0, 0, {}},
        [this](const Imported& in) {
            progressTick_->stop();
            progress_->hide();
            // Nothing was added, so there is nothing to read again.
            if (!in.refused.isEmpty()) return say(in.refused, true);
            const QStringList& problems = in.problems;
            QString text =
                QStringLiteral("なまえを よみこみました。あたらしく %1にん、もう ある %2にん。")
                    .arg(in.added)
                    .arg(in.already);
            if (!in.stopped.ok())
                text += QStringLiteral(" ") + teacherFaultText(in.stopped) +
                        QStringLiteral(" のこりの %1にんは まだ よみこんで いません。")
                            .arg(in.notTried);
            // The message line takes the first five problems and then how many more there are: 7
            // problems show 5 and then 2 more.
            if (!problems.isEmpty())
                text += QStringLiteral(" よみこまなかった ぎょう: ") +
                        problems.mid(0, 5).join(QStringLiteral(" ／ ")) +
                        (problems.size() > 5 ? QStringLiteral(" ほか %1").arg(problems.size() - 5)
                                             : QString());
            say(text, !problems.isEmpty() || !in.stopped.ok());
            // Also after an import that stopped halfway, as some names may have been added before.
            refreshAll();
        });
}

void TeacherWindow::showDay(QDate day) {
    ask<Answer<QList<NamedRun>>>(
        [day](Store&, TeacherQueries& t) {
            return askedAgain<QList<NamedRun>>(t, [&t, day] { return t.day(day); });
        },
        Answer<QList<NamedRun>>{{}, noAnswer()},
        [this, day](const Answer<QList<NamedRun>>& r) {
            // Applied first, because a failed answer for another day makes the window forget the
            // day shown, and sayFault() looks at that.
            applyDay(day, r);
            if (!r.result) sayFault(r.result);
        });
}

// A failed answer for the day shown keeps its runs, marked as read before; for another day it
// leaves the table empty, said as not read, never as a day nobody practised.
void TeacherWindow::applyDay(QDate day, const Answer<QList<NamedRun>>& got) {
    if (!got.result) {
        // A table left as it is would show one day's runs under another day's date.
        if (day != shownDay_) {
            shownDay_ = QDate();
            dayTable_->setRowCount(0);
        }
        dayOld_ = shownDay_.isValid();
        return showSummary();
    }
    const QList<NamedRun>& runs = got.value;
    shownDay_ = day;
    dayOld_ = false;
    practised_.clear();
    {
        // While it lives, row i stays row i. The facts are set in column 7 after the other cells
        // of the row, and in a table that sorts meanwhile they could land beside another child's
        // run. Sorting comes back at the end of the block.
        const sorttable::Filling filling(dayTable_);
        dayTable_->setRowCount(int(runs.size()));
        for (int i = 0; i < runs.size(); ++i) {
            const Run& r = runs[i].run;
            // A child with three runs that day counts once, and the guest not at all, who is not
            // among the names either.
            if (r.child != guestId && !practised_.contains(r.child)) practised_ << r.child;
            setRow(dayTable_, i,
                   {{runs[i].name},
                    {r.started.toString(QStringLiteral("HH:mm"))},
                    unitCell(r.unit, r.problems),
                    timeCell(r.seconds),
                    {QString::number(r.wrongCount), r.wrongCount},
                    {endingText(r.ending), int(r.ending)},
                    {history::wayText(r)}});
            dayTable_->setItem(i, 7, factsItem(r.wrong));
        }
    }
    tipWholeTexts(dayTable_);
    showSummary();
}

// Writes the line and the list of missing children from what is stored: the names, who practised,
// and whether the day is an old reading. New names and a new day both end here, so either can come
// alone.
void TeacherWindow::showSummary() {
    notYet_->clear();
    // No day's runs are held. Before the names have ever been read the line stays empty;
    // afterwards it says that this day is not read yet, which is not the same as nobody having
    // practised.
    if (!shownDay_.isValid()) {
        notYet_->hide();
        daySummary_->setText(namesRead_ || dayOld_
                                 ? QStringLiteral("この ひの きろくは まだ よめて いません。")
                                 : QString());
        return;
    }
    QStringList missing;
    // Compared by id, so two children of the same name are kept apart.
    for (const Child& c : children_)
        if (!practised_.contains(c.id)) missing << c.name;
    QString text = QStringLiteral("%1 にんが れんしゅうしました。").arg(practised_.size());
    // Who is missing is known only from the class's names.
    if (namesRead_)
        text += missing.isEmpty() ? QStringLiteral(" みんな れんしゅうしました。")
                                  : QStringLiteral(" まだの こ %1にん:").arg(missing.size());
    if (dayOld_) text += QStringLiteral("（まえに よんだ きろく）");
    daySummary_->setText(text);
    for (const QString& name : missing) {
        auto* item = new QListWidgetItem(name, notYet_);
        item->setToolTip(name);
    }
    notYet_->setVisible(namesRead_ && !missing.isEmpty());
}

void TeacherWindow::showChild(qint64 child) {
    ask<Answer<QList<Run>>>(
        [child](Store&, TeacherQueries& t) {
            return askedAgain<QList<Run>>(t, [&t, child] { return t.childRuns(child); });
        },
        Answer<QList<Run>>{{}, noAnswer()},
        [this, child](const Answer<QList<Run>>& runs) {
            applyChild(child, runs);
            if (!runs.result) sayFault(runs.result);
        });
}

// The same child's runs stay in the table when a new reading fails. For another child the table is
// emptied, so that nobody's runs stand under a name that is not theirs.
void TeacherWindow::applyChild(qint64 child, const Answer<QList<Run>>& got) {
    if (!got.result) {
        if (child != shownChild_) {
            shownChild_ = -1;
            childTable_->setRowCount(0);
        }
        return;
    }
    const QList<Run>& runs = got.value;
    shownChild_ = child;
    {
        const sorttable::Filling filling(childTable_);
        childTable_->setRowCount(int(runs.size()));
        for (int i = 0; i < runs.size(); ++i) setRow(childTable_, i, runCells(runs[i]));
    }
    tipWholeTexts(childTable_);
    if (!runs.isEmpty()) childTable_->scrollToBottom();
}

void TeacherWindow::showPeriod(QDate from, QDate to) {
    ask<Answer<QList<FactCount>>>(
        [from, to](Store&, TeacherQueries& t) {
            return askedAgain<QList<FactCount>>(
                t, [&t, from, to] { return t.mostMissed(from, to, 20); });
        },
        Answer<QList<FactCount>>{{}, noAnswer()},
        [this, from, to](const Answer<QList<FactCount>>& missed) {
            applyPeriod(from, to, missed);
            if (!missed.result) sayFault(missed.result);
        });
}

void TeacherWindow::applyPeriod(QDate from, QDate to, const Answer<QList<FactCount>>& got) {
    if (!got.result) {
        // Either end being different makes it another period, and the counts of the old one would
        // not fit the dates shown.
        if (from != shownFrom_ || to != shownTo_) {
            shownFrom_ = shownTo_ = QDate();
            missed_->setRowCount(0);
        }
        return;
    }
    const QList<FactCount>& missed = got.value;
    shownFrom_ = from;
    shownTo_ = to;
    {
        const sorttable::Filling filling(missed_);
        missed_->setRowCount(int(missed.size()));
        for (int i = 0; i < missed.size(); ++i)
            setRow(missed_, i,
                   {{history::unitName(missed[i].unit), missed[i].unit},
                    {history::factText(missed[i].fact)},
                    {QString::number(missed[i].count), missed[i].count}});
    }
    tipWholeTexts(missed_);
}

// A folder that cannot be written is said before the server is asked. The file is written off
// this window's thread, and finished even if the window is closed meanwhile.
void TeacherWindow::exportCsv(const QString& path) {
    ++exporting_;
    // Every way out of the export goes through this once, so exporting_ falls back by the one it
    // was raised above. It is copied into each step, since the steps run after this method has
    // returned.
    auto ended = [this](const QString& text, bool trouble) {
        --exporting_;
        say(text, trouble);
    };
    savefile::checkLater(this, path, [this, path, ended](const QString& cannot) {
        if (!cannot.isEmpty())
            return ended(QStringLiteral("%1 に かきこめません。").arg(path), true);
        // The dates are read once the folder has been found writable, not when the button was
        // pressed.
        ask<Answer<CsvFile>>(
            [from = from_->date(), to = to_->date()](Store&, TeacherQueries& t) {
                return t.csv(from, to);
            },
            Answer<CsvFile>{{}, noAnswer()},
            [this, path, ended](const Answer<CsvFile>& e) {
                if (!e.result) return ended(teacherFaultText(e.result), true);
                savefile::saveLater(
                    this, path, e.value.bytes,
                    [path, ended, runs = e.value.runs](const QString& why) {
                        if (!why.isEmpty())
                            return ended(QStringLiteral("%1 に かきこめません。%2").arg(path, why),
                                         true);
                        ended(QStringLiteral("%1 かいぶんの きろくを %2 に かきだしました。")
                                  .arg(runs)
                                  .arg(path),
                              false);
                    });
            });
    });
}

void TeacherWindow::showBoard(QDate from, QDate to) {
    // Also when the listener is back after the connection dropped: the keeper's connection
    // went with it, and is made again here rather than waiting for "よみなおす".
    ask<Answer<QList<NamedRun>>>(
        [from, to](Store&, TeacherQueries& t) {
            // Here a connection known to be closed is opened too, which askedAgain() does not do.
            // If that fails, its fault is the answer, and the board keeps its runs.
            if (!t.isOpen()) {
                const Result opened = t.open();
                if (!opened) return Answer<QList<NamedRun>>{{}, opened};
            }
            return askedAgain<QList<NamedRun>>(t,
                                               [&t, from, to] { return t.timedBetween(from, to); });
        },
        Answer<QList<NamedRun>>{{}, noAnswer()},
        [this, from, to](const Answer<QList<NamedRun>>& got) {
            if (from != board_->from() || to != board_->to()) return;  // asked again since
            applyBoard(got);
            if (!got.result) sayFault(got.result);
        });
}

void TeacherWindow::applyBoard(const Answer<QList<NamedRun>>& got) {
    if (!got.result) return;  // what the board shows stays
    // The window's own list of the board's runs. It is replaced as a whole here, and readLive()
    // adds to it, one run at a time, what the board took.
    boardRuns_.clear();
    for (const NamedRun& n : got.value) boardRuns_ << n.run;
    QList<Child> children = children_;
    board_->setRuns(children, boardRuns_, today());
}

void TeacherWindow::listen(const SchoolConfig& config) {
    // Both signals are joined before the listener starts, so its first word on the connection is
    // not missed.
    listener_ = std::make_unique<RunListener>(config);
    connect(listener_.get(), &RunListener::arrived, this, &TeacherWindow::readLive);
    connect(listener_.get(), &RunListener::listening, this, [this](const Result& state) {
        if (!state) {
            lost_ = true;
            board_->setLive(false,
                            QStringLiteral("サーバーとの つながりが きれました。"
                                           "つながったら、その あいだの きろくも よみます。"));
            return;
        }
        board_->setLive(true, QStringLiteral("きろくが とどくと すぐに でます。"));
        // What came while nobody listened (or before the first listening) is read now.
        lost_ = false;
        // Read after the listening has begun, not before: a run kept in between is then in this
        // answer or announced by the listener, and none falls through the gap.
        showBoard(board_->from(), board_->to());
    });
    listener_->start();
}

// Through the teacher's own connection and rights: a run of a class the teacher may not see
// is not read, whatever the notification said.
void TeacherWindow::readLive(const QString& runId) {
    // Asked of the keeper directly, so that runs dropping in all day bring up no waiting text and
    // no stop button. A closed connection is not opened here either; the run comes with the
    // board's next reading.
    keeper_.ask<std::optional<Run>>(
        this,
        [runId](Store& s) -> std::optional<Run> {
            auto* t = dynamic_cast<TeacherQueries*>(&s);
            if (!t || !t->isOpen()) return std::nullopt;
            return s.run(runId);
        },
        std::nullopt,
        [this, runId](std::optional<Run> run) {
            bool shown = false;
            if (run) {
                // The board decides whether a run belongs to what it shows. Whether its list grew
                // is how the window learns of it, and only then is the run added to the window's
                // list.
                const qsizetype before = board_->runs().size();
                board_->addRun(*run);
                shown = board_->runs().size() > before;
                if (shown) boardRuns_ << *run;
            }
            // Sent for each notification, also when the run could not be read or the board did not
            // take it.
            emit liveRead(runId, shown);
        });
}

void TeacherWindow::printPages(bool home) {
    boardJob_->setOrientation(home ? QPageLayout::Portrait : QPageLayout::Landscape);
    // The pages are painted from what the board shows now, whatever comes in meanwhile.
    const std::shared_ptr<const BoardPages> view = board_->pages();
    // At least one page, so that a class with nothing to hand home still gives the printer a page
    // to paint.
    const int pages = home ? std::max(1, view->homePages()) : 1;
    // The painting holds its own share of the pages, which keeps them alive until the job has let
    // go of it. If the job does not start, the message stays as it was.
    if (!boardJob_->print(pages, [view, home](QPainter& p, QPagedPaintDevice& d, int page) {
            return home ? view->paintHome(p, d, page) : view->paintClass(p, d);
        }))
        return;
    say(QStringLiteral("プリントの じゅんびを しています…"));
}

// The same pages and the same least count as the print for home, written straight to a file. The
// text returned is the one from savePdf().
QString TeacherWindow::saveHomePdf(const QString& path) const {
    const std::shared_ptr<const BoardPages> view = board_->pages();
    return PrintJob::savePdf(path, QStringLiteral("せんせい"), std::max(1, view->homePages()),
                             [view](QPainter& p, QPagedPaintDevice& d, int page) {
                                 return view->paintHome(p, d, page);
                             });
}

// One page lying on its side, as printPages() prints the class.
QString TeacherWindow::saveClassPdf(const QString& path) const {
    const std::shared_ptr<const BoardPages> view = board_->pages();
    return PrintJob::savePdf(
        path, QStringLiteral("せんせい"), 1,
        [view](QPainter& p, QPagedPaintDevice& d, int) { return view->paintClass(p, d); },
        QPageLayout::Landscape);
}

void TeacherWindow::applyPlan(const Answer<std::optional<ClassPlan>>& plan, QDate from, QDate to) {
    // A server before its upgrade has no plans: the board shows a chosen period, and says
    // nothing of it until the teacher tries to make one.
    if (!plan.result && plan.result.fault != Fault::SchemaOld) return;
    // From here on a refresh follows the plan's days only if the board is on them or there is no
    // plan yet. An old server counts as read too, and its missing plan leaves the board without
    // one.
    planRead_ = true;
    // The board's days move only onto a plan's; a chosen period stays as it is.
    if (plan.value && from.isValid()) board_->setPeriod(from, to);
    board_->setPlan(plan.value);
}

// One dialog at a time: a second press brings the open one forward. It returns at once, and the
// choice comes back later through makeAsked or endAsked.
ClassPlanDialog* TeacherWindow::openPlanDialog() {
    if (planDialog_) {
        planDialog_->raise();
        planDialog_->activateWindow();
        return planDialog_;
    }
    planDialog_ = new ClassPlanDialog(board_->plan(), today(), this);
    planDialog_->setAttribute(Qt::WA_DeleteOnClose);
    connect(planDialog_, &ClassPlanDialog::makeAsked, this, &TeacherWindow::makePlan);
    connect(planDialog_, &ClassPlanDialog::endAsked, this, &TeacherWindow::endPlan);
    planDialog_->open();
    return planDialog_;
}

namespace {

// What making or ending a plan came to, and the board's days read after it.
struct PlanChange {
    // When the change itself is refused, the rest stays at its defaults and is not looked at.
    // Ending a plan leaves the plan empty.
    Result changed;
    Answer<std::optional<ClassPlan>> plan;
    QDate from, to;
    Answer<QList<NamedRun>> board;
};

}  // namespace

void TeacherWindow::makePlan(const ClassPlan& plan) {
    // The dialog may be closed while the answer is on its way, so it is looked for again each time
    // before it is used.
    if (planDialog_) planDialog_->setWaiting(true);
    const QDate now = today();
    ask<PlanChange>(
        [plan, now](Store&, TeacherQueries& t) {
            PlanChange c;
            c.changed = t.keepClassPlan(plan);
            // Without a kept plan there are no new days to read.
            if (!c.changed) return c;
            c.plan = t.classPlan();
            // The plan as the store now holds it sets the days. If it cannot be read back, those
            // of the plan just sent are used.
            const PlanDays d = planDays(c.plan.value.value_or(plan), now);
            c.from = d.from;
            c.to = d.to;
            c.board = t.timedBetween(c.from, c.to);
            return c;
        },
        PlanChange{noAnswer(), {}, {}, {}, {}},
        [this](const PlanChange& c) {
            if (refused(c.changed, true)) return;
            // Plan and runs go onto the board together or not at all.
            if (c.board.result) {
                applyPlan(c.plan, c.from, c.to);
                applyBoard(c.board);
            }
            if (planDialog_) planDialog_->accept();
            say(QStringLiteral("クラスの けいかくを つくりました。"));
            // Made, but its days could not be read: the board shows what it showed.
            if (!c.board.result) sayFault(c.board.result);
        });
}

// Tells whether the change failed, and releases the dialog from waiting either way, so that the
// teacher can correct the entry and try again. The reason is said in the dialog and in the window,
// where it is seen even if the dialog was closed.
bool TeacherWindow::refused(const Result& changed, bool making) {
    if (planDialog_) planDialog_->setWaiting(false);
    if (changed) return false;
    const QString text = classPlanNotChangedText(changed, making);
    if (planDialog_) planDialog_->sayRefused(text);
    say(text, true);
    return true;
}

void TeacherWindow::endPlan() {
    // With no question set it goes straight on. A no leaves the dialog and the plan as they are.
    if (confirm && !confirm(QStringLiteral("クラスの けいかくを やめますか？"))) return;
    if (planDialog_) planDialog_->setWaiting(true);
    const QDate now = today();
    ask<PlanChange>(
        [now](Store&, TeacherQueries& t) {
            PlanChange c;
            c.changed = t.endClassPlan();
            if (!c.changed) return c;
            // Back to the last fortnight, as a board with no plan opens.
            c.from = now.addDays(-(defaultPlanDays - 1));
            // Today is one of the days, hence one less above: 14 days ending on 20 May begin on 7
            // May.
            c.to = now;
            c.board = t.timedBetween(c.from, c.to);
            return c;
        },
        PlanChange{noAnswer(), {}, {}, {}, {}},
        [this](const PlanChange& c) {
            if (refused(c.changed, false)) return;
            // Done even when the runs could not be read, unlike after making a plan: the plan has
            // ended at the server, and the board must not go on showing it.
            board_->setPeriod(c.from, c.to);
            board_->setPlan(std::nullopt);
            if (c.board.result) applyBoard(c.board);
            if (planDialog_) planDialog_->accept();
            say(QStringLiteral("クラスの けいかくを やめました。"));
            if (!c.board.result) sayFault(c.board.result);
        });
}

void TeacherWindow::followPlan() {
    if (!board_->plan()) return;
    const PlanDays d = planDays(*board_->plan(), today());
    // The board is moved before its runs are asked for, because showBoard() throws away an answer
    // for days the board is not on.
    board_->setPeriod(d.from, d.to);
    showBoard(d.from, d.to);
}
