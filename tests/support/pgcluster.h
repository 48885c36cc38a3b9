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
#include <QThread>

#include <pwd.h>
#include <unistd.h>

// A throw-away PostgreSQL cluster for one test: its own folder, a free loopback port, its
// socket in its own folder, and its own pg_service.conf and .pgpass (PGSERVICEFILE,
// PGPASSFILE, PGSYSCONFDIR point at them, so the machine's own files are never read). Run as
// root, the server runs as an unprivileged user: "postgres" from Debian's server package, or
// one made for the purpose when there is none. Stopped and removed at the end. TLS is on: the
// cluster makes a CA of its own (caFile()) and a server certificate it signed for 127.0.0.1 and
// localhost, or, with selfSigned set, a certificate of its own for the same names (an impostor).
class PgCluster {
public:
    struct Login {
        QString service;
        QString user;
        QString password;  // empty: no .pgpass line, so the login is refused
        int port = 0;      // 0: the cluster's port
        QString rootcert;  // the CA the service names; empty: this cluster's
        QString cert;      // a client certificate and its key for the service; empty: none
        QString key;
        QString host;  // empty: 127.0.0.1
    };

    ~PgCluster() {
        stopPooler();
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
        if (!makeTls()) return fail(why, "openssl: " + out_);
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
        return asServer(
            bin_ + "/pg_ctl",
            {"-D", data(), "-l", dir_.filePath("log"), "-w", "-t", "30", "-o",
             QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=%3 "
                            "-c max_connections=%7 -c ssl=on -c ssl_cert_file=%4 "
                            "-c ssl_key_file=%5 -c ssl_ca_file=%6 -c log_connections=on")
                 .arg(port_)
                 .arg(dir_.path(), durable ? "on" : "off", tlsFile("server.crt"),
                      tlsFile("server.key"), caFile())
                 .arg(maxConnections),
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
            s << "[" << l.service << "]\nhost=" << (l.host.isEmpty() ? "127.0.0.1" : l.host)
              << "\nport=" << port << "\ndbname=hyakumasu\nuser=" << l.user
              << "\nsslrootcert=" << (l.rootcert.isEmpty() ? caFile() : l.rootcert) << "\n";
            if (!l.cert.isEmpty()) s << "sslcert=" << l.cert << "\nsslkey=" << l.key << "\n";
            s << "\n";
            if (!l.password.isEmpty())
                p << "127.0.0.1:" << port << ":hyakumasu:" << l.user << ":" << l.password << "\n";
        }
    }

