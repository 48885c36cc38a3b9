// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/worker.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

#include <deque>
#include <future>
#include <thread>

#include <pthread.h>

// A plain std::thread, which Qt adopts, rather than a QThread: a thread given up on at the end
// can be let go (detached) with everything it uses, where a QThread object could be neither
// destroyed while it runs nor freed once it has ended. Jobs and answers are handed over under
// a standard mutex rather than in Qt's event queue alone, so that ThreadSanitizer sees the
// hand-over too; the event only wakes the other thread.
struct Worker::Thread {
    std::mutex mutex;
    std::deque<std::function<void()>> jobs;
    // Set on the thread before the first job is posted, and only used there after that.
    QObject* home = nullptr;
    QEventLoop* loop = nullptr;
    std::thread::id id;
    std::promise<void> ended;  // set once home and the loop are gone
    std::thread thread;

    void runNext() {
        std::function<void()> job;
        {
            const std::lock_guard lock(mutex);
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        job();
    }

    static void run(const std::shared_ptr<Thread>& self, const QString& name,
                    QThread::Priority priority, std::promise<void>& ready) {
        // Linux keeps fifteen characters of a thread's name.
        pthread_setname_np(pthread_self(), name.left(15).toLocal8Bit().constData());
        QThread::currentThread()->setObjectName(name);
        if (priority != QThread::InheritPriority) QThread::currentThread()->setPriority(priority);
        {
            QEventLoop loop;
            QObject home;
            self->home = &home;
            self->loop = &loop;
            self->id = std::this_thread::get_id();
            ready.set_value();
            loop.exec();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        self->ended.set_value();
    }
};

Worker::Worker(const QString& name, QThread::Priority priority)
    : name_(name), priority_(priority) {}

Worker::~Worker() {
    end(std::chrono::seconds(2));
}

bool Worker::end(std::chrono::milliseconds timeout) {
    std::shared_ptr<Thread> t;
    {
        const std::lock_guard lock(mutex_);
        t = std::move(thread_);
    }
    if (!t) return true;
    std::future<void> ended = t->ended.get_future();
    // Behind every job already given.
    post(*t, [raw = t.get()] { raw->loop->quit(); });
    if (t->id != std::this_thread::get_id() &&
        ended.wait_for(timeout) == std::future_status::ready) {
        t->thread.join();
        return true;
    }
    t->thread.detach();
    return false;
}

std::shared_ptr<Worker::Thread> Worker::started() const {
    const std::lock_guard lock(mutex_);
    if (thread_) return thread_;
    Q_ASSERT_X(QCoreApplication::instance(), "Worker", "needs a QCoreApplication");
    auto t = std::make_shared<Thread>();
    std::promise<void> ready;
    std::future<void> isReady = ready.get_future();
    t->thread =
        std::thread([t, name = name_, priority = priority_, ready = std::move(ready)]() mutable {
            Thread::run(t, name, priority, ready);
        });
    isReady.wait();
    thread_ = t;
    return t;
}

void Worker::post(std::function<void()> job) {
    post(*started(), std::move(job));
}

void Worker::post(Thread& t, std::function<void()> job) {
    {
        const std::lock_guard lock(t.mutex);
        t.jobs.push_back(std::move(job));
    }
    // One wake-up for each job; the thread keeps t while home lives.
    QMetaObject::invokeMethod(
        t.home, [raw = &t] { raw->runNext(); }, Qt::QueuedConnection);
}

bool Worker::finish(std::chrono::milliseconds timeout) {
    {
        const std::lock_guard lock(mutex_);
        if (!thread_) return true;
    }
    if (isCurrent()) return false;
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> doneYet = done->get_future();
    post([done] { done->set_value(); });
    return doneYet.wait_for(timeout) == std::future_status::ready;
}

QObject* Worker::home() const {
    return started()->home;
}

bool Worker::isCurrent() const {
    const std::lock_guard lock(mutex_);
    return thread_ && thread_->id == std::this_thread::get_id();
}

std::shared_ptr<Worker::Reply> Worker::Reply::to(const QObject* context) {
    auto reply = std::make_shared<Reply>();
    if (!context) return reply;
    reply->context_ = const_cast<QObject*>(context);
    // Direct, so that it runs on the destroying thread before Qt drops the context's events.
    reply->watch_ = QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr(reply)] {
        if (const std::shared_ptr<Reply> r = weak.lock()) {
            const std::lock_guard lock(r->mutex_);
            r->context_ = nullptr;
        }
    });
    return reply;
}

void Worker::Reply::send(std::function<void()> answer) {
    const std::lock_guard lock(mutex_);
    if (!context_) return;
    answer_ = std::move(answer);
    QMetaObject::invokeMethod(
        context_, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

void Worker::Reply::deliver() {
    QObject::disconnect(watch_);
    std::function<void()> answer;
    {
        const std::lock_guard lock(mutex_);
        answer = std::move(answer_);
    }
    answer();
}
