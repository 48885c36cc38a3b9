// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/camerafault.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {
// Whether another program streams from the V4L2 device: it then holds the device's buffers,
// and asking for one is refused as busy. Asked only once our own stream has failed.
bool streamingElsewhere(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return errno == EBUSY;
    v4l2_requestbuffers ask{};
    ask.count = 1;
    ask.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    ask.memory = V4L2_MEMORY_MMAP;
    const bool busy = ::ioctl(fd, VIDIOC_REQBUFS, &ask) < 0 && errno == EBUSY;
    if (!busy) {
        ask.count = 0;  // given back at once
        ::ioctl(fd, VIDIOC_REQBUFS, &ask);
    }
    ::close(fd);
    return busy;
}
}  // namespace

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
        if (streamingElsewhere(path)) return CameraFault::Busy;
    }
    return CameraFault::Broken;
}
