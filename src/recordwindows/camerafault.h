// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What can keep a camera from giving pictures.
enum class CameraFault {
    None,
    NoCamera,      // none is connected
    Busy,          // another program uses it
    Gone,          // unplugged while in use
    NoPermission,  // this user may not open it
    Broken,        // anything else it says
};

// The fault behind a camera's error: its words, its device (the camera's id; on Linux the
// device file, whose access tells what the words may not), and whether it is still connected.
CameraFault cameraFaultOf(const QString& error, const QString& device, bool stillConnected);
