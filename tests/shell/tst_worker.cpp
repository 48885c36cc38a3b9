// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/worker.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <memory>

using namespace std::chrono_literals;

// Runs jobs on a worker thread and checks where they run, where their answers arrive and how long
// the waits take. A job goes in by ask or post; the answer of an ask comes back on the thread of
// its context object, so the tests keep an event loop turning while they wait. Values written on
// one thread and read on another are atomics or are read after a wait. The test with a blocked job
// shares its state by pointer, because those jobs outlive the worker.
class TestWorker : public QObject {
    Q_OBJECT
private slots:
    void answersComeBackInOrderOnTheAskersThread_data();
    void answersComeBackInOrderOnTheAskersThread();
    void anAnswerToAGoneContextIsDropped_data();
    void anAnswerToAGoneContextIsDropped();
    void aBlockedJobHoldsNeitherFinishNorTheEnd_data();
    void aBlockedJobHoldsNeitherFinishNorTheEnd();
    void moveOnlyJobsAndResultsAreHandedOver();
    void aTimerAtHomeRunsOnTheWorkersThread();
};

void TestWorker::answersComeBackInOrderOnTheAskersThread_data() {
    QTest::addColumn<bool>("fromWorker");
    QTest::newRow("asked from the main thread") << false;
    QTest::newRow("asked from another worker") << true;
}

void TestWorker::answersComeBackInOrderOnTheAskersThread() {
    QFETCH(bool, fromWorker);
    constexpr int jobs = 200;
    std::atomic<int> offThread{0};
    std::atomic<int> wrongThread{0};
    QList<int> answers;  // only touched on the context's thread
    std::atomic<int> answered{0};
    // Both workers come after the counters and the list, so they are destroyed first and no job is
    // left writing to a dead local.
    Worker worker(QStringLiteral("test"));
    Worker asker(QStringLiteral("asker"), QThread::LowPriority);
    QObject here;
    const QObject* context = fromWorker ? asker.home() : &here;
    const auto askAll = [&] {
        for (int i = 0; i < jobs; ++i) {
            worker.ask(
                context,
                [&, i] {
                    // Adds 1 for a job on the right thread and 0 otherwise, so the sum must reach
                    // 200.
                    offThread += worker.isCurrent() && !asker.isCurrent();
                    return i;
                },
                [&, context](int n) {
                    wrongThread += QThread::currentThread() != context->thread();
                    answers << n;
                    ++answered;
                });
        }
        worker.ask(
            context, [] {}, [&] { ++answered; });  // a void job and answer last
    };
    if (fromWorker)
        asker.post(askAll);
    else
        askAll();
    // 200 numbered answers and the void one make 201. The wait turns the main event loop, which
    // delivers the answers when the context lives here.
    QTRY_COMPARE(answered.load(), jobs + 1);
    QVERIFY(asker.finish(5s));
    QCOMPARE(offThread.load(), jobs);
    QCOMPARE(wrongThread.load(), 0);
    QList<int> expected;
    for (int i = 0; i < jobs; ++i) expected << i;
    QCOMPARE(answers, expected);
    QVERIFY(!worker.isCurrent());
}

void TestWorker::anAnswerToAGoneContextIsDropped_data() {
    QTest::addColumn<bool>("whileRunning");
    QTest::newRow("gone while the job runs") << true;
    QTest::newRow("gone with the answer on its way") << false;
}

void TestWorker::anAnswerToAGoneContextIsDropped() {
    QFETCH(bool, whileRunning);
    Worker worker(QStringLiteral("test"));
    QSemaphore go;
    bool answered = false;
    auto context = std::make_unique<QObject>();
    worker.ask(
        context.get(),
        [&] {
            go.acquire();
            return QByteArray(1000, 'x');  // freed by ASan if anything still reads it
        },
        [&](const QByteArray&) { answered = true; });
    // In this row the context dies while the job is still held at the semaphore, or before the job
    // has begun.
    if (whileRunning) context.reset();
    go.release();
    QVERIFY(worker.finish(5s));
    context.reset();  // the answer is queued to it by now
    // An answer that had outlived its context would be delivered here or during the short wait
    // after it.
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(!answered);
}

void TestWorker::aBlockedJobHoldsNeitherFinishNorTheEnd_data() {
    QTest::addColumn<bool>("destroyed");
    QTest::newRow("destroyed") << true;
    QTest::newRow("ended") << false;
}

void TestWorker::aBlockedJobHoldsNeitherFinishNorTheEnd() {
    QFETCH(bool, destroyed);
    // Shared with the jobs, which outlive the worker here.
    const auto go = std::make_shared<QSemaphore>();
    const auto after = std::make_shared<std::atomic<bool>>(false);
    QElapsedTimer clock;
    {
        Worker worker(QStringLiteral("test"));
        // The semaphore starts at zero, so this job holds the thread and the next one cannot run
        // until the release below.
        worker.post([go] { go->acquire(); });
        worker.post([after] { *after = true; });
        clock.start();
        QVERIFY(!worker.finish(100ms));
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        clock.start();
        // The restarted clock covers the destructor too. After an end that gave up at 100 ms, the
        // destructor must not wait its own two seconds again, hence the limit of 1000.
        if (!destroyed) QVERIFY(!worker.end(100ms));
    }
    // The end waits its two seconds at most, then lets the thread go.
    QVERIFY2(clock.elapsed() < (destroyed ? 4000 : 1000),
             qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!*after);
    go->release();
    // The thread still runs what it was given, then ends on its own.
    QTRY_VERIFY(*after);
}

void TestWorker::moveOnlyJobsAndResultsAreHandedOver() {
    Worker worker(QStringLiteral("test"));
    int got = 0;
    bool done = false;
    auto given = std::make_unique<int>(6);
    // Capturing a unique_ptr makes the job itself move-only. The answer is 6 * 7 = 42, and -1
    // would mean an empty pointer arrived.
    worker.ask(
        this, [given = std::move(given)]() mutable { return std::make_unique<int>(*given * 7); },
        [&](std::unique_ptr<int> result) {
            got = result ? *result : -1;
            done = true;
        });
    QTRY_VERIFY(done);
    QCOMPARE(got, 42);
}

void TestWorker::aTimerAtHomeRunsOnTheWorkersThread() {
    std::atomic<int> ticks{0};
    std::atomic<bool> onWorker{true};
    Worker worker(QStringLiteral("test"));
    worker.post([&] {
        // The timer is made inside a job because a QTimer has to be created and started on the
        // thread of its parent.
        auto* timer = new QTimer(worker.home());
        connect(timer, &QTimer::timeout, [&] {
            // One tick on a wrong thread turns this false for good.
            onWorker = onWorker && worker.isCurrent();
            ++ticks;
        });
        timer->start(10);
    });
    QTRY_VERIFY(ticks >= 3);
    QVERIFY(onWorker);
}

QTEST_GUILESS_MAIN(TestWorker)
#include "tst_worker.moc"
