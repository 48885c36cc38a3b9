// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps runs into a store file from a process of its own, following the steps on its command
// line, and prints one line per result:
//   keep N TAG   keep N runs with ids TAG-1..TAG-N: "ok TAG-i" or "fail TAG-i <message>"
//   wait FILE    wait until FILE exists (to start two writers together)
//   sh COMMAND   run COMMAND with /bin/sh (mounting, filling the disk)
//   close        close the file (the next step opens it again)
//   count        "count N", the runs in the file
#include "storage/sqlitestore.h"
#include "support/runs.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) return 2;
    records::SqliteStore store(args[1]);
    const auto say = [](const QString& line) {
        std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    for (int i = 2; i < args.size(); ++i) {
        const QString& step = args[i];
        if (step == QLatin1String("keep") && i + 2 < args.size()) {
            const int n = args[++i].toInt();
            const QString tag = args[++i];
            const QDateTime t(QDate(2026, 7, 1), QTime(9, 0));
            for (int k = 1; k <= n; ++k) {
                records::Run r =
                    makeRun(0, 1 + k % 20, 100, records::Ending::Mistakes, k, t.addSecs(k), k);
                r.id = QStringLiteral("%1-%2").arg(tag).arg(k);
                const records::Result kept = store.keep(r);
                say((kept ? QStringLiteral("ok ") : QStringLiteral("fail ")) + r.id +
                    (kept ? QString()
                          : QStringLiteral(" fault %1 %2").arg(int(kept.fault)).arg(kept.detail)));
            }
        } else if (step == QLatin1String("wait") && i + 1 < args.size()) {
            const QString file = args[++i];
            while (!QFileInfo::exists(file)) QThread::msleep(2);
        } else if (step == QLatin1String("sh") && i + 1 < args.size()) {
            QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), args[++i]});
        } else if (step == QLatin1String("close")) {
            store.close();
        } else if (step == QLatin1String("count")) {
            say(QStringLiteral("count %1").arg(store.allRuns().size()));
        } else {
            return 2;
        }
    }
    for (const records::Result& notice : store.takeNotice())
        say(QStringLiteral("notice %1 %2").arg(int(notice.fault)).arg(notice.detail));
    return 0;
}
