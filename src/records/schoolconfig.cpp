// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/schoolconfig.h"

#include <QFileInfo>
#include <QHash>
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
    QString o = QStringLiteral("service=%1;sslmode=%2;application_name=hyakumasu")
                    .arg(service, tls == QLatin1String("require") ? QStringLiteral("require")
                                                                  : QStringLiteral("verify-full"));
    const std::pair<const char*, const QString*> files[] = {
        {"sslrootcert", &ca}, {"sslcert", &cert}, {"sslkey", &key}};
    for (const auto& [option, file] : files)
        if (!file->isEmpty() && plainPath(*file))
            o += QStringLiteral(";%1=%2").arg(QLatin1String(option), *file);
    return o + QLatin1Char(';') + timeLimitOptions();
}

QString SchoolConfig::timeLimitOptions() const {
    // The server's side too drops a connection whose machine went silent, and ends a statement
    // that runs too long even when nobody waits for it any more.
    const qint64 statement = statementLimit.count();
    return QStringLiteral(
               "connect_timeout=5;keepalives=1;keepalives_idle=10;keepalives_interval=5;"
               "keepalives_count=3;tcp_user_timeout=20000;options='-c statement_timeout=%1 "
               "-c tcp_keepalives_idle=10 -c tcp_keepalives_interval=5 -c tcp_keepalives_count=3 "
               "-c tcp_user_timeout=20000'")
        .arg(statement);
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
    SchoolConfig c;
    const auto wrong = [&](const QString& what) {
        c.problem = QStringLiteral("がっこうの せってい（%1）の %2").arg(path, what);
        *problem = c.problem;
        return c;
    };
    QSettings s(path, QSettings::IniFormat);
    if (s.status() != QSettings::NoError || !QFileInfo(path).isReadable())
        return wrong(QStringLiteral("ファイルが よめません。"));
    // Names of the part and its keys in any case, as an administrator may write them.
    QString group;
    for (const QString& g : s.childGroups())
        if (g.compare(QLatin1String("school"), Qt::CaseInsensitive) == 0) group = g;
    if (group.isEmpty()) return std::nullopt;  // no school here
    s.beginGroup(group);
    QHash<QString, QString> values;
    for (const QString& k : s.childKeys()) values.insert(k.toLower(), s.value(k).toString());
    c.service = values.value(QStringLiteral("service")).trimmed();
    c.className = values.value(QStringLiteral("class")).trimmed();
    // A word, read in any case.
    c.tls = values.value(QStringLiteral("tls"), c.tls).trimmed().toLower();
    // The class is checked first: with it known, the runs are kept for it meanwhile.
    if (c.className.isEmpty()) {
        return wrong(QStringLiteral("class が ありません。"));
    }
    if (c.className.toUcs4().size() > 40) {
        c.className.clear();
        return wrong(QStringLiteral("class が ながすぎます（40もじ まで）。"));
    }
    if (!values.contains(QStringLiteral("service")) || c.service.isEmpty())
        return wrong(QStringLiteral("service が ありません。"));
    // A service name is a plain word: anything else could smuggle options into the
    // connection string.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z0-9_.-]{1,63}$"));
    if (!word.match(c.service).hasMatch())
        return wrong(QStringLiteral("service が ただしく ありません（えいすうじの なまえ）。"));
    if (c.tls != QLatin1String("verify-full") && c.tls != QLatin1String("require"))
        return wrong(QStringLiteral("tls は verify-full か require に してください。"));
    const QString pooler =
        values.value(QStringLiteral("pooler"), QStringLiteral("no")).trimmed().toLower();
    if (pooler != QLatin1String("yes") && pooler != QLatin1String("no"))
        return wrong(QStringLiteral("pooler は yes か no に してください。"));
    c.pooler = pooler == QLatin1String("yes");
    // The school's CA and this machine's certificate and key: whole paths of files the
    // account can read.
    const std::pair<QString, QString*> files[] = {{QStringLiteral("ca"), &c.ca},
                                                  {QStringLiteral("cert"), &c.cert},
                                                  {QStringLiteral("key"), &c.key}};
    for (const auto& [name, file] : files) {
        *file = values.value(name).trimmed();
        if (file->isEmpty()) continue;
        if (!plainPath(*file))
            return wrong(QStringLiteral("%1 は / で はじまる ファイルの ばしょに してください"
                                        "（くうはく、\"、'、;、= は つかえません）。")
                             .arg(name));
        if (!QFileInfo(*file).isReadable())
            return wrong(QStringLiteral("%1 の ファイル %2 が よめません。").arg(name, *file));
    }
    if (c.cert.isEmpty() != c.key.isEmpty())
        return wrong(QStringLiteral("cert と key は どちらも かいてください。"));
    return c;
}

}  // namespace records
