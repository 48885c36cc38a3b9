// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/wiring.h"

#include "records/codec.h"
#include "records/history.h"
#include "records/targets.h"
#include "recordwindows/childdialog.h"
#include "recordwindows/faulttext.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/repeat.h"
#include "recordwindows/spacedlabel.h"
#include "shell/clock.h"
#include "shell/firstpaint.h"
#include "shell/fonts.h"
#include "shell/screenfit.h"
#include "storage/schoolstore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

RecordNotice::RecordNotice() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("RecordNotice"));
    setWindowTitle(QStringLiteral("ロッカム百ます"));
    setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(fonts::font({fonts::Face::Gothic, 12, false}));
    auto* layout = new QVBoxLayout(this);
    text = new SpacedLabel(this);
    text->setObjectName(QStringLiteral("message"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(420);
    closeButton = new QPushButton(QStringLiteral("とじる"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    layout->addWidget(text);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

void RecordNotice::say(const QString& message) {
    // The same trouble at every run is said once, not stacked up; troubles told together
    // stand one below the other.
    const QStringList shown = isVisible() ? text->text().split(QLatin1Char('\n')) : QStringList();
    if (shown.contains(message)) return;
    const QString all = (shown + QStringList{message}).join(QLatin1Char('\n'));
    text->setText(all);
    text->setAccessibleName(all);
    adjustSize();
    show();
    raise();
}

QString RecordNotice::message() const {
    return text->text();
}

RecordsWiring::RecordsWiring(records::Keeper::Opener opener) : keeper(std::move(opener)) {
    connect(&keeper, &records::Keeper::problem, this,
            [this](const records::Result& fault) { say(faultText(fault)); });
    connect(&keeper, &records::Keeper::notKept, this,
            [this](const records::Result& why, const QString& journal) {
                say(notKeptText(why, journal));
            });
    const auto refreshed = [this] {
        refreshToday();
        emit changed();
    };
    connect(&keeper, &records::Keeper::childrenChanged, this, refreshed);
    // The names come once the store is open: then it can say whether it is a school's.
    connect(&keeper, &records::Keeper::childrenChanged, this, &RecordsWiring::askSchool);
    connect(&keeper, &records::Keeper::kept, this, &RecordsWiring::askSchool);
    schoolTimer_ = new QTimer(this);
    schoolTimer_->setInterval(std::chrono::seconds(2));
    connect(schoolTimer_, &QTimer::timeout, this, &RecordsWiring::askSchool);
    connect(&keeper, &records::Keeper::childChanged, this, refreshed);
    connect(this, &RecordsWiring::plansChanged, this, refreshed);
    connect(&keeper, &records::Keeper::personalBest, this,
            [this](const QString& id, int seconds, int beaten) {
                const auto found = drills_.find(id);
                if (found == drills_.end()) return;
                const QPointer<DrillForm> drill = found->second;
                drills_.erase(found);
                if (drill) drill->showBest(seconds, beaten);
            });
}

namespace {
// A school store's sending and reading, as the windows show them.
struct SchoolState {
    bool school = false;
    int waiting = 0;    // runs not on the server yet
    bool away = false;  // the last round could not reach the server
};

SchoolState schoolState(records::Store& s) {
    auto* school = dynamic_cast<records::SchoolStore*>(&s);
    if (!school) return {};
    const records::SchoolSync::Status sent = school->sync().status();
    return {true, sent.waiting, sent.rounds > 0 && !sent.connected};
}
}  // namespace

void RecordsWiring::askSchool() {
    if (schoolAsked_) return;
    schoolAsked_ = true;
    keeper.ask<SchoolState>(this, schoolState, {}, [this](const SchoolState& now) {
        schoolAsked_ = false;
        const bool wasSchool = school_;
        const QString was = status_;
        school_ = now.school;
        // Runs sent within a moment of the drill are not worth a word.
        status_ =
            now.away && now.waiting > 0
                ? QStringLiteral("きろくを おくるのを まって います（%1かいぶん）").arg(now.waiting)
                : QString();
        if (school_ && !schoolTimer_->isActive()) schoolTimer_->start();
        if (wasSchool != school_ || was != status_) emit changed();
    });
}

void RecordsWiring::askPartial() {
    const QPointer<records::RecordsWindow> w = qobject_cast<records::RecordsWindow*>(window_);
    if (!w) return;
    keeper.ask<bool>(
        w, [](const records::Store& s) { return s.partial(); }, false,
        [w](bool partial) {
            w->sayPartial(partial ? QStringLiteral("ぜんぶの きろくは でて いないかも しれません")
                                  : QString());
        });
}

void RecordsWiring::attach(Forms& forms) {
    forms_ = &forms;
    forms.setNameChoice(this);
    forms.setMadeHandler([this](FormBase* form) {
        // A plan may have been made or ended elsewhere since the menu was last shown: its
        // sheet is offered again once the records say it still runs.
        if (form->id() == FormId::Form11) {
            if (today_) {
                today_.reset();
                emit changed();
            }
            refreshToday();
        }
        if (auto* drill = qobject_cast<DrillForm*>(form))
            connect(drill, &DrillForm::ended, this,
                    [this, drill](const DrillForm::Ended& end) { keepDrill(drill, end); });
    });
}

namespace {
// How a drill that has just ended stands: against the last run of its sheet and the target.
struct Against {
    std::optional<int> earlier;
    int target = 0;  // none
};
}  // namespace

void RecordsWiring::keepDrill(DrillForm* drill, const DrillForm::Ended& end) {
    const Module1& m = forms_->m;
    records::Run run;
    run.id = records::newRunId();
    run.child = keeper.child();
    run.started = end.started;
    run.unit = m.unitno;
    run.problems = m.probcount;
    run.large = m.sizemode == 2;
    run.seconds = end.seconds;
    for (const int k : end.missed) run.wrong.push_back(records::factAt(m, m.unitno, k));
    run.wrongCount = static_cast<int>(run.wrong.size());
    // The drill's endings are numbered as the record's.
    run.ending =
        records::endingFrom(static_cast<int>(end.ending)).value_or(records::Ending::Abandoned);
    run.sheet = records::capture(m, m.unitno);
    run.cellTimes = end.cellTimes;
    // A clock set back during the drill makes times no store would take: the run goes without.
    if (!records::cellTimesWithin(run)) run.cellTimes.clear();
    if (!end.tag.isEmpty()) {
        run.source = records::Source::Repeat;
        run.repeatOf = end.tag;
    }
    // Only the drill's latest run can still be answered with a best; so the list holds one run
    // for each open drill at the most.
    std::erase_if(drills_, [drill](const auto& d) { return !d.second || d.second == drill; });
    drills_[run.id] = drill;
    // Asked before the run is kept, so the answer is the run before this one.
    if (run.finished()) {
        // The guest aims at the first grade's target, as its plans do.
        int grade = 1;
        for (const records::Child& c : keeper.children())
            if (c.id == run.child) grade = std::max(1, c.grade);
        keeper.ask<Against>(
            drill,
            [child = run.child, grade, unit = run.unit, problems = run.problems, sheet = run.sheet,
             school = keeper.schoolTargets().entries](records::Store& s) {
                Against a;
                const QList<records::Run> earlier = s.runs(child, unit, problems);
                for (auto r = earlier.rbegin(); r != earlier.rend() && !a.earlier; ++r)
                    if (r->finished() && r->source != records::Source::Paper && r->sheet == sheet)
                        a.earlier = r->seconds;
                records::Targets targets;
                targets.school = school;
                if (records::PlanStore* plans = s.plans()) targets.family = plans->targets();
                a.target =
                    targets.seconds(child, grade, records::history::askedCount(unit, problems));
                return a;
            },
            Against{},
            [drill](const Against& a) {
                if (a.earlier) drill->compareWith(*a.earlier);
                drill->aimedAt(a.target);
            });
    }
    keeper.keep(run);
}

DrillForm* RecordsWiring::openedDrill() const {
    if (!forms_) return nullptr;
    if (auto* d = forms_->loadedAs<DrillForm>(FormId::Form8)) return d;
    return forms_->loadedAs<DrillForm>(FormId::Form10);
}

QList<NameChoice::Name> RecordsWiring::names() const {
    QList<Name> list;
    for (const records::Child& c : keeper.children()) list.push_back({c.id, c.name, c.grade});
    return list;
}

qint64 RecordsWiring::chosen() const {
    return keeper.child();
}

bool RecordsWiring::todayOffered() const {
    return today_.has_value();
}

bool RecordsWiring::changeable() const {
    return keeper.child() != records::guestId;
}

void RecordsWiring::choose(qint64 id) {
    keeper.setChild(id);
}

namespace {
// A busy cursor while the records answer something a person is waiting for; back when the
// last holder goes.
std::shared_ptr<void> busy() {
    QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    return {nullptr, [](void*) { QGuiApplication::restoreOverrideCursor(); }};
}
}  // namespace

void RecordsWiring::refreshToday() {
    if (!forms_) return;
    const qint64 child = keeper.child();
    const QDate today = forms_->clock.dateTime().date();
    keeper.planOf(
        child, today, this, [this, child, today](std::optional<records::Keeper::PlanToday> plan) {
            if (child != keeper.child()) return;  // another child meanwhile
            // A plan that runs offers its sheet, done today or not: morning and
            // evening both count.
            const bool offered = plan && !plan->progress.over && records::valid(plan->plan.sheet);
            const bool was = today_.has_value();
            today_.reset();
            if (offered) {
                today_ = plan->plan;
                todayProgress_ = plan->progress;
                todayAsOf_ = today;
            }
            if (offered || was) emit changed();
        });
}

void RecordsWiring::openToday() {
    if (!forms_ || !today_ || !records::openPlanDrill(*forms_, *today_)) return;
    DrillForm* drill = openedDrill();
    if (!drill) return;
    // The menu may have stood open past midnight since the records last said.
    const bool counted = todayProgress_.doneToday && todayAsOf_ == forms_->clock.dateTime().date();
    drill->setPlanDay(todayProgress_.done + (counted ? 0 : 1));
    drill->setBack([this] { forms_->show(FormId::Form11); });
}

void RecordsWiring::add(QWidget* over) {
    auto* dialog = new ChildDialog(
        over, QStringLiteral("あたらしい なまえ"), {}, 1,
        [this](const QString& name, int grade, const ChildDialog::Done& done) {
            const QString why = records::nameProblem(name, keeper.children());
            if (!why.isEmpty()) return done(why);
            keeper.addChild(name, grade, this, [this, done](const records::Result& r, qint64 id) {
                if (!r) return done(faultText(r));
                keeper.setChild(id);
                done({});
            });
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RecordsWiring::rename(QWidget* over) {
    const qint64 id = keeper.child();
    int grade = 1;
    for (const records::Child& c : keeper.children())
        if (c.id == id) grade = c.grade;
    auto* dialog = new ChildDialog(
        over, QStringLiteral("なまえを なおす"), keeper.childName(), grade,
        [this, id](const QString& name, int g, const ChildDialog::Done& done) {
            const QString why = records::nameProblem(name, keeper.children(), id);
            if (!why.isEmpty()) return done(why);
            keeper.renameChild(id, name, g, this,
                               [done](const records::Result& r) { done(faultText(r)); });
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void RecordsWiring::remove(QWidget* over) {
    if (keeper.child() == records::guestId) return;
    const qint64 id = keeper.child();
    const QString name = keeper.childName();
    const QPointer<QWidget> where(over);
    keeper.runCount(id, this, [this, id, name, where, hold = busy()](int runs) {
        if (!where || keeper.child() != id) return;  // the menu moved on meanwhile
        askRemove(where, id, name, runs);
    });
}

void RecordsWiring::askRemove(QWidget* over, qint64 id, const QString& name, int runs) {
    const QString what = runs == 0 ? QStringLiteral("きろくは まだ ありません。")
                                   : QStringLiteral(
                                         "%1の きろく %2かいぶんも いっしょに きえて、"
                                         "もとに もどせません。")
                                         .arg(name)
                                         .arg(runs);
    auto* ask = new QMessageBox(QMessageBox::Question, QStringLiteral("ロッカム百ます"),
                                QStringLiteral("「%1」を けしますか？\n%2").arg(name, what),
                                QMessageBox::NoButton, over);
    ask->setObjectName(QStringLiteral("RemoveNameQuestion"));
    QPushButton* yes = ask->addButton(QStringLiteral("けす"), QMessageBox::DestructiveRole);
    yes->setObjectName(QStringLiteral("remove"));
    QPushButton* no = ask->addButton(QStringLiteral("やめる"), QMessageBox::RejectRole);
    no->setObjectName(QStringLiteral("keep"));
    ask->setDefaultButton(no);
    ask->setAttribute(Qt::WA_DeleteOnClose);
    connect(ask, &QMessageBox::finished, this, [this, ask, yes, id] {
        if (ask->clickedButton() != yes) return;
        keeper.removeChild(id, this, [this](const records::Result& done) {
            if (!done) say(faultText(done));
        });
    });
    ask->open();
}

void RecordsWiring::say(const QString& message) {
    if (!notice_) notice_ = new RecordNotice;
    notice_->say(message);
}

RecordsWiring::~RecordsWiring() {
    // The end waits for no server: what is not sent yet goes at the next start.
    keeper.endNetwork();
    delete window_.data();
    delete notice_.data();
    sayWhatWaits();
}

void RecordsWiring::sayWhatWaits() {
    // The drills open at the end have been handed over by now: the windows went first.
    const records::Waiting waiting = keeper.waitingAtEnd(std::chrono::seconds(3));
    if (waiting.count() == 0) return;
    QMessageBox box(QMessageBox::Information, QStringLiteral("ロッカム百ます"),
                    waitingText(waiting), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("WaitingAtEnd"));
    box.setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("とじる"));
    // Nobody may be there to read it: the program ends all the same.
    QTimer::singleShot(std::chrono::minutes(2), &box, &QMessageBox::accept);
    box.exec();
}

void RecordsWiring::openRecords() {
    // Made afresh for the child practising now, with the runs kept since it was last open.
    delete window_.data();
    auto* w = records::RecordsWindow::open(keeper, keeper.child());
    window_ = w;
    // A school's machine shows the child chosen on the menu, never a classmate, and says
    // when the server did not answer for what it shows.
    if (school_) {
        w->keepToChild();
        connect(w, &records::RecordsWindow::loaded, this, &RecordsWiring::askPartial);
    }
    // Centred like the program's other windows, not wherever the system puts a new one; on a
    // screen smaller than the window its title bar stays on the screen, to move it by.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen) w->move(screenfit::framePlace(w->size(), {}, screen->availableGeometry()));
    w->raise();
    w->activateWindow();
    connect(w, &records::RecordsWindow::repeatRequested, this, &RecordsWiring::repeat);
    connect(w, &records::RecordsWindow::answerSheetRequested, this, &RecordsWiring::answerSheet);
    connect(w, &records::RecordsWindow::planChanged, this, &RecordsWiring::plansChanged);
}

void RecordsWiring::repeat(const QString& runId) {
    keeper.ask<std::optional<records::Run>>(
        this, [runId](records::Store& s) { return s.run(runId); }, std::nullopt,
        [this](const std::optional<records::Run>& run) {
            if (!forms_ || !run || !records::openRepeat(*forms_, *run)) {
                say(QStringLiteral("その もんだいは もう ありません。"));
                return;
            }
            if (window_) window_->close();
            // Back where the repeat was asked for: the records, over the menu they open from.
            if (DrillForm* drill = openedDrill())
                drill->setBack([this] {
                    forms_->show(FormId::Form11);
                    openRecords();
                });
        });
}

void RecordsWiring::answerSheet(const QString& number) {
    if (!forms_) return;
    if (const QString why = records::openAnswerSheet(*forms_, number); !why.isEmpty()) {
        say(why);
        return;
    }
    if (window_) window_->close();
}

void RecordsWiring::openAfterFirstPaint(QWidget* first) {
    if (!first) {
        keeper.open();
        return;
    }
    afterFirstPaint(first, &keeper, [this] { keeper.open(); });
}
