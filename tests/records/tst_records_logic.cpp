// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/analysis.h"
#include "records/codec.h"
#include "records/csvexport.h"
#include "records/history.h"
#include "storage/store.h"
#include "support/runs.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace records;

// Exercises the record code away from windows and server: stored forms, range checks, child names,
// target times, personal bests, the daily graph, the heat map and the CSV export. Most tests come
// in pairs, where a slot ending in _data fills a table and the slot of the same name runs once for
// each row, so a new case is usually a new row. Runs come from makeRun when a whole sheet is
// needed and from brief when only the fields a rule reads matter. The CSV tests write a real file
// and have Python's csv module read it back, so the writer is judged by a parser it shares no code
// with. Declaring Run and Fact as metatypes is what lets them stand in table columns.
Q_DECLARE_METATYPE(records::Run)
Q_DECLARE_METATYPE(records::Fact)

namespace {

// The start for runs whose date plays no part in the check. It is in local time, as no zone is
// given.
const QDateTime day1(QDate(2026, 4, 1), QTime(16, 0));

// A run reduced to what the rules look at.
Run brief(qint64 child, int unit, int problems, Ending ending, int seconds, qint64 seq = 0,
          const QDateTime& started = day1) {
    Run r;
    // With seq 0 the id stays empty, which marks a run not yet kept. personalBestRule depends on
    // this: it appends a run with an empty id to the list, while a run whose id ends the list
    // already is not added twice.
    if (seq != 0) r.id = QString::number(seq);
    r.child = child;
    r.unit = unit;
    r.problems = problems;
    r.ending = ending;
    r.seconds = seconds;
    r.seq = seq;
    r.started = started;
    return r;
}

// The rows of a CSV file as Python's csv module reads them; empty when it cannot.
QJsonArray csvRowsOf(const QString& file) {
    QProcess py;
    // The reader opens the file with newline='' so that line breaks inside quoted cells reach the
    // csv module unchanged, and with utf-8-sig so that the byte order mark is not taken as part of
    // the first header. Printing ASCII-only JSON keeps the result independent of the encoding
    // Python picks for its output.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"),
              QStringLiteral("import csv, json, sys\n"
                             "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                             "    json.dump(list(csv.reader(f)), sys.stdout, ensure_ascii=True)\n"),
              file});
    // A Python that is absent, hangs for 20 seconds or exits with an error gives an empty array.
    // Callers compare the row count first, so this shows as a failed test and not as a skipped
    // one.
    if (!py.waitForFinished(20000) || py.exitCode() != 0) return {};
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}

}  // namespace

// The class has no fields: a test takes its input from its row, the helpers above and what it
// builds itself, so no test depends on another having run. A new test has to be declared under the
// private slots, since Qt Test finds tests through them.
class RecordsLogic : public QObject {
    Q_OBJECT
private slots:
    void applyLeavesTheRecordAsMakesetDid_data();
    void applyLeavesTheRecordAsMakesetDid();
    void damagedStoredFormsAreRefused_data();
    void damagedStoredFormsAreRefused();
    void everyStoredFormRoundTrips_data();
    void everyStoredFormRoundTrips();
    void everyWrittenDateTimeReads_data();
    void everyWrittenDateTimeReads();
    void storedEnumNumbers_data();
    void storedEnumNumbers();
    void unreadableRunTextsAreRefused_data();
    void unreadableRunTextsAreRefused();
    void damagedJsonColumnsAreRefused_data();
    void damagedJsonColumnsAreRefused();
    void anOutboxRunOfAnEarlierVersionReads();
    void valuesOutOfRange_data();
    void valuesOutOfRange();
    void problemsAreWorkedOutOnlyInRange_data();
    void problemsAreWorkedOutOnlyInRange();
    void runIdsAreRandom();
    void names_data();
    void names();
    void targets_data();
    void targets();
    void personalBestRule_data();
    void personalBestRule();
    void graphOnePointPerDayInDateOrder();
    void heatMapAxes_data();
    void heatMapAxes();
    void csvReadsBackInPython();
    void csvReportsAFailedWrite();
    void csvGuardsEveryCellASpreadsheetCouldRun_data();
    void csvGuardsEveryCellASpreadsheetCouldRun();
};

void RecordsLogic::applyLeavesTheRecordAsMakesetDid_data() {
    QTest::addColumn<int>("unit");
    // One row for each unit, so a failure names the unit it came from.
    for (int unit = 1; unit <= 20; ++unit) QTest::addRow("unit %d", unit) << unit;
}

// Makes a set in one record, carries it through capture, encodeSheet and decodeSheet, applies it
// to a second record that already holds other sets, and compares the two field by field. What
// apply must write and what it must leave alone are both checked.
void RecordsLogic::applyLeavesTheRecordAsMakesetDid() {
    QFETCH(int, unit);
    Module1 made;
    made.unitno = static_cast<std::int16_t>(unit);
    SeededRandom rng(unit * 7);
    squares::Order madeOrder{};
    // Units up to squares::lastUnit are hundred-square grids and the later ones are lists of
    // problems. The two kinds fill different fields of the record, which is why the comparisons
    // below split at the same unit.
    if (unit <= squares::lastUnit)
        squares::makeset(made, rng, madeOrder);
    else
        problems::makeset(made, rng);
    const Sheet sheet = capture(made, unit);
    QVERIFY(valid(sheet));

    // Stored and read back, then applied over a record that holds other sets of both kinds.
    const std::optional<Sheet> back = decodeSheet(encodeSheet(sheet));
    QVERIFY(back);
    QVERIFY(*back == sheet);
    Module1 other;
    // The seeds used for the set under test run from 7 to 140, so 999 never matches one of them. A
    // field that apply forgot would keep the other set's values and fail the comparison.
    SeededRandom rng2(999);
    other.unitno = 6;
    squares::Order ignored{};
    squares::makeset(other, rng2, ignored);
    // The grid of unit 6 is made first and the problems of unit 20 after it, so the record holds a
    // grid and operations at once. Without both, the checks on untouched fields would compare
    // fields nobody had filled.
    other.unitno = 20;
    problems::makeset(other, rng2);
    // Has to be copied before apply runs, as it is the only witness of what the fields of the
    // other kind held.
    const Module1 before = other;
    apply(*back, other);

    QCOMPARE(other.numa, made.numa);
    QCOMPARE(other.numb, made.numb);
    if (unit <= squares::lastUnit) {
        QCOMPARE(other.colhead, made.colhead);
        QCOMPARE(other.rowhead, made.rowhead);
        QCOMPARE(other.cellx, made.cellx);
        QCOMPARE(other.celly, made.celly);
        // The order in which the squares are asked is not handed to capture separately. It must be
        // recoverable from the stored sheet alone and equal the one makeset reported.
        QCOMPARE(order(*back), madeOrder);
        // A grid sheet has no operation for each problem, so the operations left by the unit 20
        // set must survive it.
        QCOMPARE(other.opkind, before.opkind);
    } else {
        QCOMPARE(other.opkind, made.opkind);
        // The grid fields keep the last hundred-square set.
        QCOMPARE(other.colhead, before.colhead);
        QCOMPARE(other.rowhead, before.rowhead);
        QCOMPARE(other.cellx, before.cellx);
        QCOMPARE(other.celly, before.celly);
    }
}

