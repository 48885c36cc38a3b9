// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolconfig.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace records {

namespace {

// A path libpq can take as it stands, unquoted: a value with a space, a quote or a ';' could
// carry options of its own into the connection string.
bool plainPath(const QString& path) {
    static const QRegularExpression plain(QStringLiteral("^/[^\\s\\x00-\\x1f'\"\\\\;=]*$"));
    return plain.match(path).hasMatch();
}

}  // namespace

QString SchoolConfig::connectOptions() const {
    // The values are checked when read, so none can add options of its own; a server is
    // proven unless require was asked for by name.
    QString o = QStringLiteral("service=%1;sslmode=%2;connect_timeout=5;application_name=hyakumasu")
                    .arg(service, tls == QLatin1String("require") ? QStringLiteral("require")
                                                                  : QStringLiteral("verify-full"));
    const std::pair<const char*, const QString*> files[] = {
        {"sslrootcert", &ca}, {"sslcert", &cert}, {"sslkey", &key}};
    for (const auto& [option, file] : files)
        if (!file->isEmpty() && plainPath(*file))
            o += QStringLiteral(";%1=%2").arg(QLatin1String(option), *file);
    return o;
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
    c.tls = s.value(QStringLiteral("tls"), c.tls).toString().trimmed().toLower();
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
    if (c.tls != QLatin1String("verify-full") && c.tls != QLatin1String("require")) {
        *problem = QStringLiteral(
                       "がっこうの せってい %1 の tls は verify-full か require に "
                       "してください。")
                       .arg(path);
        return std::nullopt;
    }
    // The school's CA and this machine's certificate and key: whole paths of files the
    // account can read.
    const std::pair<QString, QString*> files[] = {{QStringLiteral("ca"), &c.ca},
                                                  {QStringLiteral("cert"), &c.cert},
                                                  {QStringLiteral("key"), &c.key}};
    for (const auto& [name, file] : files) {
        *file = s.value(name).toString().trimmed();
        if (file->isEmpty()) continue;
        if (!plainPath(*file)) {
            *problem = QStringLiteral(
                           "がっこうの せってい %1 の %2 は / で はじまる ファイルの ばしょに "
                           "してください（くうはく、\"、'、;、= は つかえません）。")
                           .arg(path, name);
            return std::nullopt;
        }
        if (!QFileInfo(*file).isReadable()) {
            *problem = QStringLiteral("がっこうの せってい %1 の %2 の ファイル %3 が よめません。")
                           .arg(path, name, *file);
            return std::nullopt;
        }
    }
    if (c.cert.isEmpty() != c.key.isEmpty()) {
        *problem =
            QStringLiteral("がっこうの せってい %1 には cert と key を どちらも かいてください。")
                .arg(path);
        return std::nullopt;
    }
    return c;
}

}  // namespace records
