// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/names.h"
#include "records/schoolconfig.h"
#include "recordwindows/asking.h"
#include "storage/keeper.h"
#include "storage/listener.h"
#include "storage/teacherqueries.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QTimer;
class ClassBoardView;
class ClassPlanDialog;
class PrintJob;

// The teacher's window "せんせい": the class at a glance (its board, first), the class's names, who
// practised what on a day, each child's runs, the facts the class missed most, and a CSV of a
// period. Reads and writes the class on the school server through the teacher's login, every
// question asked of the keeper, so that a server that is slow or hangs never holds the window up;
// the message line says while an answer is awaited.
class TeacherWindow : public QWidget {
    Q_OBJECT
public:
    // keeper's store answers TeacherQueries (see teacherOpener); the records window of a child
    // reads through it too.
    explicit TeacherWindow(records::Keeper& keeper, QWidget* parent = nullptr);
    ~TeacherWindow() override;
    TeacherWindow(const TeacherWindow&) = delete;
    TeacherWindow& operator=(const TeacherWindow&) = delete;

    // Asked before a name and its runs are removed; a test answers for the teacher.
    std::function<bool(const QString& question)> confirm;
    // Asked for a file to read or write; empty: the teacher gave up.
    std::function<QString(bool save)> chooseFile;
    // Asked where the pages go when no printer takes them; empty: nowhere.
    std::function<QString(const QString& why)> choosePdf;
    // The day the board ends on at the latest; a test sets its own.
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    // Left open overnight, the window moves on to the new day: the pages that showed the day
    // before show the new one, and everything is read again. Asked often and whenever the
    // window is activated, since a machine woken from sleep past midnight missed the midnight.
    void checkDay();

    // Shows each run a machine sends to the class as it comes, hearing of it on a connection
    // of its own with these settings.
    void listen(const records::SchoolConfig& config);
    ClassBoardView* board() const { return board_; }
    void showBoard(QDate from, QDate to);
    // The board's pages as a PDF file: one A4 page for each child's home, or the class on one
    // page across the paper. Empty when written, else why not.
    QString saveHomePdf(const QString& path) const;
    QString saveClassPdf(const QString& path) const;

    // Each asks and returns at once; the answer fills the window later.
    void refreshAll();
    void showDay(QDate day);
    void showChild(qint64 child);
    void showPeriod(QDate from, QDate to);
    // The file is read and checked off the window's thread, a bar showing how far; what came
    // of it is said once answered.
    void importRoster(const QString& path);
    // What came of it is said once the file is written, or found not to be writable.
    void exportCsv(const QString& path);
    // A file being exported (a CSV, a PDF instead of printing) is not written yet.
    bool exporting() const { return exporting_ > 0; }
    // "よみなおす": connects again if the connection was lost, then reads everything afresh;
    // a second one while the first waits is not asked again.
    void reload();
    QString message() const;
    // "やめる": every answer awaited comes at once, as given up, and says so.
    void stopWaiting();
    // Whether an answer is still awaited.
    bool waiting() const { return asking_.busy(); }
    // The records window of the child shown on the child's page: graph, table, missed facts.
    QWidget* openRecords();
    // "クラスの けいかく": the dialog that makes or ends the class's plan (one at a time).
    ClassPlanDialog* openPlanDialog();
    // Each asks the server and returns at once; the board follows the answer.
    void makePlan(const records::ClassPlan& plan);
    // A plan not made (making) or not ended, said in its dialog and below; false when it was.
    bool refused(const records::Result& changed, bool making);
    void endPlan();
    // The board back on the plan's days.
    void followPlan();

signals:
    // An answer came and is shown.
    void answered();
    // A run a machine sent was read and is on the board (shown), or could not be read through
    // the teacher's rights or is not of the board's days (not shown).
    void liveRead(const QString& runId, bool shown);

protected:
    bool event(QEvent* e) override;

private:
    struct Snapshot;
    // Asks work of the keeper's store as TeacherQueries; failed stands for the answer when
    // there is none. apply runs here, while this window exists.
    template <class T>
    void ask(std::function<T(records::Store&, records::TeacherQueries&)> work, T failed,
             std::function<void(T)> apply);
    void refresh(bool connect);
    void applyNames(const QList<records::Child>& children);
    void applyDay(QDate day, const records::Answer<QList<records::NamedRun>>& runs);
    void applyChild(qint64 child, const records::Answer<QList<records::Run>>& runs);
    void applyPeriod(QDate from, QDate to, const records::Answer<QList<records::FactCount>>& got);
    void applyBoard(const records::Answer<QList<records::NamedRun>>& got);
    // The class's plan and the board's days as read with it.
    void applyPlan(const records::Answer<std::optional<records::ClassPlan>>& plan, QDate from,
                   QDate to);
    void readLive(const QString& runId);
    void printPages(bool home);
    void showSummary();
    // Says why an answer failed, and whether what the window still shows is an earlier one.
    void sayFault(const records::Result& why);
    void say(const QString& text, bool trouble = false);
    qint64 selectedChild() const;
    void addName();
    void renameName();
    void removeName();

    void waiting(bool now);

    records::Keeper& keeper_;
    Asking asking_;
    QList<records::Child> children_;
    bool reloading_ = false;
    int exporting_ = 0;
    // What the message line said before it said that an answer is awaited.
    QString before_;
    bool beforeTrouble_ = false;
    bool trouble_ = false;

    QTabWidget* tabs_ = nullptr;
    // board
    ClassBoardView* board_ = nullptr;
    QList<records::Run> boardRuns_;
    std::unique_ptr<records::RunListener> listener_;
    bool lost_ = false;  // the listener's connection dropped: the board catches up when back
    QDate seenDay_;      // the day the pages were last moved to
    QTimer* dayTick_ = nullptr;
    PrintJob* boardJob_ = nullptr;
    bool planRead_ = false;  // the class's plan was read once: until then the board follows it
    QPointer<ClassPlanDialog> planDialog_;
    QLabel* message_ = nullptr;
    QPushButton* stop_ = nullptr;
    // names
    QListWidget* names_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QSpinBox* grade_ = nullptr;
    // day
    QDateEdit* day_ = nullptr;
    QTableWidget* dayTable_ = nullptr;
    QLabel* daySummary_ = nullptr;
    QListWidget* notYet_ = nullptr;  // who has not practised on the day, a name an entry
    QDate shownDay_;                 // whose runs the table holds; none when it holds none
    QList<qint64> practised_;        // who practised on shownDay_
    bool namesRead_ = false;
    bool dayOld_ = false;  // the table is an earlier answer: the last question failed
    // child
    QComboBox* child_ = nullptr;
    QTableWidget* childTable_ = nullptr;
    QPointer<QWidget> records_;
    qint64 shownChild_ = -1;
    // period
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableWidget* missed_ = nullptr;
    QDate shownFrom_, shownTo_;
    // a roster being read
    QProgressBar* progress_ = nullptr;
    QTimer* progressTick_ = nullptr;
};

// Makes the teacher's store on the keeper's thread and connects it; a connection that is lost
// is made again only when the teacher asks ("よみなおす").
records::Keeper::Opener teacherOpener(records::SchoolConfig config, QString connectionName);

// The program started with --teacher: reads the school settings, shows the window at once and
// connects as the teacher in the background. Returns the exit code.
int runTeacher();
