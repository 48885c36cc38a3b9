// SPDX-License-Identifier: GPL-3.0-or-later
// Sends one run to the school's server as the machine's settings say, from the account that
// runs it, and prints "ok ID" or "fail KIND DETAIL": the administrator's steps end in this.
#include "records/schoolconfig.h"
#include "storage/pgstore.h"

#include <QCoreApplication>
#include <QUuid>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString problem;
    const std::optional<records::SchoolConfig> config = records::loadSchoolConfig(&problem);
    if (!config || !config->usable()) {
        std::printf("fail settings %s\n", qPrintable(problem));
        return 1;
    }
    records::Result r;
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        records::PgStore store(*config, QStringLiteral("sender"));
        r = store.open();
        if (r) {
            records::Run run;
            run.id = id;
            run.started = QDateTime(QDate(2027, 4, 8), QTime(9, 30));
            run.unit = 1;
            run.problems = 100;
            run.seconds = 75;
            run.ending = records::Ending::Passed;
            run.sheet.unit = 1;
            r = store.keep(run);
        }
    }
    if (!r) {
        std::printf("fail %d %s\n", int(r.fault), qPrintable(r.detail));
        return 1;
    }
    std::printf("ok %s\n", qPrintable(id));
    return 0;
}
