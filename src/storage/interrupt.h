// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSqlDatabase>

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

// What a store's server connections wait for, given up from another thread: a window's
// "やめる", or the program's end. One Interrupt stands for every connection of one store, each
// a Line of it on the thread that connection lives on. Every member may be called from any
// thread.
namespace records {

class Interrupt {
public:
    class Line;

    // The statements under way are asked to stop; a server that does not answer that within
    // cutAfter loses the connection instead. Statements begun before resume() are refused at
    // once, without reaching the server.
    void cancel();
    void resume();
    // For good, at the end: every wait on the server ends now, and nothing is sent any more.
    void end();
    bool stopped() const;  // cancelled or ended
    bool ended() const;

    // A line for one connection of the store.
    std::shared_ptr<Line> line(const std::shared_ptr<Interrupt>& self);

    // The interrupt of the store being made on this thread while an Ambient lives, so that a
    // store and the connections it makes on other threads answer the one who made it.
    static std::shared_ptr<Interrupt> ambient();
    class Ambient {
    public:
        explicit Ambient(std::shared_ptr<Interrupt> interrupt);
        ~Ambient();
        Ambient(const Ambient&) = delete;
        Ambient& operator=(const Ambient&) = delete;

    private:
        std::shared_ptr<Interrupt> before_;
    };

    static constexpr std::chrono::milliseconds cutAfter{500};

private:
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    bool ended_ = false;
    std::vector<std::weak_ptr<Line>> lines_;
};

class Interrupt::Line : public std::enable_shared_from_this<Line> {
public:
    explicit Line(std::shared_ptr<Interrupt> group) : group_(std::move(group)) {}
    ~Line();
    Line(const Line&) = delete;
    Line& operator=(const Line&) = delete;

    // On the connection's thread: once it is open, and before it is closed.
    void attach(const QSqlDatabase& db);
    void detach();
    bool stopped() const { return group_->stopped(); }

    // Marks one statement on the connection's thread, while it runs.
    class Statement {
    public:
        explicit Statement(Line& line);
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

    private:
        Line& line_;
    };

private:
    friend class Interrupt;
    void cancel();
    void cut();

    const std::shared_ptr<Interrupt> group_;
    std::mutex mutex_;
    std::shared_ptr<void> canceller_;  // libpq's PGcancel of the open connection
    int socket_ = -1;
    bool busy_ = false;
    quint64 statements_ = 0;
};

}  // namespace records
