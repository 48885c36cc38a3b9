// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/keeper.h"

#include <QWidget>

#include <functional>

// The questions a window has asked of the records and not yet had answered. While any is
// out, the window shows a busy cursor, and shown(true) lets it say so in its own words;
// shown(false) comes as the last answer arrives, before it is applied.
class Asking {
public:
    Asking(QWidget& window, records::Keeper& keeper, std::function<void(bool waiting)> shown)
        : window_(window), keeper_(keeper), shown_(std::move(shown)) {}

    template <class T>
    void ask(std::function<T(records::Store&)> work, T failed, std::function<void(T)> done) {
        if (pending_++ == 0) {
            window_.setCursor(Qt::BusyCursor);
            shown_(true);
        }
        keeper_.ask<T>(&window_, std::move(work), std::move(failed),
                       [this, done = std::move(done)](T answer) {
                           if (--pending_ == 0) {
                               window_.unsetCursor();
                               shown_(false);
                           }
                           done(std::move(answer));
                       });
    }
    bool busy() const { return pending_ > 0; }

private:
    QWidget& window_;
    records::Keeper& keeper_;
    const std::function<void(bool)> shown_;
    int pending_ = 0;
};
