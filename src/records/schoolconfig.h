// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// A school's settings, set once per machine by the administrator in
// hyakumasu/hyakumasu.conf under the system configuration folders. No passwords here: the
// service is resolved by libpq through pg_service.conf, the password through .pgpass.
namespace records {

struct SchoolConfig {
    QString service;    // a libpq service name
    QString className;  // the class as the server's classes table names it
    QString tls;        // libpq sslmode: "require" or "prefer"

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
