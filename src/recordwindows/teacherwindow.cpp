// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/teacherwindow.h"

#include "records/history.h"

#include "records/analysis.h"
#include "records/csvexport.h"
#include "records/rostercsv.h"
#include "recordwindows/faulttext.h"
#include "recordwindows/recordswindow.h"
#include "shell/fonts.h"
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
#include <QPushButton>
#include <QSaveFile>
#include <QSet>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

using namespace records;

namespace {

// Inner size in twips, as the program's other windows.
constexpr double kWidth = 11880;
constexpr double kHeight = 8400;

// The problems a run got wrong, as few as a table cell holds.
QString factsText(const std::vector<Fact>& wrong) {
    QStringList parts;
    for (std::size_t i = 0; i < wrong.size() && i < 6; ++i) parts << history::factText(wrong[i]);
    if (wrong.size() > 6) parts << QStringLiteral("ほか %1").arg(wrong.size() - 6);
    return parts.join(QStringLiteral("、"));
}

QTableWidget* makeTable(QWidget* parent, const QString& name, const QStringList& header) {
    auto* t = new QTableWidget(0, int(header.size()), parent);
    t->setObjectName(name);
    t->setAccessibleName(name);
    t->setHorizontalHeaderLabels(header);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->verticalHeader()->setVisible(false);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

void setRow(QTableWidget* t, int row, const QStringList& cells) {
    for (int c = 0; c < cells.size(); ++c) t->setItem(row, c, new QTableWidgetItem(cells[c]));
}

QPushButton* button(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    return b;
}

QDateEdit* dateEdit(QWidget* parent, const QString& name, QDate date) {
    auto* d = new QDateEdit(date, parent);
    d->setObjectName(name);
    d->setAccessibleName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    return d;
}

QStringList runCells(const Run& r) {
    return {r.started.toString(QStringLiteral("yyyy/MM/dd HH:mm")),
            QString::number(r.unit),
            QString::number(r.problems),
            clockText(r.seconds),
            QString::number(r.wrongCount),
            endingText(r.ending)};
}

QString waitingText() {
    return QStringLiteral("よみこみちゅう…");
}

// The answer when the keeper has no teacher's store to ask.
Result noAnswer() {
    return Result::fail(Fault::ServerAway);
}

struct Imported {
    QString refused;
    QStringList problems;
    int added = 0;
};

struct Exported {
    QList<Run> runs;
    QList<Child> children;
    Result outcome;
};

}  // namespace

// Everything the window shows, read in one question.
struct TeacherWindow::Snapshot {
    Result opened;  // the connection made again, when asked
    QList<Child> children;
    Result names;
    QList<Run> child;  // the first child's, as the child's page shows it after a refresh
    QList<NamedRun> day;
    Result dayOutcome;
    QList<FactCount> missed;
};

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
            apply(std::move(result));
            emit answered();
        });
}

void TeacherWindow::waiting(bool now) {
    if (now) {
        before_ = message_->text();
        beforeTrouble_ = trouble_;
        say(waitingText());
    } else if (message_->text() == waitingText()) {
        say(before_, beforeTrouble_);  // unless something else was said meanwhile
    }
}