// Starts from valid encoded sheets and spoils one thing in each row. The offsets follow the
// layout: byte 0 is the format, byte 1 the unit, and the cells of a grid start at 42, after ten
// column and ten row headers of 16 bits (2 + 20 + 20). A change to the layout means these offsets
// must move too.
void RecordsLogic::damagedStoredFormsAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    Module1 m;
    m.unitno = 1;
    SeededRandom rng(3);
    squares::Order o{};
    squares::makeset(m, rng, o);
    const QByteArray good = encodeSheet(capture(m, 1));
    QTest::newRow("empty") << QByteArray();
    // The replacement works on a copy because replace changes the array in place, and the rows
    // below need the good bytes whole.
    QTest::newRow("unknown format") << (QByteArray(good).replace(0, 1, "\x07"));
    QTest::newRow("cut short") << good.left(good.size() - 1);
    QTest::newRow("one byte more") << good + QByteArray(1, '\0');
    // Copies the cell at 42 over the one at 43. Each value is still in range, so only the rule
    // that every square appears exactly once can refuse it.
    QTest::newRow("a cell twice") << (QByteArray(good).replace(43, 1, QByteArray(1, good[42])));
    // 0x64 is 100, one past 99, the last square of a grid counted from 0.
    QTest::newRow("cell out of the grid") << (QByteArray(good).replace(42, 1, "\x64"));
    // The zero byte is given as an array with a length. Written as a text literal it would end at
    // once and count as empty, removing the unit byte instead of setting it to 0.
    QTest::newRow("unit 0") << (QByteArray(good).replace(1, 1, QByteArray(1, '\0')));
    Module1 p;
    p.unitno = 19;
    problems::makeset(p, rng);
    const QByteArray problemsSheet = encodeSheet(capture(p, 19));
    // Shows that the undamaged problems sheet decodes. Otherwise the next row could be refused for
    // some other reason and still pass.
    QVERIFY(decodeSheet(problemsSheet));
    // In a problems sheet byte 6 is the first operation, after the format, the unit and two 16-bit
    // numbers. Operations run from 1 to 4, so 5 is the first value past the end.
    QTest::newRow("operation 5") << (QByteArray(problemsSheet).replace(6, 1, "\x05"));
}

void RecordsLogic::damagedStoredFormsAreRefused() {
    QFETCH(QByteArray, bytes);
    QVERIFY(!decodeSheet(bytes));
    // The facts' form: a round trip, and a length that is no whole number of facts.
    const std::vector<Fact> facts = {{7, 8, 4}, {-1, 300, 2}, {0, 0, 1}};
    // The byte form keeps -1 and 300 as they are: decodeFacts checks the shape and not the ranges.
    // The JSON reader does refuse such numbers, and withinRanges refuses them on a whole run.
    QVERIFY(decodeFacts(encodeFacts(facts)) == facts);
    // No facts is a proper value, read back as an empty list, and must not be confused with a
    // refusal.
    QVERIFY(decodeFacts(encodeFacts({}))->empty());
    QVERIFY(!decodeFacts(encodeFacts(facts).chopped(1)));
    QVERIFY(!decodeFacts(QByteArray("\x02", 1)));
    // The problem times' form: none is no bytes, a whole 16-bit number each, at most 100.
    const std::vector<int> times = {0, 1, 255, 256, 36000, 65535};
    // The values sit on the edges of the coding: 255 and 256 need the low and the high byte in the
    // right order, and 65535 is the most 16 bits can hold.
    QVERIFY(decodeCellTimes(encodeCellTimes(times)) == times);
    QVERIFY(encodeCellTimes({}).isEmpty());
    QVERIFY(decodeCellTimes({})->empty());
    QVERIFY(!decodeCellTimes(encodeCellTimes(times).chopped(1)));
    QVERIFY(!decodeCellTimes(QByteArray("\x02\x01\x00", 3)));
    // After the format byte, 202 bytes are 101 times, one more than a sheet has problems. The 200
    // bytes on the next line are exactly 100 and are accepted.
    QVERIFY(!decodeCellTimes(QByteArray("\x01", 1) + QByteArray(202, '\0')));
    QVERIFY(decodeCellTimes(QByteArray("\x01", 1) + QByteArray(200, '\0'))->size() == 100);
}

void RecordsLogic::everyStoredFormRoundTrips_data() {
    QTest::addColumn<Run>("run");
    const QDate d(2026, 4, 6);
    // The 250 milliseconds are there to be lost: a form that wrote whole seconds only would fail
    // the comparison of times.
    Run squares = makeRun(3, 1, 100, Ending::Mistakes, 95, QDateTime(d, QTime(16, 30, 5, 250)));
    Run problems = makeRun(0, 19, 50, Ending::TimedOut, 3000,
                           QDateTime(d, QTime(7, 0), Qt::OffsetFromUTC, 9 * 3600), 4);
    problems.wrong = {{0, 99, 2}, {81, 9, 4}};  // the ends of the range
    problems.wrongCount = 2;
    // One millisecond before midnight at three and a half hours west of UTC is already
    // 03:29:59.999 of the next day in UTC. A form that kept only the moment would give back the
    // wrong date.
    Run repeat =
        makeRun(1, 12, 30, Ending::Passed, 40,
                QDateTime(d, QTime(23, 59, 59, 999), Qt::OffsetFromUTC, -(3 * 3600 + 1800)));
    repeat.source = Source::Repeat;
    repeat.repeatOf = QStringLiteral("earlier");
    Run paper = makeRun(1, 20, 100, Ending::Abandoned, 0, QDateTime(d, QTime(0, 0), Qt::UTC), 5);
    paper.source = Source::Paper;
    QTest::newRow("hundred squares, local time") << squares;
    QTest::newRow("hundred problems, another zone") << problems;
    QTest::newRow("a repeat, west of UTC") << repeat;
    QTest::newRow("paper, UTC") << paper;
    Run timed = makeRun(3, 1, 100, Ending::Passed, 95, QDateTime(d, QTime(8, 0)));
    // Times are in tenths of a second. Of the 100 problems 34 get 0 and 66 get 14, which adds up
    // to 924 tenths or 92.4 seconds and fits the run's 95. Times that did not fit would be dropped
    // by runFromJson and the round trip would fail.
    for (int i = 0; i < 100; ++i) timed.cellTimes.push_back(i % 3 == 0 ? 0 : 14);
    QTest::newRow("hundred squares, each problem timed") << timed;
}

// Each form as its store writes it and reads it back: the file's bytes, the server's JSON
// columns and date-time, the outbox's whole run.
void RecordsLogic::everyStoredFormRoundTrips() {
    QFETCH(Run, run);
    QVERIFY(decodeSheet(encodeSheet(run.sheet)) == run.sheet);
    QVERIFY(decodeFacts(encodeFacts(run.wrong)) == run.wrong);
    QVERIFY(sheetFromJson(sheetJson(run.sheet)) == run.sheet);
    QVERIFY(factsFromJson(factsJson(run.wrong)) == run.wrong);
    const std::optional<QDateTime> started = stampFrom(stampText(run.started));
    QVERIFY2(started, qPrintable(stampText(run.started)));
    // The same moment and the same wall clock: the day it was where it ran.
    QCOMPARE(*started, run.started);
    // Comparing two QDateTime values compares moments only, so the same moment in another zone
    // would pass. The date and the time of day are therefore compared on their own.
    QCOMPARE(started->date(), run.started.date());
    QCOMPARE(started->time(), run.started.time());

    // The whole run goes through the outbox form. Fields are compared one at a time so that a
    // failure names the field, which also means that a field added to Run is not covered until it
    // gets a line here.
    const std::optional<Run> back = runFromJson(runJson(run));
    QVERIFY(back);
    QCOMPARE(back->id, run.id);
    QCOMPARE(back->child, run.child);
    QCOMPARE(back->started, run.started);
    QCOMPARE(back->started.time(), run.started.time());
    QCOMPARE(back->unit, run.unit);
    QCOMPARE(back->problems, run.problems);
    QCOMPARE(back->large, run.large);
    QCOMPARE(back->seconds, run.seconds);
    QCOMPARE(back->wrongCount, run.wrongCount);
    QVERIFY(back->wrong == run.wrong);
    QCOMPARE(back->ending, run.ending);
    QCOMPARE(back->source, run.source);
    QCOMPARE(back->repeatOf, run.repeatOf);
    QVERIFY(back->sheet == run.sheet);
    QVERIFY(back->cellTimes == run.cellTimes);
    QVERIFY(decodeCellTimes(encodeCellTimes(run.cellTimes)) == run.cellTimes);
}

