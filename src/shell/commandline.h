// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sheetnumber.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace commandline {

// What the command line chose for this run; every choice has its default without arguments.
struct Choices {
    bool teacher = false;  // the teacher's view of a school's server, not the children's windows
    QStringList mark;      // files of paper sheets to read and mark, without a window
    // With mark: the number of the sheets, for those printed before they carried their marks.
    std::optional<sheetnumber::Number> sheet;
};

struct Reading {
    Choices choices;
    std::optional<int> exitCode;  // set when the program is to end at once, without a window
    QString out;                  // what goes to standard output
    QString err;                  // what goes to standard error
};

// Exit code of a command line the program does not understand.
constexpr int usageError = 2;

// Reads the arguments, the program's name first. Qt's own options (-platform, -display …)
// pass unread, for the application object to take. Qt's texts come out in the language of the
// translators installed on the running application object.
Reading read(const QStringList& arguments);

// Reads argv before any application object opens a display, so that --help and --version answer
// in any terminal, in Japanese; prints what is to be printed.
Reading readArguments(int argc, char* argv[]);

}  // namespace commandline
