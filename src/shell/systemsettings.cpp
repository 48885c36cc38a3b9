// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/systemsettings.h"

#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace systemsettings {

// Finds the machine-wide settings file and reads single values from it. Each lookup searches the
// folders again through path(), and flag() reads through value(). An XDG_CONFIG_DIRS that is set
// but empty counts as unset, while one with only relative entries finds no file.
QString path() {
    QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
    if (dirs.isEmpty()) dirs = QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        // Relative entries are not valid there, and would read a file from the working folder.
        if (!dir.startsWith(QLatin1Char('/'))) continue;
        const QString file = dir + QStringLiteral("/hyakumasu/hyakumasu.conf");
        if (QFileInfo(file).isFile()) return file;
    }
    return {};
}

QVariant value(const QString& key, const QVariant& fallback) {
    const QString file = path();
    if (file.isEmpty()) return fallback;
    const QSettings settings(file, QSettings::IniFormat);
    return settings.value(key, fallback);
}

bool flag(const QString& key, bool fallback) {
    // Asked without a fallback, so a missing key comes back invalid and can be told from a written
    // value.
    const QVariant v = value(key);
    if (!v.isValid()) return fallback;
    // " Off " becomes "off", so it reads as no.
    const QString text = v.toString().trimmed().toLower();
    return !(text == QStringLiteral("false") || text == QStringLiteral("no") ||
             text == QStringLiteral("off") || text == QStringLiteral("0"));
}

}  // namespace systemsettings
