// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/camerafault.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

CameraFault cameraFaultOf(const QString& error, const QString& device, bool stillConnected) {
    if (!stillConnected) return CameraFault::Gone;
    const auto says = [&error](const char* words) {
        return error.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // GStreamer's V4L2 source says these, and the system's own words for the errors.
    if (says("busy") || error.contains(QString::fromLocal8Bit(std::strerror(EBUSY))))
        return CameraFault::Busy;
    if (says("permission") || says("not permitted") || says("access denied") ||
        error.contains(QString::fromLocal8Bit(std::strerror(EACCES))))
        return CameraFault::NoPermission;
    if (device.startsWith(QLatin1String("/dev/"))) {
        if (!QFile::exists(device)) return CameraFault::Gone;
        const QByteArray path = QFile::encodeName(device);
        if (::access(path.constData(), R_OK | W_OK) != 0 && errno == EACCES)
            return CameraFault::NoPermission;
    }
    return CameraFault::Broken;
}
