// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QString>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// Small filesystems of a test's own. They are mounted in a mount namespace private to the calling
// thread, so the machine never sees them and nothing stays mounted when the test ends.
namespace mounts {

inline bool privateNamespace() {
    static const bool ok = geteuid() == 0 && unshare(CLONE_NEWNS) == 0 &&
                           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return ok;
}

// A tmpfs on `folder`; false where the test may not mount one.
inline bool tmpfs(const QString& folder, const char* options, bool readOnly = false) {
    return privateNamespace() && mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs",
                                       readOnly ? MS_RDONLY : 0, options) == 0;
}

inline void unmount(const QString& folder) {
    umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

}  // namespace mounts
