// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/codec.h"

namespace records {

namespace {

constexpr char format1 = 1;
constexpr int factBytes = 5;
constexpr int squaresBytes = 2 + 20 + 20 + 100;
constexpr int problemsBytes = 2 + 100 * factBytes;

void put16(QByteArray& b, int v) {
    const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(v));
    b.append(static_cast<char>(u & 0xff));
    b.append(static_cast<char>(u >> 8));
}

std::int16_t get16(const QByteArray& b, int at) {
    const auto lo = static_cast<std::uint8_t>(b[at]);
    const auto hi = static_cast<std::uint8_t>(b[at + 1]);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void putFact(QByteArray& b, const Fact& f) {
    put16(b, f.a);
    put16(b, f.b);
    b.append(static_cast<char>(f.op));
}

Fact getFact(const QByteArray& b, int at) {
    return {get16(b, at), get16(b, at + 2), static_cast<std::int8_t>(b[at + 4])};
}

}  // namespace

QByteArray encodeSheet(const Sheet& sheet) {
    QByteArray b;
    b.reserve(sheet.isSquares() ? squaresBytes : problemsBytes);
    b.append(format1);
    b.append(static_cast<char>(sheet.unit));
    if (sheet.isSquares()) {
        for (const auto v : sheet.colhead) put16(b, v);
        for (const auto v : sheet.rowhead) put16(b, v);
        for (const auto c : sheet.cells) b.append(static_cast<char>(c));
    } else {
        for (const Fact& f : sheet.problems) putFact(b, f);
    }
    return b;
}

std::optional<Sheet> decodeSheet(const QByteArray& b) {
    if (b.size() < 2 || b[0] != format1) return std::nullopt;
    Sheet s;
    s.unit = static_cast<std::uint8_t>(b[1]);
    if (s.isSquares()) {
        if (b.size() != squaresBytes) return std::nullopt;
        for (int i = 0; i < 10; ++i) {
            s.colhead[i] = get16(b, 2 + 2 * i);
            s.rowhead[i] = get16(b, 22 + 2 * i);
        }
        for (int k = 0; k < 100; ++k) s.cells[k] = static_cast<std::int8_t>(b[42 + k]);
    } else {
        if (b.size() != problemsBytes) return std::nullopt;
        for (int k = 0; k < 100; ++k) s.problems[k] = getFact(b, 2 + factBytes * k);
    }
    if (!valid(s)) return std::nullopt;
    return s;
}

QByteArray encodeFacts(const std::vector<Fact>& facts) {
    QByteArray b;
    b.reserve(1 + factBytes * static_cast<int>(facts.size()));
    b.append(format1);
    for (const Fact& f : facts) putFact(b, f);
    return b;
}

std::optional<std::vector<Fact>> decodeFacts(const QByteArray& b) {
    if (b.isEmpty()) return std::vector<Fact>{};
    if (b[0] != format1 || (b.size() - 1) % factBytes != 0) return std::nullopt;
    std::vector<Fact> facts;
    facts.reserve((b.size() - 1) / factBytes);
    for (int at = 1; at < b.size(); at += factBytes) facts.push_back(getFact(b, at));
    return facts;
}

}  // namespace records
