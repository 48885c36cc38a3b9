// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "paper/sheetreader.h"

#include <QByteArray>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace paper {

// Exit status when some page gave no sheet.
inline constexpr int somePageUnread = 3;

// One page's line of JSON, without its end of line: the sheet and its marked cells, or the
// error, the keys in a fixed order.
QByteArray pageLine(const QString& file, int page, const Reading& reading);

// Reads every page of every file and writes one JSON object a line to `out`, in the files'
// and pages' order: 0 when every page gave a sheet, else somePageUnread. With `sheet`, a page
// without marks is read as a sheet of that number.
int markFiles(const QStringList& files, std::FILE* out = stdout,
              const std::optional<sheetnumber::Number>& sheet = std::nullopt);

}  // namespace paper
