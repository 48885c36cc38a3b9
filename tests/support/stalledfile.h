// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A named pipe that nobody reads until the test lets it go: a writer opening it waits there as
// on a stalled disk. It is let go at the latest after giveUp, so that a program that waits for
// it on its window's thread goes on, and the test can say that it waited.
class StalledFile {
public:
    explicit StalledFile(const QString& path,
                         std::chrono::milliseconds giveUp = std::chrono::seconds(3))
        : path_(QFile::encodeName(path)) {
        made_ = mkfifo(path_.constData(), 0600) == 0;
        if (made_) reader_ = std::thread([this, giveUp] { read(giveUp); });
    }
    ~StalledFile() {
        letGo();
        // A reader still waiting for a writer that never came is let go by one that writes
        // nothing.
        for (int tries = 0; tries < 200 && !done_; ++tries) {
            const int fd = open(path_.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (reader_.joinable()) reader_.join();
    }
    StalledFile(const StalledFile&) = delete;
    StalledFile& operator=(const StalledFile&) = delete;

    bool made() const { return made_; }
    // Starts reading now.
    void letGo() {
        const std::lock_guard lock(mutex_);
        released_ = true;
        wake_.notify_all();
    }
    // Everything written, once the writer has closed the pipe.
    QByteArray bytes() {
        letGo();
        if (reader_.joinable()) reader_.join();
        return bytes_;
    }
    // The pipe was let go by the time limit, not by the test.
    bool gaveUp() {
        const std::lock_guard lock(mutex_);
        return gaveUp_;
    }

private:
    void read(std::chrono::milliseconds giveUp) {
        {
            std::unique_lock lock(mutex_);
            if (!wake_.wait_for(lock, giveUp, [this] { return released_; })) gaveUp_ = true;
        }
        const int fd = open(path_.constData(), O_RDONLY);
        if (fd >= 0) {
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes_.append(buffer, n);
            close(fd);
        }
        done_ = true;
    }

    const QByteArray path_;
    bool made_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool released_ = false;
    bool gaveUp_ = false;
    std::atomic<bool> done_{false};
    QByteArray bytes_;
    std::thread reader_;
};
