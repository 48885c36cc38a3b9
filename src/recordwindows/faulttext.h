// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/result.h"
#include "recordwindows/camerafault.h"
#include "storage/store.h"

#include <QString>

// The one place where a fault of the records becomes words for a person: every window that
// tells of one says it in these words.
QString faultText(const records::Result& result);  // empty when nothing went wrong
// The same for the teacher's window, which keeps nothing on its machine to send later and
// logs in as the teacher.
QString teacherFaultText(const records::Result& result);
// A drill's run that could not be kept, and why: the drill goes on all the same. journal is
// the file it waits in meanwhile, or empty when it could be written nowhere.
QString notKeptText(const records::Result& why, const QString& journal = {});
// The class's plan could not be made (making) or ended, and why; the board stays as it was.
QString classPlanNotChangedText(const records::Result& why, bool making);
// At the end of the program: the runs not in the records yet, and where they wait.
QString waitingText(const records::Waiting& waiting);
// What keeps the camera from giving pictures, and what to do; empty for none.
QString cameraFaultText(CameraFault fault);