// Lists the ways a date-time may arrive as text, then the texts that must be refused. A text with
// neither an offset nor a Z is read as local time, and one with an offset keeps that offset.
void RecordsLogic::everyWrittenDateTimeReads_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");  // invalid: refused
    const QDate d(2026, 4, 6);
    const QTime t(16, 30, 5);
    const QTime ms(16, 30, 5, 250);
    const int tokyo = 9 * 3600;
    QTest::newRow("the one form") << "2026-04-06T16:30:05.250+09:00"
                                  << QDateTime(d, ms, Qt::OffsetFromUTC, tokyo);
    QTest::newRow("file, UTC") << "2026-04-06T07:30:05.250Z"
                               << QDateTime(d, QTime(7, 30, 5, 250), Qt::UTC);
    QTest::newRow("server, as written") << "2026-04-06T16:30:05" << QDateTime(d, t);
    QTest::newRow("server, read with ms") << "2026-04-06T16:30:05.250" << QDateTime(d, ms);
    QTest::newRow("PostgreSQL's text") << "2026-04-06 16:30:05" << QDateTime(d, t);
    // Digits past the milliseconds are cut off, not rounded: .250999 reads as 250 and not as 251.
    QTest::newRow("PostgreSQL's text, microseconds")
        << "2026-04-06 16:30:05.250999" << QDateTime(d, ms);
    QTest::newRow("outbox, local") << "2026-04-06T16:30:05" << QDateTime(d, t);
    QTest::newRow("outbox, another zone")
        << "2026-04-06T16:30:05+09:00" << QDateTime(d, t, Qt::OffsetFromUTC, tokyo);
    QTest::newRow("outbox, UTC") << "2026-04-06T07:30:05Z"
                                 << QDateTime(d, QTime(7, 30, 5), Qt::UTC);
    QTest::newRow("offset without colon")
        << "2026-04-06T16:30:05-0330" << QDateTime(d, t, Qt::OffsetFromUTC, -(3 * 3600 + 1800));
    QTest::newRow("empty") << "" << QDateTime();
    QTest::newRow("a date only") << "2026-04-06" << QDateTime();
    QTest::newRow("no seconds") << "2026-04-06T16:30" << QDateTime();
    QTest::newRow("no such day") << "2026-02-30T16:30:05" << QDateTime();
    // Hour 24 is refused and not carried over to 00:00 of the following day.
    QTest::newRow("hour 24") << "2026-04-06T24:00:00" << QDateTime();
    // The server's own form, read by a path of its own.
    QTest::newRow("server, no such day") << "2026-02-30T16:30:05.250" << QDateTime();
    QTest::newRow("server, hour 24") << "2026-04-06T24:00:00.000" << QDateTime();
    QTest::newRow("server, a letter") << "2026-04-06T16:3x:05.250" << QDateTime();
    QTest::newRow("server, a sign") << "2026-04-06T16:30:-5.250" << QDateTime();
    QTest::newRow("offset too far") << "2026-04-06T16:30:05+15:00" << QDateTime();
    QTest::newRow("words") << "yesterday" << QDateTime();
    QTest::newRow("PostgreSQL's infinity") << "infinity" << QDateTime();
    // The text must be used up to its last character; a valid start is not enough.
    QTest::newRow("something after") << "2026-04-06T16:30:05.250+09:00x" << QDateTime();
}

void RecordsLogic::everyWrittenDateTimeReads() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    const std::optional<QDateTime> got = stampFrom(text);
    // An invalid expected value stands for a refusal, and then there is nothing more to compare.
    QCOMPARE(got.has_value(), expected.isValid());
    if (!got) return;
    QCOMPARE(*got, expected);
    QCOMPARE(got->date(), expected.date());
    QCOMPARE(got->time(), expected.time());
    // For rows without an offset this is the offset of the machine running the test, so the check
    // holds in whatever zone that is.
    QCOMPARE(got->offsetFromUtc(), expected.offsetFromUtc());
}

// Endings are stored as 1 to 4 and sources as 1 to 3, so 4 is the row where the two part.
void RecordsLogic::storedEnumNumbers_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("ending");
    QTest::addColumn<bool>("source");
    QTest::newRow("-1") << -1 << false << false;
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("1") << 1 << true << true;
    QTest::newRow("3") << 3 << true << true;
    QTest::newRow("4") << 4 << true << false;
    QTest::newRow("5") << 5 << false << false;
    // 65537 is 65536 + 1. Narrowed to 8 or 16 bits before the check it would turn into a valid 1,
    // so the range has to be tested on the full number.
    QTest::newRow("a large number") << 65537 << false << false;
}

void RecordsLogic::storedEnumNumbers() {
    QFETCH(int, stored);
    QFETCH(bool, ending);
    QFETCH(bool, source);
    QCOMPARE(endingFrom(stored).has_value(), ending);
    QCOMPARE(sourceFrom(stored).has_value(), source);
    // The stored number must come back unchanged. Renumbering either enum would change the meaning
    // of runs already kept.
    if (ending) QCOMPARE(int(*endingFrom(stored)), stored);
    if (source) QCOMPARE(int(*sourceFrom(stored)), stored);
}

