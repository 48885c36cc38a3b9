// SPDX-License-Identifier: GPL-3.0-or-later
// Writes filled-in sheets as scans (PNG) and photos (JPEG), with what is written on each in
// truth.jsonl beside them; with --pdf the scans also as one PDF of 300 dpi pages, as a copier's
// feeder sends a stack; with --old the sheets are printed without their marks, as before the
// sheets carried them (read back with their numbers, as truth.jsonl gives them):
//     hyakumasu_corpus DIR [SHEETS] [SEED] [--pdf] [--old]
#include "corpus.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fputs("usage: hyakumasu_corpus DIR [SHEETS] [SEED] [--pdf] [--old]\n", stderr);
        return 2;
    }
    const QDir dir(args[1]);
    QDir().mkpath(dir.path());
    const int sheets = args.size() > 2 ? args[2].toInt() : 20;
    std::mt19937 rng(args.size() > 3 ? args[3].toUInt() : 1);
    corpus::Maker maker;
    QFile truth(dir.filePath(QStringLiteral("truth.jsonl")));
    if (!truth.open(QIODevice::WriteOnly)) return 1;
    std::unique_ptr<QPdfWriter> pdf;
    QPainter stack;
    if (args.contains(QStringLiteral("--pdf"))) {
        pdf = std::make_unique<QPdfWriter>(dir.filePath(QStringLiteral("scans.pdf")));
        pdf->setResolution(300);
        stack.begin(pdf.get());
    }
    const bool old = args.contains(QStringLiteral("--old"));
    const double dpis[] = {150, 200, 300};
    for (int i = 0; i < sheets; ++i) {
        const double dpi = i % 2 ? 200 : dpis[i / 2 % 3];
        const corpus::Sheet s = maker.filled(rng, dpi, std::nullopt, !old);
        const bool photo = i % 2 == 1;
        const QString name = QStringLiteral("%1-%2.%3")
                                 .arg(i + 1, 3, 10, QLatin1Char('0'))
                                 .arg(photo ? QStringLiteral("photo") : QStringLiteral("scan"))
                                 .arg(photo ? QStringLiteral("jpg") : QStringLiteral("png"));
        const QImage image =
            corpus::Maker::looks(s.page, photo ? corpus::Look::Photo : corpus::Look::Scan, rng);
        if (!image.save(dir.filePath(name), nullptr, photo ? 85 : -1)) return 1;
        if (pdf && !photo) {
            if (i > 0) pdf->newPage();
            // Each page at its own resolution, filling the PDF's 300 dpi page.
            stack.drawImage(QRectF(0, 0, image.width() * 300.0 / dpi, image.height() * 300.0 / dpi),
                            image);
        }
        QJsonArray cells;
        for (const corpus::Cell& c : s.cells)
            cells.append(
                QJsonObject{{QStringLiteral("row"), c.cell.row},
                            {QStringLiteral("col"), c.cell.col},
                            {QStringLiteral("expected"), c.cell.expected},
                            {QStringLiteral("written"), c.written},
                            {QStringLiteral("kind"), QString::fromLatin1(kindName(c.kind))}});
        QJsonObject o{{QStringLiteral("file"), name},
                      {QStringLiteral("sheet"), sheetnumber::encode(s.number)},
                      {QStringLiteral("cells"), cells}};
        if (old) o.insert(QStringLiteral("marks"), false);
        if (s.seconds) o.insert(QStringLiteral("seconds"), *s.seconds);
        truth.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    }
    return 0;
}
