// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QByteArray>

#include <optional>

// Runs as compact JSON: the wrong problems and the sheet go to the server in jsonb columns,
// and a whole run waits in the machine's outbox in this form.
namespace records::codec {

QByteArray factsJson(const std::vector<Fact>& facts);  // [[a,b,op],...]
std::vector<Fact> factsFromJson(const QByteArray& json);

QByteArray sheetJson(const Sheet& sheet);
Sheet sheetFromJson(const QByteArray& json);

QByteArray runJson(const Run& run);
// nullopt when the text is not a run this program wrote.
std::optional<Run> runFromJson(const QByteArray& json);

}  // namespace records::codec
