// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <chrono>
#include <optional>

// A school's settings, set once per machine by the administrator in
// hyakumasu/hyakumasu.conf under the system configuration folders. No passwords here: the
// service is resolved by libpq through pg_service.conf, the password through .pgpass, and the
// files named here are paths only.
namespace records {

struct SchoolConfig {
    QString service;    // a libpq service name
    QString className;  // the class as the server's classes table names it; empty: not known
    // libpq sslmode: "verify-full" (the server's certificate proven against ca and its name
    // checked) or "require" (encrypted, the server not proven). Anything else counts as
    // verify-full. A local socket needs no TLS and gets none in either mode.
    QString tls = QStringLiteral("verify-full");
    QString ca;    // the school's CA certificate file; empty: the service's sslrootcert
    QString cert;  // this machine's certificate and its key, for a login by certificate;
    QString key;   // empty: the service's (or a password)
    // What is wrong with the settings, in words for the administrator; empty when they can be
    // used. A machine whose settings are wrong is still a school's: it keeps its runs to send
    // once they are mended.
    QString problem;
    // The machine reaches the server through a transaction pooler: its sender keeps its
    // connection between rounds, which there holds none of the server's. Straight to the
    // server it lets go at the end of each round, so that thousands of machines hold nothing.
    bool pooler = false;
    // How long one statement may run on the server before it gives up.
    std::chrono::milliseconds statementLimit{20000};

    bool usable() const { return problem.isEmpty(); }
    // The libpq connection options for this configuration.
    QString connectOptions() const;
    // The limits every connection has, so that no wait on the network lasts for ever: to
    // connect, for an answer on a connection that went silent, for one statement.
    QString timeLimitOptions() const;
};

// The system configuration folders, most important first ($XDG_CONFIG_DIRS, /etc/xdg).
QStringList systemConfigDirs();

// Reads the first hyakumasu/hyakumasu.conf found. No file, or one without a [school] part:
// nullopt and no problem (a family's machine). A file that cannot be read or with a bad value:
// a school's settings, with what is wrong in problem (and in *problem).
std::optional<SchoolConfig> loadSchoolConfig(QString* problem);
// The same from one file; for the loader and for tests.
std::optional<SchoolConfig> readSchoolConfig(const QString& path, QString* problem);

}  // namespace records
