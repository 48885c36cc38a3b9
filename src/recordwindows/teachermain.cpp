// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolconfig.h"
#include "recordwindows/teacherwindow.h"
#include "storage/pgstore.h"

#include <QApplication>
#include <QMessageBox>

// Starts the teacher's program: school settings are loaded, a Keeper is given the opener built
// here, and the window reads through that Keeper until the event loop ends. Missing or unusable
// settings end it with code 1 before a Keeper exists. The window is declared after the Keeper and
// so destroyed before it, which its reference needs.
records::Keeper::Opener teacherOpener(records::SchoolConfig config, QString connectionName) {
    return [config = std::move(config), connectionName = std::move(connectionName)](
               records::Result& outcome) -> std::unique_ptr<records::Store> {
        auto store = std::make_unique<records::PgStore>(config, connectionName);
        // A server that is away is tried once, and again only when the teacher asks.
        store->setReconnect(false);
        outcome = store->open();
        // Handed over even when opening failed, with the fault in outcome, so that a later open()
        // has a store to try again on.
        return store;
    };
}

int runTeacher() {
    QApplication::setQuitOnLastWindowClosed(true);
    QString problem;
    const std::optional<records::SchoolConfig> config = records::loadSchoolConfig(&problem);
    if (!config || !config->usable()) {
        QMessageBox::warning(
            nullptr, QStringLiteral("せんせい"),
            problem.isEmpty()
                ? QStringLiteral("がっこうの せってい（hyakumasu/hyakumasu.conf）が ありません。"
                                 "かんりしゃに しらせてください。")
                : problem);
        return 1;
    }
    records::Keeper keeper(teacherOpener(*config, QStringLiteral("hyakumasu-teacher")));
    TeacherWindow window(keeper);
    window.show();
    window.listen(*config);
    return QApplication::exec();
}
