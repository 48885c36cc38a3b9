// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/store.h"

class QWidget;

namespace records {

// Makes the records window "きろく" for one child (Child::id; the guest is 0), not shown yet.
// The graph's library is loaded at the first call, not when the program starts, so that it
// costs the start-up nothing. When it cannot be loaded a message says so and nullptr comes
// back.
QWidget* makeRecordsWindow(Store& store, qint64 child, QWidget* parent = nullptr);

// Shows a child in a window makeRecordsWindow made, names and runs read afresh from the store.
void showRecordsOf(QWidget* window, qint64 child);

// Makes the records window and shows it; it is deleted when it is closed.
QWidget* openRecordsWindow(Store& store, qint64 child, QWidget* parent = nullptr);

}  // namespace records