TeacherWindow::TeacherWindow(Keeper& keeper, QWidget* parent)
    : QWidget(parent), keeper_(keeper), asking_(*this, keeper, [this](bool now) { waiting(now); }) {
    setWindowTitle(QStringLiteral("せんせい"));
    setObjectName(QStringLiteral("TeacherWindow"));
    setFixedSize(twips::toPixels(kWidth, kHeight));
    setFont(fonts::font({fonts::Face::Gothic, 10.5}));
    confirm = [this](const QString& q) {
        return QMessageBox::question(this, windowTitle(), q) == QMessageBox::Yes;
    };
    chooseFile = [this](bool save) {
        const QString filter = QStringLiteral("CSV (*.csv)");
        return save ? QFileDialog::getSaveFileName(this, windowTitle(), QString(), filter)
                    : QFileDialog::getOpenFileName(this, windowTitle(), QString(), filter);
    };

    auto* top = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    top->addWidget(tabs_, 1);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("おしらせ"));
    message_->setAccessibleName(QStringLiteral("おしらせ"));
    message_->setWordWrap(true);
    message_->setMinimumHeight(40);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(message_, 1);
    // The class goes on practising while the window is open.
    QPushButton* again = button(this, QStringLiteral("よみなおす"));
    bottom->addWidget(again);
    top->addLayout(bottom);
    connect(again, &QPushButton::clicked, this, &TeacherWindow::reload);
    connect(&keeper_, &Keeper::problem, this,
            [this](const Result& fault) { say(teacherFaultText(fault), true); });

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
        daySummary_ = new QLabel(page);
        daySummary_->setObjectName(QStringLiteral("ひの まとめ"));
        daySummary_->setWordWrap(true);
        row->addWidget(daySummary_, 1);
        col->addLayout(row);
        dayTable_ = makeTable(
            page, QStringLiteral("ひの れんしゅう"),
            {QStringLiteral("なまえ"), QStringLiteral("じこく"), QStringLiteral("ユニット"),
             QStringLiteral("もんだい"), QStringLiteral("じかん"), QStringLiteral("まちがい"),
             QStringLiteral("おわりかた"), QStringLiteral("まちがえた もんだい")});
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
            {QStringLiteral("ひづけ"), QStringLiteral("ユニット"), QStringLiteral("もんだい"),
             QStringLiteral("じかん"), QStringLiteral("まちがい"), QStringLiteral("おわりかた")});
        col->addWidget(childTable_, 1);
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
        const QDate today = QDate::currentDate();
        from_ = dateEdit(page, QStringLiteral("はじめの ひ"), today.addMonths(-1));
        to_ = dateEdit(page, QStringLiteral("おわりの ひ"), today);
        row->addWidget(from_);
        row->addWidget(new QLabel(QStringLiteral("から"), page));
        row->addWidget(to_);
        row->addWidget(new QLabel(QStringLiteral("まで"), page));
        row->addStretch();
        QPushButton* exportButton = button(page, QStringLiteral("CSVに かきだす"));
        row->addWidget(exportButton);
        col->addLayout(row);
        col->addWidget(new QLabel(QStringLiteral("クラスで よく まちがえた もんだい"), page));
        missed_ = makeTable(
            page, QStringLiteral("よく まちがえた もんだい"),
            {QStringLiteral("ユニット"), QStringLiteral("もんだい"), QStringLiteral("かいすう")});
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
    refreshAll();
}

// The records window reads through this window's store, so it goes first.
TeacherWindow::~TeacherWindow() {
    delete records_.data();
}

