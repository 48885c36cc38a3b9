// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/sheetnumber.h"

#include <iterator>

namespace sheetnumber {

namespace {
// 32 symbols: the digits 2 to 9 and the letters without I and O.
constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int base = 32;
constexpr int payload = length - 1;  // 25 bits: unit (5), kind (1) and seed (19)

// A whole sheet's code is its unit and kind, 2 * unit + list. The codes that no whole sheet has
// (a grid of units 14 to 20, units 21 to 31) number the sheets of 20 and 10 problems, in this
// order. The order is frozen: a printed number must keep its sheet.
struct SmallKind {
    int unit;
    bool list;
    int count;
};
constexpr SmallKind smallKinds[] = {
    {1, false, 20},  {1, false, 10},  {2, false, 20},  {2, false, 10},  {3, false, 20},
    {3, false, 10},  {6, false, 20},  {6, false, 10},  {9, false, 20},  {9, false, 10},
    {10, false, 20}, {10, false, 10}, {11, false, 20}, {11, false, 10}, {12, false, 20},
    {12, false, 10}, {13, false, 20}, {13, false, 10}, {6, true, 20},   {6, true, 10},
    {11, true, 20},  {11, true, 10},  {13, true, 20},  {13, true, 10},  {15, true, 20},
    {15, true, 10},  {16, true, 20},  {16, true, 10},
};
constexpr int codeCount = 64;

constexpr bool wholeSheet(int unit, bool list) {
    return unit >= 1 && unit <= 20 && (list || unit <= 13);
}

// The n-th code that no whole sheet has, from unit 14's grid up; -1 past the last.
constexpr int spareCode(int n) {
    for (int c = 2 * 14; c < codeCount; ++c)
        if (!wholeSheet(c / 2, (c & 1) != 0) && n-- == 0) return c;
    return -1;
}
static_assert(spareCode(std::size(smallKinds) - 1) >= 0, "every small sheet has a code");

int codeOf(const Number& n) {
    if (n.count == 100) return 2 * n.unit + int(n.list);
    for (std::size_t i = 0; i < std::size(smallKinds); ++i) {
        const SmallKind& k = smallKinds[i];
        if (k.unit == n.unit && k.list == n.list && k.count == n.count)
            return spareCode(static_cast<int>(i));
    }
    return 2 * n.unit + int(n.list);  // no such sheet: decode refuses it
}

// Unit, kind and count of a code; unit 0 where no sheet has it.
Number kindOf(int code) {
    if (wholeSheet(code / 2, (code & 1) != 0)) return {code / 2, (code & 1) != 0, 0, 100};
    for (std::size_t i = 0; i < std::size(smallKinds); ++i)
        if (spareCode(static_cast<int>(i)) == code)
            return {smallKinds[i].unit, smallKinds[i].list, 0, smallKinds[i].count};
    return {};
}

int valueOf(QChar c) {
    const char* a = alphabet;
    for (int i = 0; i < base; ++i)
        if (c == QLatin1Char(a[i])) return i;
    return -1;
}

// Luhn mod N over the payload, counted from the right so that the check character doubles the
// character beside it.
int checkOf(const int (&digits)[payload]) {
    int sum = 0;
    bool twice = true;
    for (int i = payload - 1; i >= 0; --i) {
        int v = digits[i];
        if (twice) {
            v *= 2;
            v = v / base + v % base;
        }
        sum += v;
        twice = !twice;
    }
    return (base - sum % base) % base;
}

void split(const Number& n, int (&digits)[payload]) {
    std::uint32_t bits = static_cast<std::uint32_t>(codeOf(n)) << 19 | (n.seed & (seedCount - 1));
    for (int i = payload - 1; i >= 0; --i) {
        digits[i] = static_cast<int>(bits % base);
        bits /= base;
    }
}

// Spreads unit and seed over the generator's whole state. The kind and count of sheet are left
// out: a grid and a list of the same unit and seed hold the same problems, and a sheet of 10
// holds the last ten of its hundred.
std::uint64_t stateOf(const Number& n) {
    return (static_cast<std::uint64_t>(n.unit) << 32 | n.seed) * 0x9E3779B97F4A7C15ULL ^
           0x6A09E667F3BCC909ULL;
}
}  // namespace

bool hasSheet(int unit, bool list, int count) {
    if (count == 100) return wholeSheet(unit, list);
    for (const SmallKind& k : smallKinds)
        if (k.unit == unit && k.list == list && k.count == count) return true;
    return false;
}

QString encode(const Number& n) {
    int digits[payload];
    split(n, digits);
    QString out;
    for (int d : digits) out += QLatin1Char(alphabet[d]);
    out += QLatin1Char(alphabet[checkOf(digits)]);
    return out;
}

QString printed(const Number& n) {
    return QStringLiteral("No. ") + encode(n);
}

std::optional<Number> decode(const QString& typed, QString* why) {
    const auto fail = [why](const char* reason) -> std::optional<Number> {
        if (why) *why = QString::fromUtf8(reason);
        return std::nullopt;
    };
    QString s = typed.trimmed().toUpper();
    if (s.startsWith(QStringLiteral("NO."))) s = s.mid(3);
    s.remove(QLatin1Char(' ')).remove(QChar(0x3000)).remove(QLatin1Char('-'));
    if (s.size() != length) return fail("プリントの ばんごうは 6もじです。");
    int digits[payload];
    for (int i = 0; i < length; ++i) {
        const int v = valueOf(s[i]);
        if (v < 0)
            return fail("ばんごうに つかわない もじが あります。(0, 1, I, O は つかいません)");
        if (i < payload)
            digits[i] = v;
        else if (v != checkOf(digits))
            return fail("ばんごうが ちがいます。もういちど みてください。");
    }
    std::uint32_t bits = 0;
    for (int d : digits) bits = bits * base + static_cast<std::uint32_t>(d);
    Number n = kindOf(static_cast<int>(bits >> 19));
    n.seed = bits & (seedCount - 1);
    if (!hasSheet(n.unit, n.list, n.count)) return fail("この ばんごうの プリントは ありません。");
    return n;
}

Number draw(int unit, bool list, Random& rng, int count) {
    return {unit, list, static_cast<std::uint32_t>(rng.draw(0, static_cast<int>(seedCount) - 1)),
            count};
}

FixedRandom generatorOf(const Number& n) {
    return FixedRandom(stateOf(n));
}

double FixedRandom::next() {
    return splitmixUnit(state_);
}

}  // namespace sheetnumber
