// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's window on a server of the test's own: the day's table, a child's runs, the
// class's most missed facts, names kept, a roster read from bad files and read again, a CSV of
// a period, a server that restarts or hangs, and every text whole.
#include "recordwindows/classboard.h"
#include "recordwindows/recordswindow.h"
#include "recordwindows/teacherwindow.h"
#include "storage/keeper.h"
#include "storage/pgstore.h"
#include "support/fits.h"
#include "support/mounts.h"
#include "support/pdf.h"
#include "support/pgcluster.h"
#include "support/stalledfile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <signal.h>

using namespace records;

namespace {

const QDate kDay(2026, 6, 15);

Run makeRun(qint64 child, QTime at, int seconds, std::vector<Fact> wrong) {
    Run r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.child = child;
    r.started = QDateTime(kDay, at);
    r.unit = 12;
    r.problems = 100;
    r.seconds = seconds;
    r.wrongCount = int(wrong.size());
    r.wrong = std::move(wrong);
    r.ending = r.wrong.empty() ? Ending::Passed : Ending::Mistakes;
    // Headers 1..10, cell k - 1 asked as problem k; a problem of row h takes longer the
    // larger h, the row of 10 the longest, all of them within the run's seconds.
    r.sheet.unit = 12;
    for (int i = 0; i < 10; ++i) {
        r.sheet.colhead[std::size_t(i)] = std::int16_t(i + 1);
        r.sheet.rowhead[std::size_t(i)] = std::int16_t(i + 1);
    }
    for (int k = 1; k <= 100; ++k) {
        r.sheet.cells[std::size_t(k - 1)] = std::int8_t(k - 1);
        r.cellTimes.push_back(seconds * 10 * ((k - 1) / 10 + 1) / 550);
    }
    return r;
}

QStringList column(const QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : "");
    return out;
}

// Every answer the window awaits has come and is shown.
bool settled(const TeacherWindow& w) {
    return QTest::qWaitFor([&] { return !w.waiting() && !w.exporting(); }, 20000);
}

// The cluster's server stopped dead (the postmaster and every process it started), as a server
// that hangs; going on again at thaw() or at the end of the scope, whatever the test's outcome.
class Frozen {
public:
    explicit Frozen(const PgCluster& pg) {
        QFile f(pg.path() + QStringLiteral("/data/postmaster.pid"));
        if (!f.open(QIODevice::ReadOnly)) return;
        const pid_t postmaster = pid_t(f.readLine().trimmed().toInt());
        // The postmaster first, so that it starts nothing new meanwhile.
        if (postmaster <= 0 || ::kill(postmaster, SIGSTOP) != 0) return;
        pids_ << postmaster;
        for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
            if (!stat.open(QIODevice::ReadOnly)) continue;
            // "pid (name) state ppid ...", the name in brackets may hold anything.
            const QByteArray line = stat.readAll();
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1 && rest[1].toInt() == postmaster) {
                const pid_t pid = pid_t(entry.toInt());
                if (::kill(pid, SIGSTOP) == 0) pids_ << pid;
            }
        }
    }
    ~Frozen() { thaw(); }
    Frozen(const Frozen&) = delete;
    Frozen& operator=(const Frozen&) = delete;

    void thaw() {
        for (pid_t pid : pids_) ::kill(pid, SIGCONT);
        pids_.clear();
    }
    qsizetype count() const { return pids_.size(); }

private:
    QList<pid_t> pids_;
};

}  // namespace

class TeacherTest : public QObject {
    Q_OBJECT

    PgCluster pg;
    QTemporaryDir files;
    std::unique_ptr<PgStore> store;
    std::unique_ptr<Keeper> keeper;
    std::unique_ptr<TeacherWindow> window;
    qint64 taro = 0, hanako = 0;