void RecordsLogic::unreadableRunTextsAreRefused_data() {
    QTest::addColumn<QByteArray>("text");
    const QByteArray good =
        runJson(makeRun(1, 1, 100, Ending::Passed, 95, QDateTime(QDate(2026, 4, 6), QTime(9, 0))));
    // Every row is this text with one thing changed, so the rows prove something only if the text
    // itself can be read.
    QVERIFY(runFromJson(good));
    // Parses the good text afresh for each row and sets one key, or removes it when given
    // Undefined. Only that key can then be the reason for the refusal.
    const auto with = [&good](const char* key, const QJsonValue& v) {
        QJsonObject o = QJsonDocument::fromJson(good).object();
        if (v.isUndefined())
            o.remove(QLatin1String(key));
        else
            o[QLatin1String(key)] = v;
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    for (int v : {0, 5, -1}) {
        QTest::addRow("ending %d", v) << with("ending", v);
        QTest::addRow("source %d", v) << with("source", v);
    }
    // A number written as text is not converted, even though "1" would name a valid ending.
    QTest::newRow("ending as text") << with("ending", QStringLiteral("1"));
    QTest::newRow("no ending") << with("ending", QJsonValue::Undefined);
    QTest::newRow("no start") << with("started", QJsonValue::Undefined);
    QTest::newRow("a start that is no date") << with("started", QStringLiteral("yesterday"));
    QTest::newRow("no such day") << with("started", QStringLiteral("2026-02-30T09:00:00"));
    QTest::newRow("another version") << with("v", 2);
    QTest::newRow("no id") << with("id", QString());
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QTest::newRow("not JSON") << QByteArray("run");
    QTest::newRow("an array") << QByteArray("[1]");
    QTest::newRow("empty") << QByteArray();
}

void RecordsLogic::unreadableRunTextsAreRefused() {
    QFETCH(QByteArray, text);
    QVERIFY(!runFromJson(text));
}

// Every text is later given to both readers, and the two flags say which of them may accept it. No
// row is accepted by both, so a list of facts is never mistaken for a sheet or the other way
// round.
void RecordsLogic::damagedJsonColumnsAreRefused_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("facts");  // read as a list of facts
    QTest::addColumn<bool>("sheet");  // read as a sheet
    const Sheet good = capture(Module1{}, 19);
    QTest::newRow("no facts") << QByteArray("[]") << true << false;
    QTest::newRow("facts") << QByteArray("[[7,8,4],[0,99,2]]") << true << false;
    // Numbers this program never asks: read, they would be multiplied and overflow.
    QTest::newRow("the largest int") << QByteArray("[[2147483647,2,4]]") << false << false;
    QTest::newRow("a number past the range") << QByteArray("[[7,100,1]]") << false << false;
    QTest::newRow("a negative number") << QByteArray("[[-1,8,1]]") << false << false;
    QTest::newRow("operation 0") << QByteArray("[[7,8,0]]") << false << false;
    QTest::newRow("operation 5") << QByteArray("[[7,8,5]]") << false << false;
    // 1e400 is above the largest double, about 1.8e308, so the JSON parser itself has no finite
    // number to hand on.
    QTest::newRow("a number too large for a double")
        << QByteArray("[[1e400,8,1]]") << false << false;
    QTest::newRow("a scalar") << QByteArray("5") << false << false;
    QTest::newRow("a fact that is an object") << QByteArray(R"([{"a":1}])") << false << false;
    // One fact and a hundred more make 101. Each is valid by itself, so only the limit of 100 on
    // the length can refuse the list.
    QByteArray hundredOne = "[[1,1,1]";
    for (int i = 0; i < 100; ++i) hundredOne += ",[1,1,1]";
    QTest::newRow("101 facts") << hundredOne + "]" << false << false;
    QTest::newRow("a fact of two") << QByteArray("[[7,8]]") << false << false;
    QTest::newRow("a fact as text") << QByteArray(R"([[7,8,"4"]])") << false << false;
    QTest::newRow("a fraction") << QByteArray("[[7.5,8,4]]") << false << false;
    QTest::newRow("an object") << QByteArray("{}") << false << false;
    QTest::newRow("not JSON") << QByteArray("[[7,8,4]") << false << false;
    QTest::newRow("a sheet of unit 0") << sheetJson(Sheet{}) << false << false;
    // A hundred-problems sheet of an empty record: every operation 0, so not a sheet.
    QTest::newRow("a sheet that is not valid") << sheetJson(good) << false << false;
    // A whole sheet changed in one place: every key, length and number checked.
    Sheet squares;
    squares.unit = 3;
    // Gives a valid grid: the column headers run from 20 to 83, the row headers from 0 to 9, and
    // the cells hold each of 0 to 99 once in order. The damaged rows below rely on these values.
    for (int i = 0; i < 10; ++i) {
        squares.colhead[i] = std::int16_t(20 + 7 * i);
        squares.rowhead[i] = std::int16_t(i);
    }
    for (int k = 0; k < 100; ++k) squares.cells[k] = std::int8_t(k);
    const QJsonObject whole = QJsonDocument::fromJson(sheetJson(squares)).object();
    const auto changed = [&](const char* key, const QJsonValue& v) {
        QJsonObject o = whole;
        if (v.isUndefined())
            o.remove(QLatin1String(key));
        else
            o[QLatin1String(key)] = v;
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    };
    // The three copies are made before any of them changes, so tooHigh and eleven start from ten
    // headers although nine loses one. The column headers serve for the "row" key too, since any
    // ten numbers in range would do there and only the 100 is wrong.
    QJsonArray nine = whole["col"].toArray(), tooHigh = nine, eleven = nine;
    nine.removeLast();
    tooHigh[3] = 100;
    eleven.append(1);
    QJsonArray twice = whole["cells"].toArray(), fraction = twice;
    // The cells start 0, 1, 2, so setting the second to 0 repeats the first and loses 1. In the
    // other copy 5.5 takes the place of 5, which a reader that cut off fractions would let
    // through.
    twice[1] = 0;
    fraction[5] = 5.5;
    QTest::newRow("a sheet with a key more")
        << changed("extra", QJsonArray{1, 2}) << false << false;
    QTest::newRow("a sheet without its rows")
        << changed("row", QJsonValue::Undefined) << false << false;
    QTest::newRow("nine headers") << changed("col", nine) << false << false;
    QTest::newRow("eleven headers") << changed("col", eleven) << false << false;
    QTest::newRow("a header of 100") << changed("row", tooHigh) << false << false;
    QTest::newRow("a cell twice") << changed("cells", twice) << false << false;
    QTest::newRow("a cell of 5.5") << changed("cells", fraction) << false << false;
    QTest::newRow("unit 21") << changed("unit", 21) << false << false;
    QTest::newRow("unit as text") << changed("unit", QStringLiteral("3")) << false << false;
    QTest::newRow("a whole sheet") << sheetJson(squares) << false << true;
    Sheet problems;
    problems.unit = 20;
    // Keeps every problem in range for any k: the first number from 10 to 99, the second from 1 to
    // 9 and the operation from 1 to 4.
    for (int k = 0; k < 100; ++k) problems.problems[k] = {k % 90 + 10, k % 9 + 1, k % 4 + 1};
    QJsonObject p = QJsonDocument::fromJson(sheetJson(problems)).object();
    QJsonArray list = p["problems"].toArray();
    list.removeLast();
    p["problems"] = list;
    QTest::newRow("99 problems") << QJsonDocument(p).toJson(QJsonDocument::Compact) << false
                                 << false;
    // The list was cut to 99 for the row above, so this brings it back to 100. The length is right
    // again and only the oversized number can be at fault.
    list.append(QJsonArray{2147483647, 2, 4});
    p["problems"] = list;
    QTest::newRow("a problem out of range")
        << QJsonDocument(p).toJson(QJsonDocument::Compact) << false << false;
    QTest::newRow("a whole sheet of problems") << sheetJson(problems) << false << true;
}

void RecordsLogic::damagedJsonColumnsAreRefused() {
    QFETCH(QByteArray, json);
    QFETCH(bool, facts);
    QFETCH(bool, sheet);
    // Both readers see each text, including those meant for the other one.
    QCOMPARE(factsFromJson(json).has_value(), facts);
    QCOMPARE(sheetFromJson(json).has_value(), sheet);
}

// The text an earlier version left waiting in a machine's outbox: a start without
// milliseconds or offset. A damaged list of wrong problems is left out, not the run.
void RecordsLogic::anOutboxRunOfAnEarlierVersionReads() {
    QStringList cells, heads;
    // The cells count down from 99 to 0, so a reader that ignored them and filled in the natural
    // order would be caught by the check on the first cell.
    for (int k = 0; k < 100; ++k) cells << QString::number(99 - k);
    for (int i = 0; i < 10; ++i) heads << QString::number(i);
    const QString sheet = QStringLiteral(R"({"cells":[%1],"col":[%2],"row":[%2],"unit":1})")
                              .arg(cells.join(QLatin1Char(',')), heads.join(QLatin1Char(',')));
    const QString text =
        QStringLiteral(
            R"({"child":"7","ending":2,"id":"a1","large":true,"problems":100,"repeatOf":"",)"
            R"("seconds":95,"sheet":%1,"source":1,"started":"2026-04-06T16:30:05","unit":1,"v":1,)"
            R"("wrong":[[3,4,1],[9,8,1]],"wrongCount":2})")
            .arg(sheet);
    const std::optional<Run> r = runFromJson(text.toUtf8());
    QVERIFY(r);
    QCOMPARE(r->id, QStringLiteral("a1"));
    // The child is text in the JSON and a number in the run.
    QCOMPARE(r->child, 7);
    QCOMPARE(r->started, QDateTime(QDate(2026, 4, 6), QTime(16, 30, 5)));
    QCOMPARE(r->ending, Ending::Mistakes);
    QCOMPARE(r->source, Source::Screen);
    QVERIFY(r->large);
    // The extra parentheses keep the commas inside the braces from being taken as separate macro
    // arguments.
    QVERIFY((r->wrong == std::vector<Fact>{{3, 4, 1}, {9, 8, 1}}));
    QVERIFY(valid(r->sheet));
    QCOMPARE(int(r->sheet.cells[0]), 99);
    // The same text read back from what this version writes.
    QVERIFY(runFromJson(runJson(*r))->sheet == r->sheet);

    QString damaged = text;
    // The first fact loses its operation, which makes the whole list unreadable. The run is still
    // accepted, with an empty list and its count of 2, because a count without a list is a state
    // the program allows.
    damaged.replace(QStringLiteral("[[3,4,1],[9,8,1]]"), QStringLiteral("[[3,4]]"));
    const std::optional<Run> d = runFromJson(damaged.toUtf8());
    QVERIFY(d);
    QVERIFY(d->wrong.empty());
    QCOMPARE(d->wrongCount, 2);
    // Kept before drills timed their problems: none. Times that do not fit the run, or are no
    // times at all, leave the run without them.
    QVERIFY(r->cellTimes.empty());
    // Puts the times into the old text just after the version key, so every case differs from a
    // readable run by its times alone.
    const auto withTimes = [&](const QByteArray& bytes) {
        QString t = text;
        t.replace(QStringLiteral(R"("v":1,)"),
                  QStringLiteral(R"("v":1,"cellTimes":"%1",)").arg(QString::fromLatin1(bytes)));
        return runFromJson(t.toUtf8());
    };
    const std::vector<int> each(100, 9);
    // A hundred times of 9 tenths add up to 90 seconds and fit the run's 95.
    QVERIFY(withTimes(encodeCellTimes(each).toBase64())->cellTimes == each);
    // One time short for a run that asked 100 problems. The times are dropped and the run is kept.
    QVERIFY(withTimes(encodeCellTimes(std::vector<int>(99, 9)).toBase64())->cellTimes.empty());
    // A hundred times of 99 tenths make 990 seconds, far more than the 95 the run lasted.
    QVERIFY(withTimes(encodeCellTimes(std::vector<int>(100, 99)).toBase64())->cellTimes.empty());
    QVERIFY(withTimes("not base64!")->cellTimes.empty());
}

