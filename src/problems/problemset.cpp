// SPDX-License-Identifier: GPL-3.0-or-later
#include "problems/problemset.h"

#include "shell/random.h"

#include <array>
#include <limits>

namespace problems {

namespace {
struct Range {
    int lo, hi;
};

constexpr int low = std::numeric_limits<int>::min();
constexpr int high = std::numeric_limits<int>::max();
constexpr Range any = {low, high};

constexpr bool within(Range r, int v) {
    return r.lo <= v && v <= r.hi;
}

// What one operation of a unit draws, and which of the drawn problems it keeps.
struct OpRule {
    Range a, b;              // numa and numb are drawn from these
    Range keptA = any;       // numa of a kept problem
    Range keptAnswer = any;  // answer of a kept problem
};

struct UnitRule {
    Range ops;  // opkind is drawn from this
    // Whether the operation is drawn before numa and numb; otherwise it comes last, and every
    // operation of the unit must then share the same draw ranges.
    bool opFirst = false;
    // A problem may not repeat any of this many problems before it.
    int window;
    std::array<OpRule, 4> by;  // by operation, Add first

    constexpr const OpRule& of(int op) const { return by[op - 1]; }
};

constexpr Range digit = {1, 9};
constexpr Range tens = {10, 90};

constexpr std::array<UnitRule, lastUnit - firstUnit + 1> rules = {{
    // 15: sums up to 10, no negative difference
    {.ops = {Add, Sub},
     .window = 49,
     .by = {{{.a = digit, .b = digit, .keptAnswer = {low, 10}},
             {.a = digit, .b = digit, .keptAnswer = {0, high}}}}},
    // 16: one-digit sums that carry; differences from the teens that borrow down to one digit
    {.ops = {Add, Sub},
     .window = 39,
     .by = {{{.a = {2, 18}, .b = {2, 9}, .keptA = {low, 9}, .keptAnswer = {11, high}},
             {.a = {2, 18}, .b = {2, 9}, .keptA = {11, high}, .keptAnswer = {low, 9}}}}},
    // 17: up to 19 and a digit, no negative difference
    {.ops = {Add, Sub},
     .window = 99,
     .by = {{{.a = {1, 19}, .b = digit}, {.a = {1, 19}, .b = digit, .keptAnswer = {0, high}}}}},
    // 18: tens and a digit
    {.ops = {Add, Sub}, .window = 99, .by = {{{.a = tens, .b = digit}, {.a = tens, .b = digit}}}},
    // 19: the times table and its divisions
    {.ops = {Mul, Div},
     .window = 99,
     .by = {{{}, {}, {.a = digit, .b = digit}, {.a = digit, .b = digit}}}},
    // 20: all four, and numa's range depends on the operation
    {.ops = {Add, Div},
     .opFirst = true,
     .window = 99,
     .by = {{{.a = tens, .b = digit},
             {.a = {10, 99}, .b = digit},
             {.a = digit, .b = digit},
             {.a = digit, .b = digit}}}},
}};

constexpr bool kept(const OpRule& r, int a, int b, int op) {
    return within(r.keptA, a) && within(r.keptAnswer, answer(a, b, op));
}

// A window at least as wide as the unit's problems would leave no problem to draw.
constexpr bool leavesAProblemToDraw(const UnitRule& u) {
    int count = 0;
    for (int op = u.ops.lo; op <= u.ops.hi; ++op) {
        const OpRule& r = u.of(op);
        for (int a = r.a.lo; a <= r.a.hi; ++a) {
            for (int b = r.b.lo; b <= r.b.hi; ++b) count += kept(r, a, b, op) ? 1 : 0;
        }
    }
    return count > u.window;
}

constexpr bool drawsOneWay(const UnitRule& u) {
    if (u.opFirst) return true;
    const OpRule& first = u.of(u.ops.lo);
    for (int op = u.ops.lo; op <= u.ops.hi; ++op) {
        const OpRule& r = u.of(op);
        if (r.a.lo != first.a.lo || r.a.hi != first.a.hi || r.b.lo != first.b.lo ||
            r.b.hi != first.b.hi) {
            return false;
        }
    }
    return true;
}

constexpr bool checked() {
    for (const UnitRule& u : rules) {
        if (!leavesAProblemToDraw(u) || !drawsOneWay(u)) return false;
    }
    return true;
}
static_assert(checked());

bool repeats(const Module1& m, int k, int window, int a, int b, int op) {
    for (int j = k - 1; j >= 1 && j >= k - window; --j) {
        if (m.numa[j] == a && m.numb[j] == b && m.opkind[j] == op) return true;
    }
    return false;
}
}  // namespace

void takeSet(const Module1& from, Module1& m) {
    m.numa = from.numa;
    m.numb = from.numb;
    m.opkind = from.opkind;
}

void makeset(Module1& m, Random& rng) {
    if (m.unitno < firstUnit || m.unitno > lastUnit) return;
    const UnitRule& u = rules[m.unitno - firstUnit];
    const auto drawn = [&rng](Range r) {
        rng.reseed();
        return rng.draw(r.lo, r.hi);
    };
    for (int k = 1; k <= 100; ++k) {
        int a, b, op;
        do {
            if (u.opFirst) {
                op = drawn(u.ops);
                a = drawn(u.of(op).a);
                b = drawn(u.of(op).b);
            } else {
                a = drawn(u.of(u.ops.lo).a);
                b = drawn(u.of(u.ops.lo).b);
                op = drawn(u.ops);
            }
        } while (!kept(u.of(op), a, b, op) || repeats(m, k, u.window, a, b, op));
        m.numa[k] = static_cast<std::int16_t>(a);
        m.numb[k] = static_cast<std::int16_t>(b);
        m.opkind[k] = static_cast<std::int16_t>(op);
    }
}

const char* wideSign(int op) {
    switch (op) {
        case Add:
            return "＋";
        case Sub:
            return "－";
        case Mul:
            return "×";
        case Div:
            return "÷";
        default:
            return "";
    }
}

QString cellCaption(int a, int b, int op) {
    QString s = QString::number(firstShown(a, b, op));
    if (op >= Add && op <= Div) s += QChar(u"+-×÷"[op - Add]);
    return s + QString::number(secondShown(a, b, op));
}

QString expectedText(int a, int b, int op) {
    return QString::number(answer(a, b, op));
}

}  // namespace problems
