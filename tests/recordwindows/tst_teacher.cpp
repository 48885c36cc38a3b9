// SPDX-License-Identifier: GPL-3.0-or-later
// The teacher's window on a server of the test's own: the day's table, a child's runs, the
// class's most missed facts, names kept, a roster read from bad files, a CSV of a period, a
// server that hangs.
#include "recordwindows/recordswindow.h"
#include "recordwindows/teacherwindow.h"
#include "storage/keeper.h"
#include "storage/pgstore.h"
#include "support/pgcluster.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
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
    r.sheet.unit = 12;
    return r;
}

QStringList column(const QTableWidget* t, int c) {
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) out << (t->item(r, c) ? t->item(r, c)->text() : "");
    return out;
}

// Every answer the window awaits has come and is shown.
bool settled(const TeacherWindow& w) {
    return QTest::qWaitFor([&] { return !w.waiting(); }, 20000);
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
        QString why;
        QVERIFY2(pg.start(&why), qPrintable(why));
        QVERIFY(
            pg.admin(QStringLiteral("CREATE ROLE m LOGIN PASSWORD 'pm' IN ROLE hyakumasu_machine;"
                                    "CREATE ROLE t LOGIN PASSWORD 'pt' IN ROLE hyakumasu_teacher;"
                                    "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                                    "('3年2組', 'm', 't');")));
        pg.writeLogins(
            {{"m", "m", "pm"}, {"t", "t", "pt"}, {"away", "t", "pt", PgCluster::freePort()}});
        store = std::make_unique<PgStore>(SchoolConfig{"t", "3年2組", "prefer"}, "teacher");
        const Result opened = store->open();
        QVERIFY2(opened, qPrintable(opened.detail));
        QVERIFY(store->addChild(QStringLiteral("たろう"), 3, &taro));
        QVERIFY(store->addChild(QStringLiteral("はなこ"), 3, &hanako));
        PgStore machine(SchoolConfig{"m", "3年2組", "prefer"}, "machine");
        QVERIFY(machine.keep(makeRun(taro, QTime(9, 10), 130, {{7, 8, 3}, {6, 7, 3}})));
        QVERIFY(machine.keep(makeRun(hanako, QTime(9, 12), 118, {{7, 8, 3}})));
        QVERIFY(machine.keep(makeRun(taro, QTime(13, 40), 121, {})));
        QVERIFY(machine.keep(makeRun(0, QTime(14, 0), 200, {{7, 8, 3}})));
        Run other = makeRun(taro, QTime(9, 0), 140, {{2, 3, 3}});
        other.started = other.started.addDays(-1);
        QVERIFY(machine.keep(other));

        keeper = std::make_unique<Keeper>(
            teacherOpener(SchoolConfig{"t", "3年2組", "prefer"}, "teacher-window"));
        window = std::make_unique<TeacherWindow>(*keeper);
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
        QCOMPARE(column(day, 4).front(), QStringLiteral("2:10"));
        QCOMPARE(column(day, 5), (QStringList{"2", "1", "0", "1"}));
        // The guest is nobody the teacher is looking for.
        QVERIFY(window->findChild<QLabel*>(QStringLiteral("ひの まとめ"))
                    ->text()
                    .startsWith(QStringLiteral("2 にんが")));
        QCOMPARE(column(day, 7), (QStringList{"7 × 8、6 × 7", "7 × 8", "", "7 × 8"}));
    }

    void childAndMissed() {
        auto* combo = find<QComboBox>(QStringLiteral("こども"));
        combo->setCurrentIndex(combo->findData(taro));
        QVERIFY(settled(*window));
        auto* table = window->findChild<QTableWidget*>(QStringLiteral("こどもの きろく"));
        QCOMPARE(table->rowCount(), 3);  // the day before as well
        QVERIFY(table->item(0, 0)->text().startsWith("2026/06/14"));
        auto* missed = window->findChild<QTableWidget*>(QStringLiteral("よく まちがえた もんだい"));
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

    void importRoster_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("message");
        QTest::newRow("utf-8 with bom and header")
            << QByteArray("\xef\xbb\xbfなまえ,ねん\r\nあきら,2\r\n\"いち,ろう\",4\r\n")
            << QStringList{"あきら", "いち,ろう"} << "2 にん";
        QTest::newRow("shift_jis") << QByteArray(
                                          "\x96\xbc\x91\x4f\x2c\x8a\x77\x94\x4e\x0a\x8e\x52"
                                          "\x93\x63\x20\x91\xbe\x98\x59\x2c\x32\x0a\x97\xe9"
                                          "\x96\xd8\x20\x89\xd4\x8e\x71\x2c\x33\x0a")
                                   << QStringList{"山田 太郎", "鈴木 花子"} << "2 にん";
        QTest::newRow("empty name, duplicate, long line")
            << (QByteArray("さくら\n,3\nたろう\nさくら\n") + QByteArray(10000, 'a') + "\nもも\n")
            << QStringList{"さくら", "もも"} << "2 ぎょうめ";
        QTest::newRow("not text") << QByteArray("\xff\xfe\x00\x41\x80\x80\xff", 7) << QStringList{}
                                  << "よめません";
    }
    void importRoster() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, added);
        QFETCH(QString, message);
        const QStringList before = names();
        window->importRoster(file(QString::fromLatin1(QTest::currentDataTag()) + ".csv", bytes));
        QVERIFY(settled(*window));
        QCOMPARE(names(), before + added);
        QVERIFY2(window->message().contains(message), qPrintable(window->message()));
        if (QByteArray(QTest::currentDataTag()).startsWith("empty")) {
            QVERIFY(window->message().contains("3 ぎょうめ"));  // たろう already there
            QVERIFY(window->message().contains("5 ぎょうめ"));  // 10,000 characters
            QVERIFY(window->message().size() < 400);
        }
    }

    void exportPeriod() {
        const QString path = files.filePath("class.csv");
        QVERIFY(window->exportCsv(path));
        QVERIFY(settled(*window));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        QVERIFY(all.startsWith("\xef\xbb\xbf"));
        const QList<QByteArray> lines = all.trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + 5);  // header and the week's five runs
        QVERIFY(QString::fromUtf8(all).contains(QStringLiteral("はなこ")));
    }

    void screenshot() {
        window->findChild<QTabWidget*>()->setCurrentIndex(1);
        const QImage shot = window->grab().toImage();
        QCOMPARE(shot.size(), window->size());
        const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
        if (!dir.isEmpty())
            for (int i = 0; i < 4; ++i) {
                window->findChild<QTabWidget*>()->setCurrentIndex(i);
                window->grab().save(QString::fromLocal8Bit(dir) +
                                    QStringLiteral("/teacher%1.png").arg(i));
            }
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
        PgStore machine(SchoolConfig{"m", "3年2組", "prefer"}, "machine");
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

    // A server that is away: the window opens and says so, and reads again when asked.
    void serverAway() {
        Keeper away(teacherOpener(SchoolConfig{"away", "3年2組", "prefer"}, "away"));
        TeacherWindow w(away);
        QVERIFY(settled(w));
        QVERIFY2(w.message().contains(QStringLiteral("つながりません")), qPrintable(w.message()));
        QCOMPARE(w.findChild<QTableWidget*>(QStringLiteral("ひの れんしゅう"))->rowCount(), 0);
        QCOMPARE(w.findChild<QListWidget*>()->count(), 0);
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