    // A transaction pooler (PgBouncer) in front of the started cluster, on a free loopback
    // port of its own (poolerPort()), TLS to its clients with the cluster's certificate, for
    // these logins (user and password). poolSize: the server connections it keeps for each
    // login; with few, the statements of a client's one connection land on several of the
    // server's, and those of two clients on the same one.
    bool startPooler(const QList<std::pair<QString, QString>>& logins, QString* why,
                     int poolSize = 2, int maxClients = 200, const QString& more = {}) {
        const QString pgbouncer = QStandardPaths::findExecutable(
            "pgbouncer", {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"});
        if (pgbouncer.isEmpty()) return fail(why, "no pgbouncer (Debian package pgbouncer)");
        QFile users(dir_.filePath("pooler-users"));
        if (!users.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(why, "users");
        for (const auto& [user, password] : logins)
            users.write("\"" + user.toUtf8() + "\" \"" + password.toUtf8() + "\"\n");
        users.close();
        poolerPort_ = freePort();
        QFile ini(dir_.filePath("pooler.ini"));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(why, "ini");
        QTextStream(&ini) << "[databases]\nhyakumasu = host="
                          << (poolerOverSocket ? dir_.path() : QStringLiteral("127.0.0.1"))
                          << " port=" << port_
                          << " dbname=hyakumasu\n[pgbouncer]\nlisten_addr = 127.0.0.1\n"
                          << "listen_port = " << poolerPort_ << "\nunix_socket_dir =\n"
                          << "auth_type = " << (poolerCertLogins ? "cert" : "scram-sha-256")
                          << "\nauth_file = " << users.fileName()
                          << "\npool_mode = transaction\ndefault_pool_size = " << poolSize
                          << "\nmax_client_conn = " << maxClients
                          << "\nignore_startup_parameters = options, extra_float_digits\n"
                          << "client_tls_sslmode = "
                          << (poolerCertLogins ? "verify-full" : "require")
                          << "\nclient_tls_key_file = " << tlsFile("server.key")
                          << "\nclient_tls_cert_file = " << tlsFile("server.crt")
                          << "\nclient_tls_ca_file = " << caFile()
                          << "\nserver_tls_sslmode = require\nserver_tls_ca_file = " << caFile()
                          << "\nlogfile = " << dir_.filePath("pooler.log")
                          << "\npidfile = " << poolerPid() << "\n"
                          << more;
        ini.close();
        if (root_ && !run({"chown", user_, users.fileName(), ini.fileName()}))
            return fail(why, "chown");
        QFile::setPermissions(users.fileName(), QFile::ReadOwner | QFile::WriteOwner);
        if (!startPgbouncer(pgbouncer, ini.fileName())) return fail(why, "pgbouncer: " + out_);
        for (int i = 0; i < 100 && !QFile::exists(poolerPid()); ++i) QThread::msleep(50);
        if (!QFile::exists(poolerPid())) return fail(why, "pgbouncer did not start");
        // Gone with the test, as the cluster is.
        QProcess::startDetached(
            QStringLiteral("bash"),
            {"-c", QStringLiteral("while kill -0 %1 2>/dev/null; do sleep 1; done; "
                                  "[ -f '%2' ] && kill \"$(cat '%2')\" 2>/dev/null")
                       .arg(QCoreApplication::applicationPid())
                       .arg(poolerPid())});
        return true;
    }
    void stopPooler() {
        QFile pid(poolerPid());
        if (poolerPort_ == 0 || !pid.open(QIODevice::ReadOnly)) return;
        const qint64 id = pid.readAll().trimmed().toLongLong();
        pid.close();
        if (id > 0) run({"kill", QString::number(id)});
        for (int i = 0; i < 100 && QFile::exists(poolerPid()); ++i) QThread::msleep(50);
        poolerPort_ = 0;
    }
    // The pooler stopped and started again on its port, as a restart drops its clients.
    bool restartPooler() {
        const int port = poolerPort_;
        stopPooler();
        poolerPort_ = port;
        const QString pgbouncer = QStandardPaths::findExecutable(
            "pgbouncer", {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/usr/local/bin"});
        if (!startPgbouncer(pgbouncer, dir_.filePath("pooler.ini"))) return false;
        for (int i = 0; i < 100 && !QFile::exists(poolerPid()); ++i) QThread::msleep(50);
        return QFile::exists(poolerPid());
    }
    int poolerPort() const { return poolerPort_; }
    // Each client is an open file of the pooler's: more than a login's 1,024, as far as the
    // hard limit allows.
    bool startPgbouncer(const QString& pgbouncer, const QString& ini) {
        return asServer(
            QStringLiteral("bash"),
            {"-c", "ulimit -n \"$(ulimit -Hn)\"; exec \"$0\" -d \"$1\"", pgbouncer, ini});
    }
    QString poolerLog() const {
        QFile f(dir_.filePath("pooler.log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Set before startPooler(): the pooler reaches the server through its socket, by the
    // socket's trust, with no TLS or password of its own to check.
    bool poolerOverSocket = false;
    // Set before startPooler(): the pooler takes its clients by their certificates (see
    // makeClientCert()), the login being the certificate's name, with no password.
    bool poolerCertLogins = false;
    // Off for tests (a throw-away cluster need not survive a power cut), on for benchmarks.
    bool durable = false;
    // How long a command (psql, pg_ctl) may take before it is killed; -1: as long as it takes
    // (a benchmark's load).
    int commandLimitMs = 60000;
    // The server's max_connections, set before start().
    int maxConnections = 120;
    // Set before start(): the server's certificate is its own, signed by no CA.
    bool selfSigned = false;

    // The CA this cluster signs with (the school's, in the tests).
    QString caFile() const { return tlsFile("ca.crt"); }
    // A client certificate for cn signed by this cluster's CA, with its key (mode 0600, the
    // caller's), in the cluster's folder.
    bool makeClientCert(const QString& cn, QString* cert, QString* key) {
        *cert = tlsFile(cn + ".crt");
        *key = tlsFile(cn + ".key");
        const QString csr = tlsFile(cn + ".csr");
        return run({"openssl", "req", "-new", "-newkey", "ec", "-pkeyopt",
                    "ec_paramgen_curve:P-256", "-nodes", "-keyout", *key, "-out", csr, "-subj",
                    "/CN=" + cn}) &&
               run({"openssl", "x509", "-req", "-in", csr, "-CA", caFile(), "-CAkey",
                    tlsFile("ca.key"), "-CAcreateserial", "-days", "2", "-out", *cert}) &&
               QFile::setPermissions(*key, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Puts these lines first in pg_hba.conf (the first line that matches decides) and reloads.
    bool hbaFirst(const QString& lines) {
        QFile hba(data() + "/pg_hba.conf");
        if (!hba.open(QIODevice::ReadOnly)) return false;
        const QByteArray old = hba.readAll();
        hba.close();
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        hba.write(lines.toUtf8() + "\n" + old);
        hba.close();
        return asServer(bin_ + "/pg_ctl", {"-D", data(), "reload"}) &&
               psql("postgres", "SELECT 1");  // the reload is done once a new backend starts
    }
    // What the server has logged so far.
    QString log() const {
        QFile f(dir_.filePath("log"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    int port() const { return port_; }
    QString path() const { return dir_.path(); }
    const QString& output() const { return out_; }
    static int freePort() {
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        return s.serverPort();
    }

private:
    QString tlsFile(const QString& name) const { return dir_.filePath("tls/" + name); }
    QString poolerPid() const { return dir_.filePath("pooler.pid"); }
    // The CA and the server's certificate and key, which the server alone may read.
    bool makeTls() {
        QDir(dir_.path()).mkpath("tls");
        const QString ext = tlsFile("server.ext");
        QFile e(ext);
        if (!e.open(QIODevice::WriteOnly)) return false;
        e.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        e.close();
        const QStringList newKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes"};
        if (!run(QStringList{"openssl", "req", "-x509", "-new"} + newKey +
                 QStringList{"-keyout", tlsFile("ca.key"), "-out", caFile(), "-days", "2", "-subj",
                             "/CN=hyakumasu test school CA"}))
            return false;
        const bool made =
            selfSigned
                ? run(QStringList{"openssl", "req", "-x509", "-new"} + newKey +
                      QStringList{"-keyout", tlsFile("server.key"), "-out", tlsFile("server.crt"),
                                  "-days", "2", "-subj", "/CN=localhost", "-addext",
                                  "subjectAltName=IP:127.0.0.1,DNS:localhost"})
                : run(QStringList{"openssl", "req", "-new"} + newKey +
                      QStringList{"-keyout", tlsFile("server.key"), "-out", tlsFile("server.csr"),
                                  "-subj", "/CN=localhost"}) &&
                      run({"openssl", "x509", "-req", "-in", tlsFile("server.csr"), "-CA", caFile(),
                           "-CAkey", tlsFile("ca.key"), "-CAcreateserial", "-days", "2", "-extfile",
                           ext, "-out", tlsFile("server.crt")});
        if (!made) return false;
        QFile::setPermissions(tlsFile("server.key"), QFile::ReadOwner | QFile::WriteOwner);
        return !root_ || run({"chown", user_, tlsFile("server.key"), tlsFile("server.crt")});
    }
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
        if (!p.waitForFinished(commandLimitMs)) p.kill();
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
    int poolerPort_ = 0;
    QString out_;
};
