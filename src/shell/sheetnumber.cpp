// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/sheetnumber.h"

namespace sheetnumber {

namespace {
// 32 symbols: the digits 2 to 9 and the letters without I and O.
constexpr char alphabet[] = "23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr int base = 32;
constexpr int payload = length - 1;  // 25 bits: unit (5), kind (1) and seed (19)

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
    std::uint32_t bits = static_cast<std::uint32_t>(n.unit) << 20 | std::uint32_t(n.list) << 19 |
                         (n.seed & (seedCount - 1));
    for (int i = payload - 1; i >= 0; --i) {
        digits[i] = static_cast<int>(bits % base);
        bits /= base;
    }
}

// Spreads unit and seed over the generator's whole state. The kind of sheet is left out: a grid
// and a list of the same unit and seed hold the same problems.
std::uint64_t stateOf(const Number& n) {
    return (static_cast<std::uint64_t>(n.unit) << 32 | n.seed) * 0x9E3779B97F4A7C15ULL ^
           0x6A09E667F3BCC909ULL;
}
}  // namespace

bool hasSheet(int unit, bool list) {
    if (unit < 1 || unit > 20) return false;  // the units there are
    return list || unit <= 13;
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
    const Number n{static_cast<int>(bits >> 20), (bits >> 19 & 1) != 0, bits & (seedCount - 1)};
    if (!hasSheet(n.unit, n.list)) return fail("この ばんごうの プリントは ありません。");
    return n;
}

Number draw(int unit, bool list, Random& rng) {
    return {unit, list, static_cast<std::uint32_t>(rng.draw(0, static_cast<int>(seedCount) - 1))};
}

FixedRandom generatorOf(const Number& n) {
    return FixedRandom(stateOf(n));
}

double FixedRandom::next() {
    return splitmixUnit(state_);
}

}  // namespace sheetnumber
