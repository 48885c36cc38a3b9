// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

namespace notices {

// Shows a message a person must see, without stopping the program: it stands above the
// program's windows, and is lifted above each ordinary window of the program shown after it,
// until it is closed. Deletes itself when closed.
QMessageBox* show(const QString& text, QMessageBox::Icon icon = QMessageBox::Warning);

}  // namespace notices
