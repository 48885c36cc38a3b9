// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/store.h"

class QWidget;

namespace records {

// Opens the records window "きろく" as a window of its own, for one child (Child::id; the
// guest is 0), deleted when it is closed. The graph's library is loaded at the first opening,
// not when the program starts, so that it costs the start-up nothing. When it cannot be
// loaded a message says so and nullptr comes back.
QWidget* openRecordsWindow(Store& store, qint64 child, QWidget* parent = nullptr);

}  // namespace records