    QString file(const QString& name, const QByteArray& bytes) {
        QFile f(files.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }
    QStringList names() {
        QStringList out;
        for (const Child& c : store->children())
            if (c.id != guestId) out << c.name;
        return out;
    }
    template <typename W>
    W* find(const QString& accessible) {
        for (W* w : window->findChildren<W*>())
            if (w->accessibleName() == accessible) return w;
        return nullptr;
    }

private slots:
    void initTestCase() {
        // Before any thread starts, so that the threads writing files see the test's mounts.
        mounts::privateNamespace();
        QString why;
        QVERIFY2(pg.start(&why), qPrintable(why));
        QVERIFY(
            pg.admin(QStringLiteral("CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
                                    "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                                    "('3年2組', 'm', 't');")));
        pg.writeLogins(
            {{"m", "m", "pm"}, {"t", "t", "pt"}, {"away", "t", "pt", PgCluster::freePort()}});
        store = std::make_unique<PgStore>(SchoolConfig{"t", "3年2組", "verify-full"}, "teacher");
        const Result opened = store->open();
        QVERIFY2(opened, qPrintable(opened.detail));
        QVERIFY(store->addChild(QStringLiteral("たろう"), 3, &taro));
        QVERIFY(store->addChild(QStringLiteral("はなこ"), 3, &hanako));
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        QVERIFY(machine.keep(makeRun(taro, QTime(9, 10), 130, {{7, 8, 3}, {6, 7, 3}})));
        QVERIFY(machine.keep(makeRun(hanako, QTime(9, 12), 118, {{7, 8, 3}})));
        Run paper = makeRun(taro, QTime(13, 40), 121, {});
        paper.source = Source::Paper;
        paper.sheetNo = QStringLiteral("6H5S8Z");
        paper.cellTimes.clear();  // a sheet done on paper times no problem
        QVERIFY(machine.keep(paper));
        QVERIFY(machine.keep(makeRun(0, QTime(14, 0), 200, {{7, 8, 3}})));
        Run other = makeRun(taro, QTime(9, 0), 140, {{2, 3, 3}});
        other.started = other.started.addDays(-1);
        QVERIFY(machine.keep(other));

        keeper = std::make_unique<Keeper>(
            teacherOpener(SchoolConfig{"t", "3年2組", "verify-full"}, "teacher-window"));
        window = std::make_unique<TeacherWindow>(*keeper);
        window->today = [] { return kDay; };
        window->board()->setPeriod(kDay.addDays(-13), kDay);
        window->confirm = [](const QString&) { return true; };
        window->findChild<QDateEdit*>(QStringLiteral("ひづけ"))->setDate(kDay);
        window->findChild<QDateEdit*>(QStringLiteral("はじめの ひ"))->setDate(kDay.addDays(-7));
        window->findChild<QDateEdit*>(QStringLiteral("おわりの ひ"))->setDate(kDay);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(settled(*window));
    }

    void titleAndDay() {
        QCOMPARE(window->windowTitle(), QStringLiteral("せんせい"));
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        QVERIFY(day);
        QCOMPARE(column(day, 0), (QStringList{"たろう", "はなこ", "たろう", "ゲスト"}));
        QCOMPARE(column(day, 1), (QStringList{"09:10", "09:12", "13:40", "14:00"}));
        // The unit by its caption and the count as a child counts it, not the stored numbers.
        QCOMPARE(column(day, 2).front(), QStringLiteral("かけ算　１ケタ×１ケタ　100もん"));
        QCOMPARE(column(day, 3).front(), QStringLiteral("2:10"));
        QCOMPARE(column(day, 4), (QStringList{"2", "1", "0", "1"}));
        // The guest is nobody the teacher is looking for.
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ひの まとめ"))
                    ->text()
                    .startsWith(QStringLiteral("2 にんが")));
        // A paper run by the number printed on its sheet.
        QCOMPARE(column(day, 6), (QStringList{"", "", "かみ 6H5S8Z", ""}));
        QCOMPARE(column(day, 7), (QStringList{"7 × 8、6 × 7", "7 × 8", "", "7 × 8"}));
    }

    void childAndMissed() {
        auto* combo = find<QComboBox>(QStringLiteral("こども"));
        combo->setCurrentIndex(combo->findData(taro));
        QVERIFY(settled(*window));
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("こどもの きろく"));
        QCOMPARE(table->rowCount(), 3);  // the day before as well
        QVERIFY(table->item(0, 0)->text().startsWith("2026/06/14"));
        QCOMPARE(table->item(0, 1)->text(), QStringLiteral("かけ算　１ケタ×１ケタ　100もん"));
        QCOMPARE(table->item(0, 2)->text(), QStringLiteral("2:20"));
        QCOMPARE(column(table, 5), (QStringList{"", "", "かみ 6H5S8Z"}));
        auto* missed = window->findChild<QTableWidget*>(QStringLiteral("よく まちがえた もんだい"));
        QCOMPARE(missed->item(0, 0)->text(), QStringLiteral("かけ算　１ケタ×１ケタ"));
        QCOMPARE(missed->item(0, 1)->text(), QStringLiteral("7 × 8"));
        QCOMPARE(missed->item(0, 2)->text(), QStringLiteral("3"));
        QCOMPARE(missed->rowCount(), 3);
    }

    // The records window of the program, reading the class on the server.
    void childGraph() {
        auto* combo = find<QComboBox>(QStringLiteral("こども"));
        combo->setCurrentIndex(combo->findData(taro));
        find<QPushButton>(QStringLiteral("グラフと きろく"))->click();
        QPointer<RecordsWindow> records = qobject_cast<RecordsWindow*>(window->openRecords());
        QVERIFY(records && records->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!records->busy(), 10000);
        QCOMPARE(records->child(), taro);
        QCOMPARE(records->unit(), 12);
        QCOMPARE(records->runs().size(), 3);
        QCOMPARE(records->days().size(), 2);
        const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
        if (!dir.isEmpty())
            records->grab().save(QString::fromLocal8Bit(dir) + "/teacher-child.png");
        records->close();
        QTRY_VERIFY(!records);  // gone when closed
    }

    // Names kept by the teacher: refused names leave the list as it was.
    void keepNames() {
        auto* edit = find<QLineEdit>(QStringLiteral("なまえ"));
        auto* add = find<QPushButton>(QStringLiteral("ついか"));
        edit->setText(QStringLiteral("たろう"));
        add->click();
        QVERIFY(settled(*window));
        QCOMPARE(names(), (QStringList{"たろう", "はなこ"}));
        QVERIFY(!window->message().isEmpty());
        edit->setText(QStringLiteral("じろう"));
        add->click();
        QVERIFY(settled(*window));
        QCOMPARE(names(), (QStringList{"たろう", "はなこ", "じろう"}));
        auto* list = find<QListWidget>(QStringLiteral("なまえの リスト"));
        list->setCurrentRow(2);
        edit->setText(QStringLiteral("さぶろう"));
        find<QPushButton>(QStringLiteral("なまえを かえる"))->click();
        QVERIFY(settled(*window));
        QCOMPARE(names(), (QStringList{"たろう", "はなこ", "さぶろう"}));
        list->setCurrentRow(2);
        find<QPushButton>(QStringLiteral("けす"))->click();
        QVERIFY(settled(*window));
        QCOMPARE(names(), (QStringList{"たろう", "はなこ"}));
    }

    // Names read from files, one after another into the class: new names added, names the
    // class has already counted (not faults), faults of a row said in red.
    void importRoster_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("trouble");
        const QByteArray first("\xef\xbb\xbfなまえ,ねん\r\nあきら,2\r\n\"いち,ろう\",4\r\n");
        QTest::newRow("utf-8 with bom and header") << first << QStringList{"あきら", "いち,ろう"}
                                                   << "あたらしく 2にん、もう ある 0にん" << false;
        QTest::newRow("shift_jis") << QByteArray(
                                          "\x96\xbc\x91\x4f\x2c\x8a\x77\x94\x4e\x0a\x8e\x52"
                                          "\x93\x63\x20\x91\xbe\x98\x59\x2c\x32\x0a\x97\xe9"
                                          "\x96\xd8\x20\x89\xd4\x8e\x71\x2c\x33\x0a")
                                   << QStringList{"山田 太郎", "鈴木 花子"}
                                   << "あたらしく 2にん、もう ある 0にん" << false;
        QTest::newRow("the first file again")
            << first << QStringList{} << "あたらしく 0にん、もう ある 2にん" << false;
        QTest::newRow("empty name, twice, long line")
            << (QByteArray("さくら\n,3\nたろう\nさくら\n") + QByteArray(10000, 'a') + "\nもも\n")
            << QStringList{"さくら", "もも"} << "あたらしく 2にん、もう ある 1にん" << true;
        QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x41\x80\x80\xff", 7) << QStringList{}
                                  << "よめません" << true;
    }
    void importRoster() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, added);
        QFETCH(QString, message);
        QFETCH(bool, trouble);
        const QStringList before = names();
        window->importRoster(file(QString::fromLatin1(QTest::currentDataTag()) + ".csv", bytes));
        QVERIFY(settled(*window));
        QCOMPARE(names(), before + added);
        QVERIFY2(window->message().contains(message), qPrintable(window->message()));
        QCOMPARE(!find<QLabel>(QStringLiteral("おしらせ"))->styleSheet().isEmpty(), trouble);
        if (QByteArray(QTest::currentDataTag()).startsWith("empty")) {
            QVERIFY(window->message().contains("2 ぎょうめ"));   // no name
            QVERIFY(!window->message().contains("3 ぎょうめ"));  // たろう is there: no fault
            QVERIFY(window->message().contains("4 ぎょうめ"));   // さくら twice
            QVERIFY(window->message().contains("5 ぎょうめ"));   // 10,000 characters
            QVERIFY(window->message().size() < 400);
        }
    }

    // A file of far too many names is read off the window's thread with a bar that shows how
    // far, and refused in words that say the limit; the class is left as it was.
    void rosterTooLong() {
        QByteArray bytes;
        for (int i = 0; i < 100000; ++i) bytes += QStringLiteral("こ%1\n").arg(i).toUtf8();
        const QStringList before = names();
        auto* bar = find<QProgressBar>(QStringLiteral("よみこみの すすみぐあい"));
        QVERIFY(bar && !bar->isVisible());
        window->importRoster(file(QStringLiteral("long.csv"), bytes));
        QVERIFY(bar->isVisible());
        QVERIFY(settled(*window));
        QVERIFY(!bar->isVisible());
        QVERIFY2(window->message().contains(QStringLiteral("1000にん まで")),
                 qPrintable(window->message()));
        QCOMPARE(names(), before);
        window->importRoster(files.filePath(QStringLiteral("missing.csv")));
        QVERIFY(settled(*window));
        QVERIFY2(window->message().contains(QStringLiteral("ひらけません")),
                 qPrintable(window->message()));
    }

    void exportPeriod() {
        const QString path = files.filePath("class.csv");
        window->exportCsv(path);
        QVERIFY(settled(*window));
        QCOMPARE(window->message(),
                 QStringLiteral("5 かいぶんの きろくを %1 に かきだしました。").arg(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(all.startsWith("\xef\xbb\xbf"));
        const QList<QByteArray> lines = all.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 5);  // header and the week's five runs
        QVERIFY(QString::fromUtf8(all).contains(QStringLiteral("はなこ")));
    }

    // Last week's file fills the disk: the period's file may not take its place.
    void exportToAFullDiskKeepsTheOlderFile() {
        const QString folder = files.filePath("full");
        QVERIFY(QDir().mkpath(folder));
        if (!mounts::tmpfs(folder, "size=4k")) QSKIP("no filesystem of the test's own");
        const QString path = QDir(folder).filePath("class.csv");
        const QByteArray older("older\r\n");
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(older) == older.size());
        old.close();
        window->exportCsv(path);
        QVERIFY(settled(*window));
        QVERIFY2(window->message().contains(QStringLiteral("いっぱい")),
                 qPrintable(window->message()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
        old.close();
        mounts::unmount(folder);
    }

    // Said before the server is asked, in the same words as a full disk.
    void exportToAMissingFolderSaysSo() {
        const QString path = files.filePath("no-such-folder/class.csv");
        window->exportCsv(path);
        QVERIFY(settled(*window));
        QCOMPARE(window->message(), QStringLiteral("%1 に かきこめません。").arg(path));
        QVERIFY(!QFile::exists(path));
    }

    // The file takes no byte until the test lets it: the window goes on answering the teacher
    // meanwhile, and the file is written whole once it can be.
    void exportToAStalledFileLeavesTheWindowAnswering() {
        const QString path = files.filePath("stalled.csv");
        StalledFile file(path);
        QVERIFY(file.made());
        window->exportCsv(path);
        QTRY_VERIFY_WITH_TIMEOUT(!window->waiting(), 20000);
        QVERIFY(window->exporting());
        window->reload();
        QTRY_VERIFY_WITH_TIMEOUT(!window->waiting(), 20000);
        QVERIFY2(!file.gaveUp(), "the window waited for the file");
        QVERIFY(window->exporting());
        const QList<QByteArray> lines = file.bytes().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 5);
        QVERIFY(settled(*window));
        QCOMPARE(window->message(),
                 QStringLiteral("5 かいぶんの きろくを %1 に かきだしました。").arg(path));
    }

    // A click on a header sorts by that column, times and counts by their numbers (10:01 after
    // 1:39, 12 after 3), a second click the other way; the next answer keeps the order chosen.
    void tablesSortByAnyColumn() {
        const QDate later = kDay.addDays(20);
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        std::vector<Fact> twelve(12, Fact{7, 8, 3}), three(3, Fact{6, 7, 3});
        Run slow = makeRun(taro, QTime(9, 0), 601, twelve);
        Run quick = makeRun(hanako, QTime(9, 5), 99, three);
        Run guest = makeRun(0, QTime(9, 9), 125, {});
        for (Run* r : {&slow, &quick, &guest}) {
            r->started.setDate(later);
            QVERIFY(machine.keep(*r));
        }
        auto* date = window->findChild<QDateEdit*>(QStringLiteral("ひづけ"));
        date->setDate(later);
        QVERIFY(settled(*window));
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        QCOMPARE(column(day, 3), (QStringList{"10:01", "1:39", "2:05"}));  // as they came
        QHeaderView* header = day->horizontalHeader();
        struct Case {
            int column;
            QStringList first;  // that column after one click
        };
        for (const Case& c : {Case{3, {"1:39", "2:05", "10:01"}}, Case{4, {"0", "3", "12"}},
                              Case{1, {"09:00", "09:05", "09:09"}}}) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(c.column) +
                                         header->sectionSize(c.column) / 2,
                                     header->height() / 2));
            if (header->sortIndicatorOrder() != Qt::AscendingOrder)
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(c.column) +
                                             header->sectionSize(c.column) / 2,
                                         header->height() / 2));
            QCOMPARE(column(day, c.column), c.first);
        }
        header->setSortIndicator(3, Qt::DescendingOrder);
        QCOMPARE(column(day, 3), (QStringList{"10:01", "2:05", "1:39"}));
        window->showDay(later);
        QVERIFY(settled(*window));
        QCOMPARE(column(day, 3), (QStringList{"10:01", "2:05", "1:39"}));
        QCOMPARE(column(day, 0), (QStringList{"たろう", "ゲスト", "はなこ"}));
        header->setSortIndicator(-1, Qt::AscendingOrder);
        date->setDate(kDay);
        QVERIFY(settled(*window));
    }

    // A window for the whole day: it can be made larger or maximised and its tables grow
    // with it, their texts still whole.
    void growsWithTheWindow() {
        QVERIFY(window->minimumSize() != window->maximumSize());
        QVERIFY(window->windowFlags() & Qt::WindowMaximizeButtonHint);
        auto* tabs = window->findChild<QTabWidget*>();
        tabs->setCurrentWidget(
            window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"))->parentWidget());
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        const QSize before = window->size(), table = day->size();
        window->resize(before + QSize(500, 300));
        QTRY_COMPARE(window->size(), before + QSize(500, 300));
        QTRY_VERIFY(day->width() >= table.width() + 450 && day->height() >= table.height() + 250);
        QVERIFY2(fits::cutTexts(window.get()).isEmpty(),
                 qPrintable(fits::cutTexts(window.get()).join(", ")));
        window->resize(before);
        QTRY_COMPARE(window->size(), before);
    }

    void screenshot() {
        window->findChild<QTabWidget*>()->setCurrentIndex(2);
        const QImage shot = window->grab().toImage();
        QCOMPARE(shot.deviceIndependentSize().toSize(), window->size());
        const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
        if (!dir.isEmpty())
            for (int i = 0; i < 5; ++i) {
                window->findChild<QTabWidget*>()->setCurrentIndex(i);
                window->grab().save(QString::fromLocal8Bit(dir) +
                                    QStringLiteral("/teacher%1.png").arg(i));
            }
    }

    // Every label and button whole on every page, with a long list of who has not practised
    // (a name never broken in two) and a run with many wrong problems (the cell ends within the
    // table, the whole list in its tooltip). Run again at twice the scale.
    void textsWhole() {
        const QDate busy = kDay.addDays(5);
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        for (int i = 0; i < 30; ++i)
            store->addChild(QStringLiteral("かとう%1").arg(QChar(u'あ' + i)), 2);
        store->addChild(QStringLiteral("ながい なまえの こども はなこ"), 2);
        std::vector<Fact> many;
        for (int i = 1; i <= 40; ++i) many.push_back({i % 9 + 1, i % 7 + 2, 3});
        Run r = makeRun(taro, QTime(9, 0), 300, many);
        r.started.setDate(busy);
        QVERIFY(machine.keep(r));
        window->refreshAll();
        window->findChild<QDateEdit*>(QStringLiteral("ひづけ"))->setDate(busy);
        QVERIFY(settled(*window));

        auto* tabs = window->findChild<QTabWidget*>();
        const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            QTest::qWait(50);
            QVERIFY2(fits::cutTexts(window.get()).isEmpty(),
                     qPrintable(fits::cutTexts(window.get()).join(", ")));
            if (!dir.isEmpty())
                window->grab().save(QString::fromLocal8Bit(dir) +
                                    QStringLiteral("/teacher-whole%1-x%2.png")
                                        .arg(i)
                                        .arg(window->devicePixelRatio()));
        }
        tabs->setCurrentIndex(2);
        auto* notYet = find<QListWidget>(QStringLiteral("まだ れんしゅうして いない こ"));
        QVERIFY(notYet && notYet->isVisible());
        QStringList missing;
        for (int i = 0; i < notYet->count(); ++i) {
            QListWidgetItem* item = notYet->item(i);
            missing << item->text();
            const QRect room = notYet->visualItemRect(item);
            QVERIFY2(notYet->fontMetrics().horizontalAdvance(item->text()) <= room.width(),
                     qPrintable(item->text()));
        }
        QVERIFY(missing.contains(QStringLiteral("かとうあ")));
        QVERIFY(missing.contains(QStringLiteral("ながい なまえの こども はなこ")));
        QVERIFY(!missing.contains(QStringLiteral("たろう")));
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        QCOMPARE(day->rowCount(), 1);
        QVERIFY2(day->horizontalHeader()->length() <= day->viewport()->width(),
                 qPrintable(QStringLiteral("%1 > %2")
                                .arg(day->horizontalHeader()->length())
                                .arg(day->viewport()->width())));
        const QString tip = day->item(0, 7)->toolTip();
        QCOMPARE(tip.count(QStringLiteral("×")), 40);
        window->findChild<QDateEdit*>(QStringLiteral("ひづけ"))->setDate(kDay);
        QVERIFY(settled(*window));
    }

    // The server restarted while the window sat idle: its connection is gone without a word,
    // and the first "よみなおす" reads everything afresh, not a fault nor an empty class.
    void serverRestartedWhileIdle() {
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        auto* summary = window->findChild<QLabel*>(QStringLiteral("ひの まとめ"));
        auto* list = find<QListWidget>(QStringLiteral("なまえの リスト"));
        auto* reload = find<QPushButton>(QStringLiteral("よみなおす"));
        reload->click();
        QVERIFY(settled(*window));
        QCOMPARE(day->rowCount(), 4);
        const int children = list->count();
        const QString before = summary->text();
        QVERIFY(before.startsWith(QStringLiteral("2 にんが")));

        QVERIFY(pg.stop());
        QVERIFY(pg.startServer());
        reload->click();
        QVERIFY(settled(*window));
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
        QCOMPARE(day->rowCount(), 4);
        QCOMPARE(list->count(), children);
        QCOMPARE(summary->text(), before);

        // Away: what was read stays, said to be read before; never "0 にん" from a failure.
        QVERIFY(pg.stop());
        reload->click();
        QVERIFY(settled(*window));
        QVERIFY2(window->message().contains(QStringLiteral("つながりません")) &&
                     window->message().contains(QStringLiteral("まえに よんだ")),
                 qPrintable(window->message()));
        QCOMPARE(day->rowCount(), 4);
        QCOMPARE(list->count(), children);
        QVERIFY2(summary->text().startsWith(QStringLiteral("2 にんが")) &&
                     summary->text().contains(QStringLiteral("まえに よんだ")),
                 qPrintable(summary->text()));
        QVERIFY(pg.startServer());
        reload->click();
        QVERIFY(settled(*window));
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
        QCOMPARE(summary->text(), before);
    }

    // The server restarted while the window is open: said at once, read again when asked.
    void serverRestarted() {
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        QVERIFY(pg.stop());
        window->showDay(kDay);
        QVERIFY(settled(*window));
        QVERIFY2(window->message().contains(QStringLiteral("つながりません")),
                 qPrintable(window->message()));
        window->showDay(kDay.addDays(-1));  // no new attempt: nothing waits
        QVERIFY(settled(*window));
        QCOMPARE(day->rowCount(), 0);
        QVERIFY(pg.startServer());
        find<QPushButton>(QStringLiteral("よみなおす"))->click();
        QVERIFY(settled(*window));
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
        window->showDay(kDay);
        QVERIFY(settled(*window));
        QCOMPARE(day->rowCount(), 4);
    }

    // A server that hangs: the window goes on answering while "よみなおす" waits, is not asked
    // twice, and shows what it read once the server goes on.
    void serverHangs() {
        auto* day = window->findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"));
        const QDate later = kDay.addDays(3);
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        Run first = makeRun(hanako, QTime(10, 0), 99, {});
        first.started.setDate(later);
        QVERIFY(machine.keep(first));
        window->findChild<QDateEdit*>(QStringLiteral("ひづけ"))->setDate(later);
        QVERIFY(settled(*window));
        QCOMPARE(day->rowCount(), 1);
        Run second = makeRun(taro, QTime(11, 0), 101, {});
        second.started.setDate(later);
        QVERIFY(machine.keep(second));

        QSignalSpy answers(window.get(), &TeacherWindow::answered);
        {
            Frozen frozen(pg);
            QVERIFY(frozen.count() > 1);  // the postmaster and its backends
            auto* reload = find<QPushButton>(QStringLiteral("よみなおす"));
            reload->click();
            reload->click();
            QCOMPARE(window->message(), QStringLiteral("よみこみちゅう…"));

            QElapsedTimer clock;
            qint64 last = 0, longest = 0;
            QTimer tick;
            tick.setInterval(20);
            connect(&tick, &QTimer::timeout, [&] {
                longest = std::max(longest, clock.elapsed() - last);
                last = clock.elapsed();
            });
            clock.start();
            tick.start();
            auto* tabs = window->findChild<QTabWidget*>();
            auto* bar = tabs->findChild<QTabBar*>();
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(2).center());
            QTest::qWait(600);
            QVERIFY2(longest < 500, qPrintable(QString::number(longest)));
            QCOMPARE(tabs->currentIndex(), 2);
            QVERIFY(window->waiting());
            QCOMPARE(day->rowCount(), 1);
            QCOMPARE(answers.count(), 0);
        }
        QVERIFY(settled(*window));
        QCOMPARE(day->rowCount(), 2);
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
        QTest::qWait(100);
        QCOMPARE(answers.count(), 1);  // the second click asked nothing
    }

    // "やめる", there only while an answer is awaited, ends the wait for a hung server at once
    // and says so; the window reads again when asked, once the server goes on.
    void aWaitCanBeStopped() {
        auto* stop = find<QPushButton>(QStringLiteral("やめる"));
        QVERIFY(stop && stop->isHidden());
        {
            Frozen frozen(pg);
            QVERIFY(frozen.count() > 1);
            find<QPushButton>(QStringLiteral("よみなおす"))->click();
            QVERIFY(window->waiting());
            QVERIFY(stop->isVisible());
            QVERIFY(fits::wholeAndKept(window.get(), "teacher-waiting"));
            QTest::qWait(300);
            QVERIFY(window->waiting());
            QElapsedTimer clock;
            clock.start();
            stop->click();
            QVERIFY(QTest::qWaitFor([&] { return !window->waiting(); }, 5000));
            QVERIFY2(clock.elapsed() < 1500, qPrintable(QString::number(clock.elapsed())));
            QVERIFY(stop->isHidden());
            QVERIFY2(window->message().contains(QStringLiteral("やめました")),
                     qPrintable(window->message()));
        }
        find<QPushButton>(QStringLiteral("よみなおす"))->click();
        QVERIFY(settled(*window));
        QVERIFY2(window->message().isEmpty(), qPrintable(window->message()));
    }

    // A server that answers too slowly (the runs held by the administrator): the child's table
    // gives up at the statement's limit and says why; the names already read stay.
    void aSlowAnswerEndsAtItsLimit() {
        SchoolConfig quick{"t", "3年2組", "verify-full"};
        quick.statementLimit = std::chrono::seconds(1);
        Keeper slow(teacherOpener(quick, "teacher-slow"));
        TeacherWindow w(slow);
        QVERIFY(settled(w));
        const QString held = QUuid::createUuid().toString();
        {
            QSqlDatabase admin = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), held);
            admin.setConnectOptions(QStringLiteral("host=%1;port=%2;user=postgres;dbname=hyakumasu")
                                        .arg(pg.path())
                                        .arg(pg.port()));
            QVERIFY(admin.open());
            QSqlQuery q(admin);
            QVERIFY(q.exec(QStringLiteral("BEGIN")));
            QVERIFY(q.exec(QStringLiteral("LOCK TABLE runs IN ACCESS EXCLUSIVE MODE")));
            QElapsedTimer clock;
            clock.start();
            w.showChild(hanako);
            QVERIFY(settled(w));
            QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
            QVERIFY2(w.message().contains(QStringLiteral("おそすぎます")), qPrintable(w.message()));
            QVERIFY(w.findChild<QListWidget*>()->count() >= 2);
            QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(held);
    }

    // A server that is away: the window opens and says so, and reads again when asked.
    void serverAway() {
        Keeper away(teacherOpener(SchoolConfig{"away", "3年2組", "verify-full"}, "away"));
        TeacherWindow w(away);
        QVERIFY(settled(w));
        QVERIFY2(w.message().contains(QStringLiteral("つながりません")), qPrintable(w.message()));
        QCOMPARE(w.findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"))->rowCount(), 0);
        QCOMPARE(w.findChild<QListWidget*>()->count(), 0);
    }

    // The board: each child's best of the day against the grade's target (1:30 for grade 3),
    // the day's median, and a child chosen there shown on the child's page.
    void boardShowsTheClass() {
        window->showBoard(kDay.addDays(-13), kDay);
        QVERIFY(settled(*window));
        auto* grid = window->findChild<QTableWidget*>(QStringLiteral("クラスの ボード"));
        QVERIFY(grid);
        const ClassBoard& b = window->board()->board();
        QCOMPARE(b.days, (QList<QDate>{kDay.addDays(-1), kDay}));
        QCOMPARE(b.track, (Track{12, 100}));
        const int last = grid->columnCount() - 1;
        auto row = [&](const QString& name) {
            const QList<QTableWidgetItem*> found = grid->findItems(name, Qt::MatchExactly);
            return found.isEmpty() ? -1 : found.front()->row();
        };
        const int t = row(QStringLiteral("たろう")), h = row(QStringLiteral("はなこ"));
        QVERIFY(t >= 0 && h >= 0);
        // The day's best, not the 2:10, and marked as done on paper.
        QCOMPARE(grid->item(t, last)->text(), QStringLiteral("2:01 かみ"));
        QCOMPARE(grid->item(t, last - 1)->text(), QStringLiteral("2:20"));
        QCOMPARE(grid->item(h, last)->text(), QStringLiteral("1:58"));
        QCOMPARE(grid->item(h, last)->background().color(), QColor(0xf6, 0xc4, 0xc4));  // far
        const int median = row(QStringLiteral("まんなか"));
        QCOMPARE(median, grid->rowCount() - 3);
        QCOMPARE(grid->item(median, last)->text(), QStringLiteral("2:00"));  // 119.5 s
        QCOMPARE(grid->item(t, 1)->text(), QStringLiteral("0:19 はやく"));
        emit grid->cellActivated(h, 0);
        auto* combo = find<QComboBox>(QStringLiteral("こども"));
        QCOMPARE(combo->currentData().toLongLong(), hanako);
        QVERIFY(combo->isVisible());
        QVERIFY(settled(*window));
        QVERIFY(window->findChild<QTableWidget*>(QStringLiteral("こどもの きろく"))->rowCount() >
                0);
        window->findChild<QTabWidget*>()->setCurrentIndex(0);
        // The rows that took the class longest, from the problems' times.
        auto* slow = window->findChild<QLabel*>(QStringLiteral("じかんが かかった ぎょう"));
        QVERIFY(slow && slow->isVisible());
        QVERIFY2(slow->text().startsWith(QStringLiteral("10 の ぎょう　1もん 2.")),
                 qPrintable(slow->text()));
        QCOMPARE(slow->text().count(QLatin1Char('\n')), 4);
        QVERIFY(fits::wholeAndKept(window.get(), "teacher-board"));
    }

    // Runs sent by a machine appear on the open board within 2 s, heard of through the
    // server's notifications; a fact missed on a third day puts the child on the list of who
    // needs help, and the entry opens the child's page.
    void liveRunsAppear() {
        auto* live = window->findChild<QLabel*>(QStringLiteral("ボードの つながり"));
        window->listen(SchoolConfig{"t", "3年2組", "verify-full"});
        QTRY_VERIFY_WITH_TIMEOUT(live->text().contains(QStringLiteral("すぐに")), 10000);
        QVERIFY(settled(*window));
        QSignalSpy read(window.get(), &TeacherWindow::liveRead);
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        QList<Run> sent;
        for (int back : {2, 3}) {
            Run r = makeRun(taro, QTime(9, 0), 110, {{7, 8, 3}});
            r.started = r.started.addDays(-back);
            sent << r;
        }
        QElapsedTimer clock;
        clock.start();
        for (const Run& r : sent) QVERIFY(machine.keep(r));
        QTRY_VERIFY_WITH_TIMEOUT(read.count() == 2, 5000);
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));
        for (const QList<QVariant>& args : read) QVERIFY(args.at(1).toBool());
        QCOMPARE(window->board()->board().days.size(), 4);
        // The names added by the tests before have never practised: absent, each of them.
        auto* help = window->findChild<QTableWidget*>(QStringLiteral("てだすけが いる こ"));
        QStringList taros;
        int row = -1;
        for (int i = 0; i < help->rowCount(); ++i)
            if (help->item(i, 0)->text() == QStringLiteral("たろう")) {
                taros << help->item(i, 1)->text();
                row = i;
            }
        QCOMPARE(taros, QStringList{QStringLiteral("「7 × 8」を 3にち まちがえました")});
        QVERIFY(!help->findItems(QStringLiteral("やすんで"), Qt::MatchContains).isEmpty());
        emit help->cellActivated(row, 1);
        QCOMPARE(find<QComboBox>(QStringLiteral("こども"))->currentData().toLongLong(), taro);
        QVERIFY(settled(*window));
        window->findChild<QTabWidget*>()->setCurrentIndex(0);
    }

    // Another class's runs are never told here, and a notification forged on this class's
    // channel for another class's run shows nothing: the run is read through the teacher's
    // own rights, which do not reach it.
    void anotherClassShowsNothing() {
        QVERIFY(pg.admin(
            QStringLiteral("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = "
                           "'m2') THEN CREATE ROLE m2 LOGIN PASSWORD 'pm2' IN ROLE "
                           "hyakumasu_machine; END IF; END $$;"
                           "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                           "('3年3組', 'm2', 'm2') ON CONFLICT DO NOTHING;")));
        pg.writeLogins({{"m", "m", "pm"},
                        {"t", "t", "pt"},
                        {"m2", "m2", "pm2"},
                        {"away", "t", "pt", PgCluster::freePort()}});
        QSignalSpy read(window.get(), &TeacherWindow::liveRead);
        const qsizetype before = window->board()->runs().size();
        PgStore other(SchoolConfig{"m2", "3年3組", "verify-full"}, "other");
        QVERIFY(other.open());
        const Run theirs = makeRun(0, QTime(10, 0), 60, {});
        QVERIFY(other.keep(theirs));
        const QString ours =
            pg.value(QStringLiteral("SELECT id FROM classes WHERE name = '3年2組'"));
        const QString theirsClass =
            pg.value(QStringLiteral("SELECT id FROM classes WHERE name = '3年3組'"));
        QVERIFY(pg.admin(QStringLiteral("SELECT pg_notify('hyakumasu_class_%1', '%2 %3')")
                             .arg(ours, theirsClass, theirs.id)));
        QVERIFY(pg.admin(QStringLiteral("SELECT pg_notify('hyakumasu_class_%1', '%1 %2')")
                             .arg(ours, theirs.id)));
        QTRY_VERIFY_WITH_TIMEOUT(read.count() == 1, 5000);
        QCOMPARE(read.at(0).at(0).toString(), theirs.id);
        QVERIFY(!read.at(0).at(1).toBool());
        QTest::qWait(300);
        QCOMPARE(read.count(), 1);  // the other class's own notice, and the payload naming it
        QCOMPARE(window->board()->runs().size(), before);
    }

    // The server restarted while the board is open: said on the board, and once it is back the
    // board listens again and catches up with what came meanwhile.
    void serverRestartedUnderTheBoard() {
        auto* live = window->findChild<QLabel*>(QStringLiteral("ボードの つながり"));
        QVERIFY(live->text().contains(QStringLiteral("すぐに")));
        QVERIFY(pg.stop());
        QTRY_VERIFY_WITH_TIMEOUT(live->text().contains(QStringLiteral("きれました")), 10000);
        QVERIFY(!live->styleSheet().isEmpty());
        QVERIFY(pg.startServer());
        PgStore machine(SchoolConfig{"m", "3年2組", "verify-full"}, "machine");
        Run late = makeRun(hanako, QTime(15, 0), 80, {});
        QVERIFY(machine.keep(late));
        QTRY_VERIFY_WITH_TIMEOUT(live->text().contains(QStringLiteral("すぐに")), 10000);
        auto has = [&](const QString& id) {
            for (const Run& r : window->board()->runs())
                if (r.id == id) return true;
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(has(late.id), 10000);
        Run later = makeRun(hanako, QTime(15, 30), 79, {});
        QVERIFY(machine.keep(later));
        QTRY_VERIFY_WITH_TIMEOUT(has(later.id), 2000);
        QVERIFY(settled(*window));
        QCOMPARE(window->board()->board().rows[1].cells.back().seconds, 79);
    }

    // The pages: one A4 page per child for home (name, best time, facts to practise, a line
    // to sign), and the class on one A4 page across the paper.
    void pagesForHomeAndClass() {
        const QString home = files.filePath(QStringLiteral("home.pdf"));
        const QString whole = files.filePath(QStringLiteral("class.pdf"));
        QCOMPARE(window->saveHomePdf(home), QString());
        QCOMPARE(window->saveClassPdf(whole), QString());
        const int children = int(window->board()->board().rows.size());
        QCOMPARE(pdf::pages(home), children);
        const QString first = pdf::text(home, 1);
        QVERIFY2(first.contains(QStringLiteral("さんの れんしゅう")) &&
                     first.contains(QStringLiteral("サイン")) &&
                     first.contains(QStringLiteral("まだ れんしゅうして いません")),
                 qPrintable(first));
        QString taroPage;
        for (int i = 1; i <= children; ++i)
            if (pdf::text(home, i).contains(QStringLiteral("たろう さん")))
                taroPage = pdf::text(home, i);
        QVERIFY2(taroPage.contains(QStringLiteral("7 × 8")) &&
                     taroPage.contains(QStringLiteral("いちばん はやかった じかん")) &&
                     taroPage.contains(QStringLiteral("1:50")) &&
                     taroPage.contains(QStringLiteral("めあて 1:30")),
                 qPrintable(taroPage));
        QCOMPARE(pdf::pages(whole), 1);
        QVERIFY2(pdf::run(QStringLiteral("pdfinfo"), {whole}).contains(QStringLiteral("842 x 595")),
                 qPrintable(pdf::run(QStringLiteral("pdfinfo"), {whole})));
        const QString text = pdf::text(whole);
        QVERIFY(text.contains(QStringLiteral("たろう")) &&
                text.contains(QStringLiteral("はなこ")) &&
                text.contains(QStringLiteral("まんなか")));
        QVERIFY2(text.contains(QStringLiteral("じかんが かかった ぎょう")) &&
                     text.contains(QStringLiteral("10 の ぎょう")),
                 qPrintable(text));
        const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
        if (!dir.isEmpty()) {
            pdf::page(whole, 60).save(QString::fromLocal8Bit(dir) + "/board-class-page.png");
            pdf::page(home, 60).save(QString::fromLocal8Bit(dir) + "/board-home-page.png");
        }
    }

    void cleanupTestCase() {
        window.reset();
        keeper.reset();
        store.reset();
        QVERIFY(pg.stop());
    }
};

QTEST_MAIN(TeacherTest)
#include "tst_teacher.moc"