// A run read back with one value this program never writes is not computed with.
void RecordsLogic::valuesOutOfRange_data() {
    QTest::addColumn<Run>("run");
    QTest::addColumn<bool>("readable");
    // The one readable run that the rows change. It has 50 problems and more than one wrong
    // problem listed, which the row with a wrong count of 1 depends on.
    const Run good = makeRun(1, 19, 50, Ending::Mistakes, 95, day1);
    const auto with = [&](auto change) {
        Run r = good;
        change(r);
        return r;
    };
    QTest::newRow("as kept") << good << true;
    QTest::newRow("no sheet") << with([](Run& r) { r.sheet = {}; }) << true;
    QTest::newRow("paper: a count, no list") << with([](Run& r) { r.wrong.clear(); }) << true;
    // The longest time is included in the range; the row with one second more is the first
    // refused.
    QTest::newRow("the longest time") << with([](Run& r) { r.seconds = maxRunSeconds; }) << true;
    QTest::newRow("unit 0") << with([](Run& r) { r.unit = 0; }) << false;
    QTest::newRow("unit 99") << with([](Run& r) { r.unit = 99; }) << false;
    QTest::newRow("40 problems") << with([](Run& r) { r.problems = 40; }) << false;
    QTest::newRow("10 problems") << with([](Run& r) {
        r.problems = 10;
        r.wrongCount = 1;
        r.wrong.resize(1);
    }) << true;
    QTest::newRow("a time below 0") << with([](Run& r) { r.seconds = -1; }) << false;
    QTest::newRow("a time past the longest")
        << with([](Run& r) { r.seconds = maxRunSeconds + 1; }) << false;
    // 51 wrong out of 50 asked: the limit is the run's own count, not the hundred of the sheet.
    QTest::newRow("more wrong than asked") << with([](Run& r) { r.wrongCount = 51; }) << false;
    QTest::newRow("a wrong count below 0") << with([](Run& r) { r.wrongCount = -1; }) << false;
    QTest::newRow("more wrong problems than counted")
        << with([](Run& r) { r.wrongCount = 1; }) << false;
    QTest::newRow("a wrong problem out of range") << with([](Run& r) {
        r.wrong[0] = {2147483647, 2, 4};
    }) << false;
    QTest::newRow("a sheet that is not valid")
        << with([](Run& r) { r.sheet.problems[7].op = 9; }) << false;
    // Problem times: one for each problem asked, within the run's seconds and the slack.
    const auto timed = [&](std::vector<int> times, auto change) {
        Run r = good;
        r.cellTimes = std::move(times);
        change(r);
        return r;
    };
    const auto same = [](Run&) {};
    const std::vector<int> fifty(50, 10);
    // Fifty times of 10 tenths are 50 seconds in a run of 95, so rows built on this list leave the
    // sum well inside the limit.
    QTest::newRow("a time for each problem") << timed(fifty, same) << true;
    QTest::newRow("a problem not timed") << timed(std::vector<int>(49, 10), same) << false;
    QTest::newRow("a problem timed twice") << timed(std::vector<int>(51, 10), same) << false;
    // A run given up may hold fewer times than problems asked, since the remaining ones were never
    // answered. It may still not hold more, as the next row shows.
    QTest::newRow("given up part-way, the answered timed")
        << timed(std::vector<int>(20, 10), [](Run& r) { r.ending = Ending::Abandoned; }) << true;
    QTest::newRow("given up, more times than asked")
        << timed(std::vector<int>(51, 1), [](Run& r) { r.ending = Ending::Abandoned; }) << false;
    QTest::newRow("the sum at the clock and the slack")
        << timed(std::vector<int>(50, 10),
                 [](Run& r) {
                     r.seconds = 48;
                     // Makes the sum land exactly on the limit. The other 49 times add up to 490
                     // tenths, so the first takes what is left of 10 × (48 + the slack). The limit
                     // itself is allowed, and the following row adds a single tenth to be refused.
                     r.cellTimes[0] = 10 * (48 + cellTimesSlackSeconds) - 49 * 10;
                 })
        << true;
    QTest::newRow("the sum a tenth past the slack") << timed(std::vector<int>(50, 10), [](Run& r) {
        r.seconds = 48;
        r.cellTimes[0] = 10 * (48 + cellTimesSlackSeconds) - 49 * 10 + 1;
    }) << false;
    QTest::newRow("one time past the run's") << timed(fifty, [](Run& r) {
        r.cellTimes[3] = 10 * (r.seconds + cellTimesSlackSeconds) + 1;
    }) << false;
    QTest::newRow("a time below 0") << timed(fifty, [](Run& r) { r.cellTimes[9] = -1; }) << false;
    QTest::newRow("times on a paper run")
        << timed(fifty, [](Run& r) { r.source = Source::Paper; }) << false;
    // Without a sheet there is no way to tell which problems were asked, so times cannot be
    // matched to them. The same run with no sheet and no times is readable.
    QTest::newRow("times without the sheet asked")
        << timed(fifty, [](Run& r) { r.sheet = {}; }) << false;
    // A unit that leaves problems out asks fewer than its count.
    Run sums = makeRun(1, 4, 100, Ending::Passed, 95, day1);
    // Asks the sheet itself how many problems remain, since unit 4 keeps fewer than 100. Both
    // sides are tied to the rule's kept count, so the next two rows follow a change to that rule.
    const std::size_t asked = askedProblems(sums.sheet, 100).size();
    QCOMPARE(asked, std::size_t(squares::rule(4).kept));
    sums.cellTimes.assign(asked, 10);
    QTest::newRow("sums up to 10, each asked timed") << sums << true;
    // A hundred times of 5 tenths total 50 seconds, within the run's 95, so it is the number of
    // times that is refused and not their sum.
    sums.cellTimes.assign(100, 5);
    QTest::newRow("sums up to 10, the left out timed too") << sums << false;
}

void RecordsLogic::valuesOutOfRange() {
    QFETCH(Run, run);
    QFETCH(bool, readable);
    // withinRanges looks at the run as a whole: its own fields, the list of wrong problems, the
    // sheet and the times, and how they fit each other.
    QCOMPARE(withinRanges(run), readable);
}

// A problem is shown as the child saw it, and one from outside the ranges never multiplied
// (a × b of the largest int overflows, "-2 ÷ 2147483647").
void RecordsLogic::problemsAreWorkedOutOnlyInRange_data() {
    QTest::addColumn<Fact>("fact");
    QTest::addColumn<QString>("text");
    QTest::newRow("a sum") << Fact{7, 8, 1} << QStringLiteral("7 ＋ 8");
    // A division is kept as divisor and answer, and the dividend is worked out as their product: 7
    // and 8 are shown as 56 ÷ 7. That product is why a number out of range must be caught before
    // anything is multiplied.
    QTest::newRow("a division") << Fact{7, 8, 4} << QStringLiteral("56 ÷ 7");
    // 99 is the largest number accepted, so 99 × 99 = 9801 is the largest dividend that can be
    // shown.
    QTest::newRow("the largest division") << Fact{99, 99, 4} << QStringLiteral("9801 ÷ 99");
    QTest::newRow("the largest int") << Fact{2147483647, 2, 4} << QStringLiteral("？");
    QTest::newRow("a negative divisor") << Fact{-2, 2147483647, 4} << QStringLiteral("？");
    QTest::newRow("an unknown operation") << Fact{7, 8, 0} << QStringLiteral("？");
}

void RecordsLogic::problemsAreWorkedOutOnlyInRange() {
    QFETCH(Fact, fact);
    QFETCH(QString, text);
    QCOMPARE(history::factText(fact), text);
}

// 128 bits from the system's source: 32 hex digits, never the same twice.
void RecordsLogic::runIdsAreRandom() {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{32}$"));
    QSet<QString> seen;
    for (int i = 0; i < 1000; ++i) {
        const QString id = newRunId();
        QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
        seen.insert(id);
    }
    // Two equal values among 1000 random ones of 128 bits have a chance of roughly 1 in 10 to the
    // 33rd, so a failure here points to the generator and not to bad luck.
    QCOMPARE(seen.size(), 1000);
}

