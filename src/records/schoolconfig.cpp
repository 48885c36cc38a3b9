// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolconfig.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace records {

QString SchoolConfig::connectOptions() const {
    // The values are checked when read, so none can add options of its own.
    return QStringLiteral("service=%1;sslmode=%2;connect_timeout=5;application_name=hyakumasu")
        .arg(service, tls);
}

QStringList systemConfigDirs() {
    QStringList dirs;
    const QString env = qEnvironmentVariable("XDG_CONFIG_DIRS");
    for (const QString& d : env.split(u':', Qt::SkipEmptyParts))
        if (QFileInfo(d).isAbsolute()) dirs << d;
    if (dirs.isEmpty()) dirs << QStringLiteral("/etc/xdg");
    return dirs;
}

std::optional<SchoolConfig> loadSchoolConfig(QString* problem) {
    for (const QString& dir : systemConfigDirs()) {
        const QString path = dir + QStringLiteral("/hyakumasu/hyakumasu.conf");
        if (QFileInfo::exists(path)) return readSchoolConfig(path, problem);
    }
    return std::nullopt;
}

std::optional<SchoolConfig> readSchoolConfig(const QString& path, QString* problem) {
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError) {
        *problem = QStringLiteral("がっこうの せっていファイル %1 が よめません。").arg(path);
        return std::nullopt;
    }
    s.beginGroup(QStringLiteral("school"));
    if (!s.contains(QStringLiteral("service"))) return std::nullopt;  // no school here
    SchoolConfig c;
    c.service = s.value(QStringLiteral("service")).toString().trimmed();
    c.className = s.value(QStringLiteral("class")).toString().trimmed();
    c.tls = s.value(QStringLiteral("tls"), QStringLiteral("require")).toString().trimmed();
    // A service name is a plain word: anything else could smuggle options into the
    // connection string.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.-]{1,63}$"));
    if (!word.match(c.service).hasMatch()) {
        *problem = QStringLiteral(
                       "がっこうの せってい %1 の service が ただしく ありません"
                       "（えいすうじの なまえ）。")
                       .arg(path);
        return std::nullopt;
    }
    if (c.className.isEmpty() || c.className.size() > 40) {
        *problem = QStringLiteral("がっこうの せってい %1 に class が ありません。").arg(path);
        return std::nullopt;
    }
    if (c.tls != QLatin1String("require") && c.tls != QLatin1String("prefer")) {
        *problem =
            QStringLiteral("がっこうの せってい %1 の tls は require か prefer に してください。")
                .arg(path);
        return std::nullopt;
    }
    return c;
}

}  // namespace records
