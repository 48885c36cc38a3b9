// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "recordwindows/wiring.h"
#include "storage/sqlitestore.h"
#include "support/program.h"

#include <QTemporaryDir>

#include <memory>

// Opens a family's records file at `path`, as the program opens its own at start.
inline records::Keeper::Opener sqliteAt(const QString& path) {
    return [path](records::Result& outcome) -> std::unique_ptr<records::Store> {
        auto store = std::make_unique<records::SqliteStore>(path);
        outcome = store->open();
        return store;
    };
}

// The whole program with its drills kept in a records file of its own (in a temporary folder
// unless one is named); the wiring outlives the windows, as in the program.
struct KeptProgram {
    QTemporaryDir dir;
    QString path;
    RecordsWiring wiring;
    Program p;

    explicit KeptProgram(const QString& file = {})
        : path(file.isEmpty() ? dir.filePath(QStringLiteral("records.sqlite")) : file),
          wiring(sqliteAt(path)) {
        wiring.attach(p.forms);
        wiring.keeper.open();
        wiring.keeper.flush();
    }
    // What the file holds, read through a connection of its own.
    QList<records::Run> stored() {
        wiring.keeper.flush();
        records::SqliteStore reader(path);
        return reader.allRuns();
    }
};