void RecordsLogic::names_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("ignore");
    QTest::addColumn<QString>("refusedFor");  // a piece of the message, empty when accepted
    // Fragments of the messages shown to the child. Rewording a message in nameProblem means
    // changing its fragment here as well.
    const QString empty = QStringLiteral("いれて");
    const QString control = QStringLiteral("つかえない もじ");
    const QString blank = QStringLiteral("スペースだけ");
    const QString tooLong = QStringLiteral("20もじ");
    const QString taken = QStringLiteral("もう あります");
    QTest::newRow("plain") << QStringLiteral("はなこ") << qint64(-1) << QString();
    QTest::newRow("inner blank") << QStringLiteral("やまだ　はなこ") << qint64(-1) << QString();
    QTest::newRow("empty") << QString() << qint64(-1) << empty;
    QTest::newRow("blanks") << QStringLiteral("   ") << qint64(-1) << blank;
    QTest::newRow("ideographic blanks") << QStringLiteral("\u3000\u3000") << qint64(-1) << blank;
    QTest::newRow("mixed blanks") << QStringLiteral(" \u3000 ") << qint64(-1) << blank;
    // Characters without width count as blank, or a name could look empty in the list of children.
    QTest::newRow("zero-width spaces") << QStringLiteral("\u200B \u200B") << qint64(-1) << blank;
    QTest::newRow("newline") << QStringLiteral("はな\nこ") << qint64(-1) << control;
    // A tab on its own is reported as a control character and not as a blank, which fixes the
    // order of the two checks.
    QTest::newRow("tab") << QStringLiteral("\t") << qint64(-1) << control;
    QTest::newRow("escape") << QStringLiteral("a\x1b[31m") << qint64(-1) << control;
    QTest::newRow("line separator") << QStringLiteral("a\u2028b") << qint64(-1) << control;
    // Marks that turn the text around them: "はなこ" shown as if another name.
    for (const char16_t mark : {u'\u061C', u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C',
                                u'\u202D', u'\u202E', u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
        QTest::addRow("bidirectional mark U+%04X", unsigned(mark))
            << QStringLiteral("はな") + QChar(mark) + QStringLiteral("こ") << qint64(-1) << control;
    QTest::newRow("a C1 control") << QStringLiteral("はな\u0085こ") << qint64(-1) << control;
    QTest::newRow("20 characters") << QString(20, QChar(u'あ')) << qint64(-1) << QString();
    QTest::newRow("21 characters") << QString(21, QChar(u'あ')) << qint64(-1) << tooLong;
    // Counted in code points of the composed form, as the server counts: a voiced mark written
    // apart joins its kana, an emoji outside the first plane is one.
    QString voiced;
    // Each kana followed by the combining voiced mark composes to one character, so 40 written
    // code units count as 20 and stay within the limit.
    for (int i = 0; i < 20; ++i) voiced += QStringLiteral("か\u3099");
    QTest::newRow("20 decomposed") << voiced << qint64(-1) << QString();
    QString emoji;
    // This emoji takes two UTF-16 units, so twenty of them have a QString length of 40. Measuring
    // by that length would wrongly refuse the name.
    for (int i = 0; i < 20; ++i) emoji += QStringLiteral("\U0001F338");
    QTest::newRow("20 emoji") << emoji << qint64(-1) << QString();
    QTest::newRow("21 emoji") << emoji + QStringLiteral("\U0001F338") << qint64(-1) << tooLong;
    QTest::newRow("taken") << QStringLiteral("たろう") << qint64(-1) << taken;
    QTest::newRow("taken with a blank") << QStringLiteral("たろう\u3000") << qint64(-1) << taken;
    // The zero-width space is ignored when names are compared, or two children could carry names
    // that look the same.
    QTest::newRow("taken with a zero-width space")
        << QStringLiteral("たろ\u200Bう") << qint64(-1) << taken;
    // The existing name is Ken. Width and case are both levelled out before the comparison, so the
    // full-width capitals and the plain "ken" clash with it.
    QTest::newRow("taken in full width") << QStringLiteral("ＫＥＮ") << qint64(-1) << taken;
    QTest::newRow("taken in other case") << QStringLiteral("ken") << qint64(-1) << taken;
    QTest::newRow("the guest") << QStringLiteral("ゲスト") << qint64(-1) << taken;
    // The id to ignore is the child being renamed, who may keep the present name; -1 matches no
    // child and is used for a new name.
    QTest::newRow("own name when renaming") << QStringLiteral("たろう") << qint64(1) << QString();
    QTest::newRow("another's when renaming") << QStringLiteral("Ken") << qint64(1) << taken;
}

void RecordsLogic::names() {
    QFETCH(QString, name);
    QFETCH(qint64, ignore);
    QFETCH(QString, refusedFor);
    const QList<Child> existing = {{0, QStringLiteral("ゲスト"), 1},
                                   {1, QStringLiteral("たろう"), 2},
                                   {2, QStringLiteral("Ken"), 4}};
    const QString problem = nameProblem(name, existing, ignore);
    if (refusedFor.isEmpty()) {
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    } else {
        // Only a part of the message is looked for, which tells the reason for the refusal while
        // the rest of the wording stays free.
        QVERIFY2(problem.contains(refusedFor), qPrintable(problem));
    }
}

void RecordsLogic::targets_data() {
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("problems");
    QTest::addColumn<int>("seconds");
    // Targets scale with the number of problems: grade 5 has 80 seconds for a hundred, so 30
    // problems give 80 × 30 / 100 = 24. Grades outside 1 to 6 take the nearest one, so 0 gets the
    // 120 of grade 1 and 7 the 80 of grade 6.
    const int rows[][3] = {{1, 100, 120}, {2, 100, 120}, {3, 100, 90}, {4, 100, 90},
                           {5, 100, 80},  {6, 100, 80},  {1, 50, 60},  {3, 30, 27},
                           {5, 30, 24},   {0, 100, 120}, {7, 100, 80}};
    for (const auto& r : rows)
        QTest::addRow("grade %d, %d problems", r[0], r[1]) << r[0] << r[1] << r[2];
}

void RecordsLogic::targets() {
    QFETCH(int, grade);
    QFETCH(int, problems);
    QFETCH(int, seconds);
    QCOMPARE(targetSeconds(grade, problems), seconds);
}

void RecordsLogic::personalBestRule_data() {
    QTest::addColumn<QList<Run>>("earlier");
    QTest::addColumn<Run>("run");
    // Holds the time that was beaten, which is what personalBest returns, and not the new time.
    QTest::addColumn<int>("beaten");  // -1: not a personal best
    const auto P = Ending::Passed;
    const auto M = Ending::Mistakes;
    const auto T = Ending::TimedOut;
    const auto A = Ending::Abandoned;
    // A first passed run is no personal best, as there is nothing for it to beat.
    QTest::newRow("first passed run") << QList<Run>{} << brief(1, 1, 100, P, 90) << -1;
    QTest::newRow("faster") << QList<Run>{brief(1, 1, 100, P, 100)} << brief(1, 1, 100, P, 90)
                            << 100;
    // An equal time does not count; the run has to be faster.
    QTest::newRow("tie") << QList<Run>{brief(1, 1, 100, P, 100)} << brief(1, 1, 100, P, 100) << -1;
    QTest::newRow("slower") << QList<Run>{brief(1, 1, 100, P, 100)} << brief(1, 1, 100, P, 101)
                            << -1;
    QTest::newRow("faster with wrong answers")
        << QList<Run>{brief(1, 1, 100, P, 100)} << brief(1, 1, 100, M, 50) << -1;
    QTest::newRow("a faster run with wrong answers does not count")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(1, 1, 100, M, 50)} << brief(1, 1, 100, P, 80)
        << 100;
    // Runs that were not passed set no time to beat, so this run is treated as a first one.
    QTest::newRow("only unfinished or wrong runs before")
        << QList<Run>{brief(1, 1, 100, M, 200), brief(1, 1, 100, T, 3000), brief(1, 1, 100, A, 20)}
        << brief(1, 1, 100, P, 150) << -1;
    QTest::newRow("beats the fastest, not the latest")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(1, 1, 100, P, 80), brief(1, 1, 100, P, 120)}
        << brief(1, 1, 100, P, 90) << -1;
    QTest::newRow("below the fastest")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(1, 1, 100, P, 80), brief(1, 1, 100, P, 120)}
        << brief(1, 1, 100, P, 79) << 80;
    QTest::newRow("other units do not count")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(1, 2, 100, P, 50)} << brief(1, 1, 100, P, 90)
        << 100;
    QTest::newRow("other counts do not count")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(1, 1, 30, P, 30)} << brief(1, 1, 100, P, 90)
        << 100;
    QTest::newRow("other children do not count")
        << QList<Run>{brief(1, 1, 100, P, 100), brief(2, 1, 100, P, 40)} << brief(1, 1, 100, P, 90)
        << 100;
    QTest::newRow("only another unit's run before")
        << QList<Run>{brief(1, 2, 100, P, 100)} << brief(1, 1, 100, P, 90) << -1;
    // The list already holds the run itself, recognised by its id. It must be left out of the
    // comparison, or 90 would be measured against 90 and the best would be lost as a tie.
    QTest::newRow("the list read back after keeping the run")
        << QList<Run>{brief(1, 1, 100, P, 100, 1), brief(1, 1, 100, P, 90, 2)}
        << brief(1, 1, 100, P, 90, 2) << 100;
    QTest::newRow("a timed-out run is never a best")
        << QList<Run>{brief(1, 1, 100, P, 3100)} << brief(1, 1, 100, T, 3000) << -1;
}

