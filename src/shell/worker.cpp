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
// destroyed while it runs nor freed once it has ended.
//
// Jobs and answers are handed over under a standard mutex, and the events that wake the other
// thread carry nothing of ours (a call by name to an object of that thread): Qt's own locks are
// out of ThreadSanitizer's sight, so data in Qt's event queue would look unguarded to it.
namespace {

// The object each job's wake-up is sent to.
class Home : public QObject {
    Q_OBJECT
public:
    explicit Home(std::function<void()> runNext) : runNext_(std::move(runNext)) {}
public slots:
    void runNext() { runNext_(); }

private:
    const std::function<void()> runNext_;
};

// Lives on the context's thread and is told there that an answer is waiting; one for each ask.
class Courier : public QObject {
    Q_OBJECT
public:
    std::function<void()> deliver_;
public slots:
    void deliver() {
        deliver_();
        deleteLater();
    }
};

}  // namespace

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
            Home home([raw = self.get()] { raw->runNext(); });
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
    // One wake-up for each job.
    QMetaObject::invokeMethod(t.home, "runNext", Qt::QueuedConnection);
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
    auto* courier = new Courier;
    courier->deliver_ = [reply] { reply->deliver(); };
    if (context->thread() != courier->thread()) courier->moveToThread(context->thread());
    reply->courier_ = courier;
    // Direct, so that it runs on the context's thread as the context goes.
    reply->watch_ = QObject::connect(context, &QObject::destroyed, [weak = std::weak_ptr(reply)] {
        const std::shared_ptr<Reply> r = weak.lock();
        if (!r) return;
        QObject* gone = nullptr;
        {
            const std::lock_guard lock(r->mutex_);
            gone = std::exchange(r->courier_, nullptr);
        }
        delete gone;
    });
    return reply;
}

void Worker::Reply::send(std::function<void()> answer) {
    const std::lock_guard lock(mutex_);
    if (!courier_) return;
    answer_ = std::move(answer);
    QMetaObject::invokeMethod(courier_, "deliver", Qt::QueuedConnection);
}

void Worker::Reply::deliver() {
    QObject::disconnect(watch_);
    std::function<void()> answer;
    {
        const std::lock_guard lock(mutex_);
        courier_ = nullptr;
        answer = std::move(answer_);
    }
    answer();
}

#include "worker.moc"
