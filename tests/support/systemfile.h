// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// An administrator's settings file, found through XDG_CONFIG_DIRS while this lives.
struct SystemFile {
    QTemporaryDir dir;
    // Read by the member initialiser, which runs before the constructor's body replaces the
    // variable.
    QByteArray old = qgetenv("XDG_CONFIG_DIRS");
    explicit SystemFile(const QByteArray& text) {
        QDir().mkpath(dir.filePath(QStringLiteral("hyakumasu")));
        QFile file(dir.filePath(QStringLiteral("hyakumasu/hyakumasu.conf")));
        if (file.open(QIODevice::WriteOnly)) file.write(text);
        qputenv("XDG_CONFIG_DIRS", dir.path().toUtf8());
    }
    ~SystemFile() {
        // A null array means the variable was not set at all, which differs from set but empty, so
        // it is removed again.
        if (old.isNull())
            qunsetenv("XDG_CONFIG_DIRS");
        else
            qputenv("XDG_CONFIG_DIRS", old);
    }
};
