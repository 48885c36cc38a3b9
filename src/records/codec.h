// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QByteArray>

#include <optional>
#include <vector>

// The compact stored forms of a sheet and of a list of facts, the same in every store. Each
// starts with a format byte, so a later form can be read beside this one. Numbers are
// little-endian 16-bit; a fact is a, b, op in 5 bytes.
//   sheet, hundred squares:  1, unit, colhead ×10, rowhead ×10, cells ×100 (1 byte each)
//   sheet, hundred problems: 1, unit, fact ×100
//   facts:                   1, fact ×n
namespace records {

QByteArray encodeSheet(const Sheet& sheet);
// nullopt for a damaged or unknown form, or a sheet that is not valid().
std::optional<Sheet> decodeSheet(const QByteArray& bytes);

QByteArray encodeFacts(const std::vector<Fact>& facts);
std::optional<std::vector<Fact>> decodeFacts(const QByteArray& bytes);

}  // namespace records
