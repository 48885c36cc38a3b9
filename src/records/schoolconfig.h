// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// A school's settings, set once per machine by the administrator in
// hyakumasu/hyakumasu.conf under the system configuration folders. No passwords here: the
// service is resolved by libpq through pg_service.conf, the password through .pgpass, and the
// files named here are paths only.
namespace records {

struct SchoolConfig {
    QString service;    // a libpq service name
    QString className;  // the class as the server's classes table names it
    // libpq sslmode: "verify-full" (the server's certificate proven against ca and its name
    // checked) or "require" (encrypted, the server not proven). Anything else counts as
    // verify-full. A local socket needs no TLS and gets none in either mode.
    QString tls = QStringLiteral("verify-full");
    QString ca;    // the school's CA certificate file; empty: the service's sslrootcert
    QString cert;  // this machine's certificate and its key, for a login by certificate;
    QString key;   // empty: the service's (or a password)

    // The libpq connection options for this configuration.
    QString connectOptions() const;
};

// The system configuration folders, most important first ($XDG_CONFIG_DIRS, /etc/xdg).
QStringList systemConfigDirs();

// Reads the first hyakumasu/hyakumasu.conf found. No file: nullopt and no problem (a family's
// machine). A file with a bad value: nullopt and a Japanese message in *problem.
std::optional<SchoolConfig> loadSchoolConfig(QString* problem);
// The same from one file; for the loader and for tests.
std::optional<SchoolConfig> readSchoolConfig(const QString& path, QString* problem);

}  // namespace records
