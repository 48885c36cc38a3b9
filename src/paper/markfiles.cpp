// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/markfiles.h"

#include "paper/pages.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace paper {

namespace {
// A JSON string or number as it stands in a line.
QByteArray json(const QJsonValue& v) {
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

QByteArray field(const char* name, const QJsonValue& v) {
    return '"' + QByteArray(name) + "\":" + json(v);
}
}  // namespace

QByteArray pageLine(const QString& file, int page, const Reading& reading) {
    QByteArrayList fields{field("file", file), field("page", page)};
    if (!reading.sheet) {
        fields << field("error", reading.error);
    } else {
        fields << field("sheet", sheetnumber::encode(reading.sheet->number));
        QByteArrayList cells;
        for (const MarkedCell& c : reading.sheet->cells)
            cells << '{' +
                         QByteArrayList{field("row", c.cell.row), field("col", c.cell.col),
                                        field("expected", c.cell.expected), field("read", c.read),
                                        field("mark", QString::fromLatin1(markName(c.mark)))}
                             .join(',') +
                         '}';
        fields << "\"cells\":[" + cells.join(',') + ']';
        if (reading.sheet->seconds) fields << field("seconds", *reading.sheet->seconds);
    }
    return '{' + fields.join(',') + '}';
}

namespace {
void writeLine(std::FILE* out, const QByteArray& line) {
    std::fputs(line.constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
}  // namespace

int markFiles(const QStringList& files, std::FILE* out) {
    const DigitReader digits;
    const SheetReader reader(digits);
    bool allRead = true;
    for (const QString& file : files) {
        QString why;
        const std::unique_ptr<PageSource> pages = openPages(file, &why);
        if (!pages) {
            writeLine(out, pageLine(file, 1, {std::nullopt, why}));
            allRead = false;
            continue;
        }
        for (int i = 0; i < pages->count(); ++i) {
            const QImage image = pages->page(i, &why);
            const Reading r = image.isNull() ? Reading{std::nullopt, why} : reader.read(image);
            writeLine(out, pageLine(file, i + 1, r));
            allRead = allRead && r.sheet.has_value();
        }
    }
    return allRead ? 0 : somePageUnread;
}

}  // namespace paper
