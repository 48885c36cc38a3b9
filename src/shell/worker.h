// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaObject>
#include <QString>
#include <QThread>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

class QObject;

// One thread of its own that runs jobs one after another, in the order given; answers come
// back on the asker's thread. The thread starts at the first ask, post or home(), so a Worker
// costs nothing until used. It runs a Qt event loop, so timers and connections made on it
// work; it needs the QCoreApplication to exist while it runs.
//
//     Worker disk(QStringLiteral("disk"), QThread::LowPriority);
//     disk.ask(window, [path] { return readAll(path); },
//              [window](QByteArray data) { window->show(data); });
//
// Every member but the destructor may be called from any thread. Jobs are not to throw.
class Worker {
public:
    explicit Worker(const QString& name, QThread::Priority priority = QThread::InheritPriority);
    // end(2 s): the jobs already given run first, and past two seconds the thread is let go.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Runs job() on the worker's thread, then answer(result) on context's thread (queued),
    // or nothing if context has been destroyed by then. R may be void (answer takes nothing);
    // move-only results are handed over by moving.
    template <class Job, class Answer>
    void ask(const QObject* context, Job job, Answer answer);
    // Runs job() on the worker's thread, no answer.
    void post(std::function<void()> job);
    // Waits until the jobs given so far have run, for at most timeout. False when it gave up
    // (they still run, later), and at once on the worker's thread.
    bool finish(std::chrono::milliseconds timeout);
    // Ends the thread once the jobs given so far have run, waiting for at most timeout. False
    // when it gave up: the thread is then left to end on its own once its jobs are done, or when
    // the process ends (never a freeze at quit, never a crash from destroying a running
    // thread). A later ask or post starts a new thread.
    bool end(std::chrono::milliseconds timeout);
    // An object living on the worker's thread (for timers and connections made there). Objects
    // given it as their parent go when the worker's thread ends.
    QObject* home() const;
    bool isCurrent() const;  // called on the worker's thread

private:
    // Carries one answer to its context's thread, unless the context is gone by then.
    class Reply {
    public:
        static std::shared_ptr<Reply> to(const QObject* context);
        // Called once, on the worker's thread.
        void send(std::function<void()> answer);

    private:
        void deliver();
        std::mutex mutex_;
        QObject* courier_ = nullptr;  // on the context's thread; null once the context is gone
        QMetaObject::Connection watch_;
        std::function<void()> answer_;
    };
    struct Thread;  // shared with the thread, which keeps it while it runs
    std::shared_ptr<Thread> started() const;
    static void post(Thread& thread, std::function<void()> job);

    const QString name_;
    const QThread::Priority priority_;
    mutable std::mutex mutex_;
    mutable std::shared_ptr<Thread> thread_;
};

template <class Job, class Answer>
void Worker::ask(const QObject* context, Job job, Answer answer) {
    using R = std::invoke_result_t<Job&>;
    const std::shared_ptr<Reply> reply = Reply::to(context);
    // Held apart, so the job's captures go on the worker's thread right after it ran, and
    // shared, so move-only ones pass through std::function.
    auto heldJob = std::make_shared<Job>(std::move(job));
    auto heldAnswer = std::make_shared<Answer>(std::move(answer));
    post([reply, heldJob, heldAnswer]() mutable {
        if constexpr (std::is_void_v<R>) {
            (*heldJob)();
            heldJob.reset();
            reply->send([heldAnswer] { (*heldAnswer)(); });
        } else {
            auto result = std::make_shared<R>((*heldJob)());
            heldJob.reset();
            reply->send([heldAnswer, result] { (*heldAnswer)(std::move(*result)); });
        }
    });
}
