// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/markfiles.h"

#include "paper/pages.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace paper {

namespace {
// A JSON string or number as it stands in a line.
QByteArray json(const QJsonValue& v) {
    // QJsonDocument takes only an array or object at its top, so the value is wrapped in an array
    // and the two brackets cut off again: ["a\"b"] gives "a\"b", with quotes and escapes already
    // right.
    const QByteArray a = QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// The name goes in unescaped, so it must be a plain key without quotes or backslashes; only the
// value passes through the JSON writer.
QByteArray field(const char* name, const QJsonValue& v) {
    return '"' + QByteArray(name) + "\":" + json(v);
}
}  // namespace

// The object is joined by hand because QJsonObject would sort its keys; here they stand in the
// order they are appended. The page is written as given, so callers count from 1.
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
// Flushed line by line, so that whoever reads a pipe gets each page as soon as it is done.
void writeLine(std::FILE* out, const QByteArray& line) {
    std::fputs(line.constData(), out);
    std::fputc('\n', out);
    std::fflush(out);
}
}  // namespace

namespace {
// Pages are read side by side, each reader with its own copy of the file, so that a copier's
// stack takes the time of half as many pages on two cores; a few at most, as each holds a page.
constexpr int maxReaders = 4;

// Every page of one file, its lines written in the pages' order as they are ready; false when
// some page gave no sheet.
bool markFile(const QString& file, std::unique_ptr<PageSource> first, std::FILE* out,
              const std::optional<sheetnumber::Number>& sheet) {
    const int count = first->count();
    std::vector<std::unique_ptr<PageSource>> sources;
    sources.push_back(std::move(first));
    // No more readers than pages: 3 pages on 8 cores get 3 readers, 50 pages get 4.
    const int readers = std::min({count, maxReaders, std::max(1, QThread::idealThreadCount())});
    for (int k = 1; k < readers; ++k) {
        QString why;
        auto more = openPages(file, &why);
        // A further copy that won't open only means fewer readers; the file is still read whole by
        // those already there.
        if (!more) break;
        sources.push_back(std::move(more));
    }
    // Taken from the copies really opened, not from the number wanted, or the pages of a missing
    // reader would never be filled in and the wait below would not end.
    const int stride = int(sources.size());
    // One slot a page, sized before the threads start and never resized; empty means not read yet.
    std::vector<std::optional<std::pair<QByteArray, bool>>> lines(static_cast<std::size_t>(count));
    std::mutex lock;
    std::condition_variable ready;
    const auto read = [&](int k) {
        const DigitReader digits;
        const SheetReader reader(digits);
        // With a stride of 4, reader 1 takes pages 1, 5, 9 (from 0), so no two readers share a
        // page or a source.
        for (int i = k; i < count; i += stride) {
            QString why;
            const QImage image = sources[std::size_t(k)]->page(i, &why);
            const Reading r = image.isNull() ? Reading{std::nullopt, why}
                              : sheet        ? reader.read(image, *sheet)
                                             : reader.read(image);
            // Made before the lock is taken, so readers hold it only to store the line.
            std::pair<QByteArray, bool> line{pageLine(file, i + 1, r), r.sheet.has_value()};
            const std::lock_guard<std::mutex> hold(lock);
            lines[std::size_t(i)] = std::move(line);
            ready.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int k = 0; k < stride; ++k) threads.emplace_back(read, k);
    bool allRead = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::pair<QByteArray, bool> line;
        {
            std::unique_lock<std::mutex> hold(lock);
            // Waits for page i even if later ones are ready, which keeps the output in order.
            ready.wait(hold, [&] { return lines[i].has_value(); });
            line = std::move(*lines[i]);
            lines[i].reset();
        }
        writeLine(out, line.first);
        allRead = allRead && line.second;
    }
    // The readers use this function's locals by reference, so they must end before it returns.
    for (std::thread& t : threads) t.join();
    return allRead;
}
}  // namespace

int markFiles(const QStringList& files, std::FILE* out,
              const std::optional<sheetnumber::Number>& sheet) {
    bool allRead = true;
    for (const QString& file : files) {
        QString why;
        std::unique_ptr<PageSource> pages = openPages(file, &why);
        if (!pages) {
            writeLine(out, pageLine(file, 1, {std::nullopt, why}));
            allRead = false;
            continue;
        }
        // The call stands left of the &&, so a file is still read after an earlier one failed.
        allRead = markFile(file, std::move(pages), out, sheet) && allRead;
    }
    return allRead ? 0 : somePageUnread;
}

}  // namespace paper
