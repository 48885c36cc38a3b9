// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTextStream>

#include <pwd.h>
#include <unistd.h>

// A throw-away PostgreSQL cluster for one test: its own folder, a free loopback port, its
// socket in its own folder, and its own pg_service.conf and .pgpass (PGSERVICEFILE,
// PGPASSFILE, PGSYSCONFDIR point at them, so the machine's own files are never read). Run as
// root, the server runs as an unprivileged user: "postgres" from Debian's server package, or
// one made for the purpose when there is none. Stopped and removed at the end.
class PgCluster {
public:
    struct Login {
        QString service;
        QString user;
        QString password;  // empty: no .pgpass line, so the login is refused
        int port = 0;      // 0: the cluster's port
    };

    ~PgCluster() {
        stop();
        dir_.remove();
    }

    // Creates and starts the cluster with the database "hyakumasu" and the shipped schema.
    bool start(QString* why) {
        if (!dir_.isValid()) return fail(why, "no temporary folder");
        bin_ = findBin();
        if (bin_.isEmpty()) return fail(why, "no PostgreSQL server binaries");
        root_ = ::geteuid() == 0;
        if (root_ && !serverUser()) return fail(why, "no unprivileged user: " + out_);
        if (root_ && !run({"chown", user_, dir_.path()})) return fail(why, "chown");
        if (!asServer(bin_ + "/initdb",
                      {"-D", data(), "-U", "postgres", "--auth-local=trust",
                       "--auth-host=scram-sha-256", "-E", "UTF8", "--locale=C.UTF-8"}))
            return fail(why, "initdb: " + out_);
        for (int attempt = 0; attempt < 5; ++attempt) {
            port_ = freePort();
            if (startServer()) break;
            port_ = 0;
        }
        if (port_ == 0) return fail(why, "pg_ctl start: " + out_);
        watch();
        if (!psql("postgres", "CREATE DATABASE hyakumasu")) return fail(why, out_);
        if (!psqlFile(QStringLiteral(HYAKUMASU_SOURCE_DIR "/data/school/schema.sql")))
            return fail(why, "schema: " + out_);
        qputenv("PGSERVICEFILE", QFile::encodeName(dir_.filePath("pg_service.conf")));
        qputenv("PGPASSFILE", QFile::encodeName(dir_.filePath("pgpass")));
        qputenv("PGSYSCONFDIR", QFile::encodeName(dir_.path()));
        return true;
    }

    bool startServer() {
        return asServer(bin_ + "/pg_ctl",
                        {"-D", data(), "-l", dir_.filePath("log"), "-w", "-t", "30", "-o",
                         QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=%3 "
                                        "-c max_connections=120")
                             .arg(port_)
                             .arg(dir_.path(), durable ? "on" : "off"),
                         "start"});
    }
    bool stop() {
        if (port_ == 0 || !running()) return true;
        return asServer(bin_ + "/pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"});
    }
    bool running() { return QFile::exists(data() + "/postmaster.pid"); }

    // SQL as the superuser, through the socket.
    bool psql(const QString& db, const QString& sql) {
        return run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p",
                    QString::number(port_), "-U", "postgres", "-d", db, "-c", sql});
    }
    bool admin(const QString& sql) { return psql("hyakumasu", sql); }
    bool psqlFile(const QString& file, const QString& db = QStringLiteral("hyakumasu")) {
        return run({"psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_.path(), "-p",
                    QString::number(port_), "-U", "postgres", "-d", db, "-f", file});
    }
    // One value as text from the superuser's query.
    QString value(const QString& sql, const QString& db = QStringLiteral("hyakumasu")) {
        run({"psql", "-X", "-At", "-h", dir_.path(), "-p", QString::number(port_), "-U", "postgres",
             "-d", db, "-c", sql});
        return out_.trimmed();
    }

    // Writes the service and password files for these logins, each over TCP to the loopback.
    void writeLogins(const QList<Login>& logins) {
        QFile services(dir_.filePath("pg_service.conf"));
        QFile pass(dir_.filePath("pgpass"));
        services.open(QIODevice::WriteOnly | QIODevice::Truncate);
        pass.open(QIODevice::WriteOnly | QIODevice::Truncate);
        pass.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        QTextStream s(&services), p(&pass);
        for (const Login& l : logins) {
            const int port = l.port ? l.port : port_;
            s << "[" << l.service << "]\nhost=127.0.0.1\nport=" << port
              << "\ndbname=hyakumasu\nuser=" << l.user << "\n\n";
            if (!l.password.isEmpty())
                p << "127.0.0.1:" << port << ":hyakumasu:" << l.user << ":" << l.password << "\n";
        }
    }

    // Off for tests (a throw-away cluster need not survive a power cut), on for benchmarks.
    bool durable = false;

    int port() const { return port_; }
    QString path() const { return dir_.path(); }
    const QString& output() const { return out_; }
    static int freePort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

private:
    // A test that dies leaves no server behind: a watcher stops it and removes its folder once
    // the test's process is gone.
    void watch() {
        const QString stop = root_ ? QStringLiteral("runuser -u %1 -- ").arg(user_) : QString();
        QProcess::startDetached(
            QStringLiteral("bash"),
            {"-c",
             QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                            "[ -f '%2/postmaster.pid' ] && %3'%4/pg_ctl' -D '%2' -m immediate "
                            "stop >/dev/null 2>&1; rm -rf '%5'")
                 .arg(QCoreApplication::applicationPid())
                 .arg(data(), stop, bin_, dir_.path())});
    }
    bool serverUser() {
        for (const char* name : {"postgres", "hyakumasu-pg"})
            if (getpwnam(name)) {
                user_ = QString::fromLatin1(name);
                return true;
            }
        user_ = QStringLiteral("hyakumasu-pg");
        return run(
            {"useradd", "--system", "--no-create-home", "--shell", "/usr/sbin/nologin", user_});
    }
    static QString findBin() {
        for (const char* v : {"17", "16", "15", "14", "13"}) {
            const QString b = QStringLiteral("/usr/lib/postgresql/%1/bin").arg(QLatin1String(v));
            if (QFile::exists(b + "/pg_ctl")) return b;
        }
        const QString initdb = QStandardPaths::findExecutable("initdb");
        return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
    }
    QString data() const { return dir_.filePath("data"); }
    bool asServer(const QString& program, const QStringList& args) {
        if (!root_) return run(QStringList{program} + args);
        return run(QStringList{"runuser", "-u", user_, "--", program} + args);
    }
    bool run(const QStringList& command) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(command.front(), command.mid(1));
        if (!p.waitForFinished(60000)) p.kill();
        out_ = QString::fromUtf8(p.readAll());
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    static bool fail(QString* why, const QString& what) {
        *why = what;
        return false;
    }

    QTemporaryDir dir_;
    QString bin_;
    bool root_ = false;
    QString user_;
    int port_ = 0;
    QString out_;
};