QWidget* TeacherWindow::openRecords() {
    if (child_->currentIndex() < 0) return nullptr;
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

void TeacherWindow::say(const QString& text, bool trouble) {
    message_->setText(text);
    message_->setStyleSheet(trouble ? QStringLiteral("color: #b00000;") : QString());
    trouble_ = trouble;
}

void TeacherWindow::reload() {
    if (reloading_) return;
    reloading_ = true;
    say(QString());
    refresh(true);
}

void TeacherWindow::refreshAll() {
    refresh(false);
}

void TeacherWindow::refresh(bool connect) {
    const QDate day = day_->date(), from = from_->date(), to = to_->date();
    ask<Snapshot>(
        [connect, day, from, to](Store&, TeacherQueries& t) {
            Snapshot n;
            if (connect && !t.isOpen()) {
                n.opened = t.open();
                if (!n.opened) return n;
            }
            const Answer<QList<Child>> names = t.names();
            n.children = names.value;
            n.names = names.result;
            for (const Child& c : n.children)
                if (c.id != guestId) {
                    n.child = t.childRuns(c.id).value;
                    break;
                }
            const Answer<QList<NamedRun>> runs = t.day(day);
            n.day = runs.value;
            n.dayOutcome = runs.result;
            n.missed = t.mostMissed(from, to, 20).value;
            return n;
        },
        Snapshot{noAnswer(), {}, {}, {}, {}, {}, {}},
        [this, connect](Snapshot n) {
            if (connect) reloading_ = false;
            if (!n.opened) return say(teacherFaultText(n.opened), true);
            if (!n.names) say(teacherFaultText(n.names), true);
            applyNames(n.children);
            if (child_->count() > 0) applyChild(n.child);
            if (!n.dayOutcome) say(teacherFaultText(n.dayOutcome), true);
            applyDay(n.day);
            applyPeriod(n.missed);
        });
}

void TeacherWindow::applyNames(const QList<Child>& children) {
    const qint64 keep = selectedChild();
    children_.clear();
    for (const Child& c : children)
        if (c.id != guestId) children_.push_back(c);
    names_->clear();
    const QSignalBlocker block(child_);
    child_->clear();
    for (const Child& c : children_) {
        names_->addItem(QStringLiteral("%1（%2ねんせい）").arg(c.name).arg(c.grade));
        child_->addItem(c.name, c.id);
    }
    for (int i = 0; i < children_.size(); ++i)
        if (children_[i].id == keep) names_->setCurrentRow(i);
}

qint64 TeacherWindow::selectedChild() const {
    const int r = names_ ? names_->currentRow() : -1;
    return r >= 0 && r < children_.size() ? children_[r].id : -1;
}

void TeacherWindow::addName() {
    const QString name = nameEdit_->text();
    ask<Result>([name, grade = grade_->value()](
                    Store& s, TeacherQueries&) { return s.addChild(name, grade); },
                noAnswer(),
                [this, name](Result r) {
                    if (!r) return say(teacherFaultText(r), true);
                    say(QStringLiteral("「%1」を ついか しました。").arg(name));
                    if (nameEdit_->text() == name) nameEdit_->clear();
                    refreshAll();
                });
}

void TeacherWindow::renameName() {
    const qint64 id = selectedChild();
    if (id < 0) return say(QStringLiteral("かえる なまえを えらんで ください。"), true);
    const QString name = nameEdit_->text();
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
    const QString name = children_[names_->currentRow()].name;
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

bool TeacherWindow::importRoster(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        say(QStringLiteral("ファイル %1 が ひらけません。").arg(path), true);
        return false;
    }
    const QByteArray bytes = f.read(kRosterMaxBytes + 1);
    ask<Imported>(
        [bytes, grade = grade_->value()](Store& s, TeacherQueries&) {
            Imported out;
            const RosterImport in = readRoster(bytes, grade, s.children());
            if (!in.refused.isEmpty()) {
                out.refused = in.refused;
                return out;
            }
            out.problems = in.problems;
            for (const RosterRow& row : in.rows) {
                const Result r = s.addChild(row.name, row.grade);
                if (r)
                    ++out.added;
                else
                    out.problems << QStringLiteral("%1 ぎょうめ「%2」: %3")
                                        .arg(row.line)
                                        .arg(row.name, teacherFaultText(r));
            }
            return out;
        },
        Imported{teacherFaultText(noAnswer()), {}, 0},
        [this](Imported in) {
            if (!in.refused.isEmpty()) return say(in.refused, true);
            const QStringList& problems = in.problems;
            QString text = QStringLiteral("%1 にんの なまえを よみこみました。").arg(in.added);
            if (!problems.isEmpty())
                text += QStringLiteral(" よみこまなかった ぎょう: ") +
                        problems.mid(0, 5).join(QStringLiteral(" ／ ")) +
                        (problems.size() > 5 ? QStringLiteral(" ほか %1").arg(problems.size() - 5)
                                             : QString());
            say(text, !problems.isEmpty());
            refreshAll();
        });
    return true;
}

void TeacherWindow::showDay(QDate day) {
    ask<Answer<QList<NamedRun>>>([day](Store&, TeacherQueries& t) { return t.day(day); },
                                 Answer<QList<NamedRun>>{{}, noAnswer()},
                                 [this](const Answer<QList<NamedRun>>& r) {
                                     if (!r.result) say(teacherFaultText(r.result), true);
                                     applyDay(r.value);
                                 });
}

void TeacherWindow::applyDay(const QList<NamedRun>& runs) {
    dayTable_->setRowCount(int(runs.size()));
    QSet<QString> who;
    for (int i = 0; i < runs.size(); ++i) {
        const Run& r = runs[i].run;
        if (r.child != guestId) who.insert(runs[i].name);
        setRow(dayTable_, i,
               {runs[i].name, r.started.toString(QStringLiteral("HH:mm")), QString::number(r.unit),
                QString::number(r.problems), clockText(r.seconds), QString::number(r.wrongCount),
                endingText(r.ending), factsText(r.wrong)});
    }
    QStringList missing;
    for (const Child& c : children_)
        if (!who.contains(c.name)) missing << c.name;
    daySummary_->setText(QStringLiteral("%1 にんが れんしゅうしました。").arg(who.size()) +
                         (missing.isEmpty()
                              ? QString()
                              : QStringLiteral(" まだ: ") + missing.join(QStringLiteral("、"))));
    dayTable_->resizeColumnsToContents();
}

void TeacherWindow::showChild(qint64 child) {
    ask<QList<Run>>([child](Store&, TeacherQueries& t) { return t.childRuns(child).value; }, {},
                    [this](const QList<Run>& runs) { applyChild(runs); });
}

void TeacherWindow::applyChild(const QList<Run>& runs) {
    childTable_->setRowCount(int(runs.size()));
    for (int i = 0; i < runs.size(); ++i) setRow(childTable_, i, runCells(runs[i]));
    childTable_->resizeColumnsToContents();
    if (!runs.isEmpty()) childTable_->scrollToBottom();
}

void TeacherWindow::showPeriod(QDate from, QDate to) {
    ask<QList<FactCount>>(
        [from, to](Store&, TeacherQueries& t) { return t.mostMissed(from, to, 20).value; }, {},
        [this](const QList<FactCount>& missed) { applyPeriod(missed); });
}

void TeacherWindow::applyPeriod(const QList<FactCount>& missed) {
    missed_->setRowCount(int(missed.size()));
    for (int i = 0; i < missed.size(); ++i)
        setRow(missed_, i,
               {QString::number(missed[i].unit), history::factText(missed[i].fact),
                QString::number(missed[i].count)});
    missed_->resizeColumnsToContents();
}

// The file is made at once, so that a folder that cannot be written is said before the server
// is asked; it is written when the runs come.
bool TeacherWindow::exportCsv(const QString& path) {
    auto out = std::make_shared<QSaveFile>(path);
    if (!out->open(QIODevice::WriteOnly)) {
        say(QStringLiteral("%1 に かきこめません。").arg(path), true);
        return false;
    }
    ask<Exported>(
        [from = from_->date(), to = to_->date()](Store& s, TeacherQueries& t) {
            Exported e;
            const Answer<QList<NamedRun>> runs = t.between(from, to);
            for (const NamedRun& n : runs.value) e.runs.push_back(n.run);
            e.outcome = runs.result;
            if (e.outcome) e.children = s.children();
            return e;
        },
        Exported{{}, {}, noAnswer()},
        [this, out, path](const Exported& e) {
            if (!e.outcome) return say(teacherFaultText(e.outcome), true);
            const Result r = writeCsv(*out, e.runs, e.children);
            if (!r || !out->commit()) {
                say(r ? QStringLiteral("%1 に かきこめません。").arg(path) : teacherFaultText(r),
                    true);
                return;
            }
            say(QStringLiteral("%1 かいぶんの きろくを %2 に かきだしました。")
                    .arg(e.runs.size())
                    .arg(path));
        });
    return true;
}
