// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paper/layout.h"
#include "shell/sheetnumber.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <random>
#include <vector>

// Filled-in sheets of our own for the reader's tests and benchmark: the program's own printed
// problem sheets, written on in handwriting-like digits with the answers and the mistakes
// children make, and made to look like scans or photos of the paper.
namespace corpus {

enum class Kind { Right, OffByOne, OffByTen, Swapped, Neighbour, Empty, Corrected };
const char* kindName(Kind k);
// Whether the child's answer is the expected one (a corrected digit ends right).
inline bool isRight(Kind k) {
    return k == Kind::Right || k == Kind::Corrected;
}
inline bool isWrong(Kind k) {
    return !isRight(k) && k != Kind::Empty;
}

struct Cell {
    paper::AnswerCell cell;
    QString written;  // what the child's last answer says, "" for none
    Kind kind = Kind::Right;
};

struct Sheet {
    sheetnumber::Number number;
    std::vector<Cell> cells;
    std::optional<int> seconds;  // what the time box says
    QImage page;                 // grey
    bool marks = true;           // false: a sheet printed before the marks, without them
    QString face;                // the child's hand
};

enum class Look { Scan, Photo };

class Maker {
public:
    // The corpus's own faces, or those of `faces` found on this machine (the cell reader's
    // training sheets are written in faces the benchmark never uses).
    explicit Maker(const QStringList& faces = {});
    ~Maker();
    // A sheet's printed page as a printer makes it, at `dpi`, on A4 paper; without `marks`,
    // as it was printed before the sheets carried them.
    QImage printed(const sheetnumber::Number& n, double dpi, bool marks = true);
    // A filled-in sheet, printed at `dpi` and written on: of the number, or of a random unit
    // and kind. A sheet without marks has no time box, so no time is written.
    Sheet filled(std::mt19937& rng, double dpi,
                 std::optional<sheetnumber::Number> number = std::nullopt, bool marks = true);
    // The same paper as a flatbed scan or a photo from above.
    static QImage looks(const QImage& paper, Look look, std::mt19937& rng);
    // The handwriting faces found on this machine.
    const QStringList& faces() const { return faces_; }

private:
    struct Windows;
    std::unique_ptr<Windows> windows_;
    QStringList faces_;
};

}  // namespace corpus
