// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/run.h"

#include <QList>
#include <QString>

// The rules a child's name keeps, the same on every store.
namespace records {

// In code points of the name's composed form (NFC: a voiced mark written apart joins its kana),
// as the school's server counts a name's length: the same name is taken or refused on both
// sides.
inline constexpr int maxNameLength = 20;

// Why a name cannot be used; empty when it can. Trims nothing: the caller shows what was typed.
// Refused: empty, a control, line-break or bidirectional formatting character (which would
// turn the text around it), only blanks (U+3000 and invisible format characters included),
// longer than maxNameLength, or the same as an existing name other than ignoreId's, where "the
// same" is by nameKey. The message is plain Japanese in hiragana. The school's server checks
// the same rule, but for the sameness.
QString nameProblem(const QString& name, const QList<Child>& existing, qint64 ignoreId = -1);
// What two names are compared by: NFKC (full- and half-width forms alike), without invisible
// format characters (a zero-width space) and leading or trailing blanks, case folded.
QString nameKey(const QString& name);

}  // namespace records
