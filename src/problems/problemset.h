// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/module1.h"

#include <QString>

class Random;

// The hundred-problem units 15 to 20: a list of a hundred mixed problems drawn one at a time.
namespace problems {

inline constexpr int firstUnit = 15;
inline constexpr int lastUnit = 20;

// Values of Module1::opkind.
enum Op : int { Add = 1, Sub = 2, Mul = 3, Div = 4 };

// For units 15 to 20 writes numa, numb and opkind for k = 1..100; any other unit is left alone.
// Every single draw is preceded by its own rng.reseed(). A division is kept as divisor (numa) and
// quotient (numb), so it always comes out even.
void makeset(Module1& m, Random& rng);

// The set another record holds: numa, numb and opkind, the grid fields left alone as makeset
// leaves them.
void takeSet(const Module1& from, Module1& m);

// A problem as the child sees it: first shown number, sign, second shown number, answer.
// For a division these are (a × b) ÷ a = b; otherwise a ○ b.
constexpr int firstShown(int a, int b, int op) {
    return op == Div ? a * b : a;
}
constexpr int secondShown(int a, int b, int op) {
    return op == Div ? a : b;
}
constexpr int answer(int a, int b, int op) {
    switch (op) {
        case Add:
            return a + b;
        case Sub:
            return a - b;
        case Mul:
            return a * b;
        default:
            return b;
    }
}

// The full-width sign the drill shows between the numbers; empty for an unknown operation.
const char* wideSign(int op);

// The solved problem for the small result cell, with plain signs: "3+4", "56÷7".
QString cellCaption(int a, int b, int op);

// The answer as the child must type it.
QString expectedText(int a, int b, int op);

}  // namespace problems
