// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolconfig.h"
#include "recordwindows/teacherwindow.h"

#include <QApplication>
#include <QMessageBox>

int runTeacher() {
    QApplication::setQuitOnLastWindowClosed(true);
    QString problem;
    const std::optional<records::SchoolConfig> config = records::loadSchoolConfig(&problem);
    if (!config) {
        QMessageBox::warning(
            nullptr, QStringLiteral("せんせい"),
            problem.isEmpty()
                ? QStringLiteral("がっこうの せってい（hyakumasu/hyakumasu.conf）が ありません。"
                                 "かんりしゃに しらせてください。")
                : problem);
        return 1;
    }
    records::PgStore store(*config, QStringLiteral("hyakumasu-teacher"));
    // Connected before the window shows; afterwards only when the teacher asks.
    store.open();
    TeacherWindow window(store);
    window.show();
    return QApplication::exec();
}
