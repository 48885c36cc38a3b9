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

// The fault behind a camera's error: its words (empty when it just sends nothing), its device
// (the camera's id; when it is a V4L2 device file, the file is asked what the words may not
// tell), and whether it is still connected.
CameraFault cameraFaultOf(const QString& error, const QString& device, bool stillConnected);
