// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QCoreApplication;

namespace japanese {

// Qt's own texts (standard buttons, the file dialog, command-line usage) and its number and date
// forms in Japanese whatever the system's locale, because every text of the program is Japanese.
// Without Qt's Japanese catalogue installed, Qt's texts stay English and nothing else changes.
// True when the catalogue was found.
bool install(QCoreApplication& app);

}  // namespace japanese