void RecordsLogic::personalBestRule() {
    QFETCH(QList<Run>, earlier);
    QFETCH(Run, run);
    QFETCH(int, beaten);
    const std::optional<int> got = personalBest(run, earlier);
    // Nothing beaten becomes -1, which cannot clash with a real time.
    QCOMPARE(got.value_or(-1), beaten);
    // The whole list worked out in one pass agrees on the last run.
    QList<Run> all = earlier;
    // A run read back already ends the list and is not added again. In the rows with an empty list
    // the run has an empty id, so the first test settles it and last() is not called on a list
    // without elements.
    if (run.id.isEmpty() || all.last().id != run.id) all.append(run);
    QCOMPARE(personalBests(all).last(), beaten >= 0);
}

void RecordsLogic::graphOnePointPerDayInDateOrder() {
    const auto P = Ending::Passed;
    const auto M = Ending::Mistakes;
    const auto at = [](int day, int hour) {
        return QDateTime(QDate(2026, 5, day), QTime(hour, 0));
    };
    // Kept in this order; the clock was set back before the fourth run.
    const QList<Run> track = {
        brief(1, 1, 100, P, 150, 1, at(10, 16)),                // 10th: first pass
        brief(1, 1, 100, M, 120, 2, at(10, 17)),                // 10th: faster, but wrong
        brief(1, 1, 100, P, 140, 3, at(11, 16)),                // 11th: a best
        brief(1, 1, 100, P, 145, 4, at(9, 16)),                 // back to the 9th
        brief(1, 1, 100, Ending::Abandoned, 30, 5, at(12, 8)),  // 12th: no finished run
        brief(1, 1, 100, M, 130, 6, at(13, 16)),                // 13th: only wrong runs
        brief(1, 1, 100, M, 125, 7, at(13, 17)),
        brief(1, 1, 100, P, 139, 8, at(14, 9)),  // 14th: two bests, the faster plotted
        brief(1, 1, 100, P, 135, 9, at(14, 10)),
    };
    // Bests follow the order in which runs were kept, while the points are sorted by date. The 145
    // on the 9th was kept after the 140 on the 11th, so it is no best although its point comes
    // earlier. On the 14th, 139 beats 140 and 135 beats 139, and the faster one is plotted.
    const QList<DayPoint> s = graphSeries(track);
    struct Want {
        int day, seconds, seq;
        bool passed, best;
        int wrongRuns;
    };
    // A passed run is plotted ahead of a faster one with mistakes: the 10th shows 150 and not 120,
    // and counts the other as a wrong run. The 13th has only wrong runs and shows the faster, 125.
    // The 12th has no point, as its one run was given up.
    const Want want[] = {{9, 145, 4, true, false, 0},
                         {10, 150, 1, true, false, 1},
                         {11, 140, 3, true, true, 0},
                         {13, 125, 7, false, false, 2},
                         {14, 135, 9, true, true, 0}};
    QCOMPARE(s.size(), qsizetype(std::size(want)));
    for (qsizetype i = 0; i < s.size(); ++i) {
        const Want& w = want[i];
        QCOMPARE(s[i].day, QDate(2026, 5, w.day));
        QCOMPARE(s[i].seconds, w.seconds);
        QCOMPARE(s[i].seq, qint64(w.seq));
        QCOMPARE(s[i].passed, w.passed);
        QCOMPARE(s[i].best, w.best);
        QCOMPARE(s[i].wrongRuns, w.wrongRuns);
    }
}

// Some units label an axis with the full number and others only with its ones digit. In unit 2 the
// columns start at 10, so 13 falls in column 3; in unit 3 the column goes by ones, so 47 falls in
// column 7; in unit 12 both axes start at 1, so 10 and 1 fall in column 9, row 0.
void RecordsLogic::heatMapAxes_data() {
    QTest::addColumn<int>("unit");
    QTest::addColumn<bool>("colOnes");
    QTest::addColumn<bool>("rowOnes");
    QTest::addColumn<int>("firstCol");  // header value of column 0
    QTest::addColumn<int>("firstRow");
    QTest::addColumn<int>("a");  // a fact that went wrong three times
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("col");  // where it is counted
    QTest::addColumn<int>("row");
    QTest::newRow("unit 1") << 1 << false << false << 0 << 0 << 7 << 8 << 7 << 8;
    QTest::newRow("unit 2") << 2 << false << false << 10 << 0 << 13 << 9 << 3 << 9;
    QTest::newRow("unit 3, ones of the column")
        << 3 << true << false << 0 << 0 << 47 << 5 << 7 << 5;
    QTest::newRow("unit 6, ones of both") << 6 << true << true << 0 << 0 << 38 << 45 << 8 << 5;
    QTest::newRow("unit 11") << 11 << true << true << 0 << 0 << 52 << 17 << 2 << 7;
    QTest::newRow("unit 12") << 12 << false << false << 1 << 1 << 10 << 1 << 9 << 0;
    QTest::newRow("unit 14") << 14 << false << false << 1 << 1 << 7 << 8 << 6 << 7;
}

void RecordsLogic::heatMapAxes() {
    QFETCH(int, unit);
    QFETCH(bool, colOnes);
    QFETCH(bool, rowOnes);
    QFETCH(int, firstCol);
    QFETCH(int, firstRow);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, col);
    QFETCH(int, row);
    const int op = squaresOp(unit);
    // The same wrong problem in three runs must add up to 3 in one cell.
    QList<Run> runs;
    for (int i = 0; i < 3; ++i) {
        Run r = brief(1, unit, 100, Ending::Mistakes, 100, i + 1);
        r.wrong = {{a, b, op}};
        runs.append(r);
    }
    // Adds one fact for the corner cell. On an axis that goes by ones, 10 is added to the number,
    // so in unit 6 the fact is 10 and 10 and still has to land in column 0, row 0.
    runs[0].wrong.push_back({firstCol + (colOnes ? 10 : 0), firstRow + (rowOnes ? 10 : 0), op});
    Run otherUnit = brief(1, unit == 1 ? 2 : 1, 100, Ending::Mistakes, 100, 9);
    // The same fact under another unit. It must not be counted, or the cell would hold 4 and the
    // total would be 5.
    otherUnit.wrong = {{a, b, op}};
    runs.append(otherUnit);

    const std::optional<HeatMap> h = heatMap(unit, runs);
    QVERIFY(h);
    QCOMPARE(h->colOnes, colOnes);
    QCOMPARE(h->rowOnes, rowOnes);
    QCOMPARE(h->colValue[0], firstCol);
    QCOMPARE(h->rowValue[0], firstRow);
    QCOMPARE(h->colValue[9], firstCol + 9);
    QCOMPARE(h->at(col, row), 3);
    QCOMPARE(h->at(0, 0), 1);
    QCOMPARE(h->max, 3);
    int total = 0;
    for (const int n : h->counts) total += n;
    // Three and one: nothing was counted twice or put in a further cell.
    QCOMPARE(total, 4);
    // Unit 15 is a list of problems without a grid, so it has no heat map even when runs are
    // given.
    QVERIFY(!heatMap(15, runs));
}

