// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/keeper.h"

#include <QObject>
#include <QTest>

#include <optional>

// The keeper's answers waited for, for tests that set up names before a window is shown.
namespace keeping {

// Runs the event loop for up to 20 seconds so that the keeper's answer can arrive, then hands back
// the keeper's own result. `id` is written only when the answer comes, so after a timeout it keeps
// its old value.
inline records::Result addChild(records::Keeper& keeper, const QString& name, int grade,
                                qint64* id = nullptr) {
    QObject asker;
    std::optional<records::Result> got;
    keeper.addChild(name, grade, &asker, [&](const records::Result& r, qint64 added) {
        got = r;
        if (id) *id = added;
    });
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000))
        return records::Result::fail(records::Fault::NoStore, QStringLiteral("no answer"));
    return *got;
}

inline records::Result removeChild(records::Keeper& keeper, qint64 id) {
    QObject asker;
    std::optional<records::Result> got;
    keeper.removeChild(id, &asker, [&](const records::Result& r) { got = r; });
    // With no answer in time the caller gets a failed result, a NoStore fault, instead of hanging.
    if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000))
        return records::Result::fail(records::Fault::NoStore, QStringLiteral("no answer"));
    return *got;
}

}  // namespace keeping