void RecordsLogic::csvReadsBackInPython() {
    // Names picked to strain the writer: a comma, quotes, a line break and a text a spreadsheet
    // would run as a formula.
    const QList<Child> kids = {{0, QStringLiteral("ゲスト"), 1},
                               {1, QStringLiteral("やまだ, はなこ"), 1},
                               {2, QStringLiteral("\"たろう\" くん"), 3},
                               {3, QStringLiteral("ふたぎょう\nめ"), 6},
                               {4, QStringLiteral("=HYPERLINK(\"x\")"), 2}};
    const QDateTime t(QDate(2026, 6, 1), QTime(7, 5, 9));
    QList<Run> runs;
    for (qint64 c = 0; c <= 4; ++c) runs.append(makeRun(c, 1, 100, Ending::Passed, 95, t));
    runs.append(makeRun(1, 14, 50, Ending::Mistakes, 61, t.addDays(1)));
    runs.append(makeRun(2, 20, 30, Ending::TimedOut, 3000, t.addDays(2)));
    // No child has the id 77. The row is still written, under the guest's name, and is checked as
    // row 8 below.
    runs.append(makeRun(77, 15, 100, Ending::Abandoned, 12, t.addDays(3)));  // removed child

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("きろく.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(writeCsv(file, runs, kids));
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark, by which spreadsheet programs tell the
    // encoding of the Japanese text.
    QVERIFY(file.read(3) == QByteArray("\xEF\xBB\xBF"));
    file.close();

    const QJsonArray rows = csvRowsOf(file.fileName());
    // One row for each run and one for the header. A name with a line break that was not quoted
    // would add a row here.
    QCOMPARE(rows.size(), runs.size() + 1);
    QStringList header;
    for (const auto& v : rows[0].toArray()) header.append(v.toString());
    QCOMPARE(header, csvHeader());
    // Finds the column by its title, so reordering columns does not upset the checks. Row 0 is the
    // header, so row n belongs to runs[n - 1].
    const auto cell = [&](int row, const char* column) {
        return rows[row].toArray()[header.indexOf(QString::fromUtf8(column))].toString();
    };
    QCOMPARE(cell(1, "名前"), QStringLiteral("ゲスト"));
    QCOMPARE(cell(2, "名前"), QStringLiteral("やまだ, はなこ"));
    QCOMPARE(cell(3, "名前"), QStringLiteral("\"たろう\" くん"));
    QCOMPARE(cell(4, "名前"), QStringLiteral("ふたぎょう\nめ"));
    QCOMPARE(cell(5, "名前"), QStringLiteral("'=HYPERLINK(\"x\")"));
    QCOMPARE(cell(8, "名前"), QStringLiteral("ゲスト"));
    QCOMPARE(cell(4, "学年"), QStringLiteral("6"));
    QCOMPARE(cell(1, "開始日時"), QStringLiteral("2026-06-01 07:05:09"));
    QCOMPARE(cell(1, "時間（秒）"), QStringLiteral("95"));
    // 95 seconds written as hours, minutes and seconds: 1 minute and 35 seconds.
    QCOMPARE(cell(1, "時間"), QStringLiteral("0:01:35"));
    QCOMPARE(cell(1, "終わり方"), QStringLiteral("ぜんぶ せいかい"));
    QCOMPARE(cell(1, "記録ID"), runs[0].id);
    // The unit by its name and the count as a child counts it, as the windows show them.
    QCOMPARE(cell(1, "単元"), QStringLiteral("たし算　１ケタ＋１ケタ"));
    QCOMPARE(cell(1, "問題数"), QStringLiteral("100もん"));
    QCOMPARE(cell(6, "単元"), QStringLiteral("わり算"));
    QCOMPARE(cell(6, "問題数"), QStringLiteral("50もん"));
    QCOMPARE(cell(7, "単元"), QStringLiteral("たし算・ひき算・かけ算・わり算"));
    QCOMPARE(cell(7, "問題数"), QStringLiteral("30もん"));
    QCOMPARE(cell(6, "まちがえた問題数"), QStringLiteral("2"));
    // A division is written as it was asked: dividend ÷ divisor.
    const Fact& w = runs[5].wrong[0];
    // Row 6 is runs[5], a run of divisions. The text must open with the product and then the
    // divisor, so a fact of 7 and 8 would start as 56÷7.
    QVERIFY2(cell(6, "まちがえた問題").startsWith(QStringLiteral("%1÷%2 ").arg(w.a * w.b).arg(w.a)),
             qPrintable(cell(6, "まちがえた問題")));
    QCOMPARE(cell(7, "終わり方"), QStringLiteral("じかん ぎれ"));
    QCOMPARE(cell(8, "終わり方"), QStringLiteral("とちゅうで やめた"));
}

void RecordsLogic::csvReportsAFailedWrite() {
    QBuffer closed;  // never opened for writing
    const Result r = writeCsv(closed, {makeRun(0, 1, 100, Ending::Passed, 90, day1)}, {});
    // The failure is told apart by its kind, and the device's own error text is passed on as the
    // detail.
    QCOMPARE(r.fault, Fault::NotWritten);
    QCOMPARE(r.detail, closed.errorString());
}

// A cell is guarded when its first character other than a space could start a formula, in
// full-width form as well as plain, or when it begins with a tab or line break. A sign further
// inside the text is harmless and stays untouched.
void RecordsLogic::csvGuardsEveryCellASpreadsheetCouldRun_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("guarded");
    const auto row = [](const char* what, const QString& name, bool guarded) {
        QTest::newRow(what) << name << guarded;
    };
    row("equals", QStringLiteral("=1+1"), true);
    row("plus", QStringLiteral("+81 3"), true);
    row("minus", QStringLiteral("-2+3"), true);
    row("at", QStringLiteral("@SUM(A1)"), true);
    row("tab first", QStringLiteral("\t=1+1"), true);
    row("carriage return first", QStringLiteral("\r=1+1"), true);
    row("line feed first", QStringLiteral("\n=1+1"), true);
    row("full-width equals", QStringLiteral("＝１＋１"), true);
    row("full-width plus", QStringLiteral("＋１"), true);
    row("full-width minus", QStringLiteral("－１"), true);
    row("full-width at", QStringLiteral("＠ＳＵＭ"), true);
    row("minus sign", QStringLiteral("−1"), true);
    row("spaces, then equals", QStringLiteral("  =1+1"), true);
    row("ideographic space, then equals", QStringLiteral("　＝1"), true);
    row("a plain name", QStringLiteral("やまだ はなこ"), false);
    row("a sign inside a name", QStringLiteral("はな=こ-1"), false);
    row("spaces, then a name", QStringLiteral("  はなこ"), false);
    row("ASCII", QStringLiteral("3f2a-09 x"), false);
    // A comma or a quote calls for CSV quoting only. An apostrophe added here would change the
    // name for no gain.
    row("an ASCII comma", QStringLiteral("a,b"), false);
    row("an ASCII quote", QStringLiteral("a\"b"), false);
    row("space, then an ASCII equals", QStringLiteral(" =1"), true);
}

void RecordsLogic::csvGuardsEveryCellASpreadsheetCouldRun() {
    QFETCH(QString, name);
    QFETCH(bool, guarded);
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("きろく.csv")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The run's id is a cell of text as well (a machine's own is ASCII).
    Run run = makeRun(1, 1, 100, Ending::Passed, 95, day1);
    // The id takes the same text as the name, so one file checks that both columns are guarded.
    run.id = name;
    QVERIFY(writeCsv(file, {run}, {{1, name, 2}}));
    file.close();
    const QJsonArray rows = csvRowsOf(file.fileName());
    QCOMPARE(rows.size(), 2);
    for (const char* column : {"名前", "記録ID"}) {
        const QString cell =
            rows[1].toArray()[csvHeader().indexOf(QString::fromUtf8(column))].toString();
        // The guard is a single apostrophe in front. The rest must come back character for
        // character, including the leading spaces, tabs and line breaks that led to it.
        QCOMPARE(cell, guarded ? QLatin1Char('\'') + name : name);
    }
}

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(RecordsLogic)
#include "tst_records_logic.moc"
