// SPDX-License-Identifier: GPL-3.0-or-later
// The school's connection on the network: the server proven before any login goes out, an
// impostor with a certificate of its own given nothing, and each machine known to the server
// by its own certificate.
#include "records/schoolconfig.h"
#include "storage/pgstore.h"
#include "support/pgcluster.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace records;

// Runs two PostgreSQL servers side by side, one trusted through the school's CA and one with a
// certificate of its own, and checks which of them a machine will log in to and under which name
// its runs are stored. initTestCase starts both and creates the roles, certificates and named
// services that the later tests connect through. Connection tests compare the reported fault with
// what the second server logged, sender tests read rows back from the first, and the settings test
// needs no server.
Q_DECLARE_METATYPE(records::Fault)

namespace {

// Has to be spelled as in the INSERT of initTestCase, since the stores opened here ask for their
// class by this name.
const QString kClass = QStringLiteral("1くみ");

// Each call draws a fresh id, so the rows of a data-driven test can store their runs in the same
// database and find their own again.
Run makeRun() {
    Run r;
    r.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.started = QDateTime(QDate(2027, 2, 3), QTime(9, 0));
    r.unit = 1;
    r.problems = 100;
    r.seconds = 80;
    r.ending = Ending::Passed;
    r.sheet.unit = 1;
    return r;
}

// Runs a command as another account; its output in *out.
bool runAs(const QString& user, const QString& command, QString* out = nullptr) {
    QProcess p;
    // Error output is merged in, so a refused psql login leaves its reason in *out for the failure
    // message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The whole command is one argument to sh, so a redirection such as `>>` is opened by the
    // shell under the other account and not by this root process.
    p.start(QStringLiteral("runuser"), {QStringLiteral("-u"), user, QStringLiteral("--"),
                                        QStringLiteral("sh"), QStringLiteral("-c"), command});
    if (!p.waitForFinished(30000)) p.kill();
    if (out) *out = QString::fromUtf8(p.readAll()).trimmed();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

}  // namespace

// Qt Test calls initTestCase first and then runs each test once per row of its _data function, all
// on this one object. Both clusters and whatever was stored in them therefore last from row to
// row.
class TlsTest : public QObject {
    Q_OBJECT

    PgCluster impostor;  // on the school's network, a certificate of its own, asking for passwords
    PgCluster pg;        // the school's server
    // The pair made for pc01. Tests either name these files in the settings or copy them before
    // changing owner and mode, so the originals stay usable.
    QString certFile, keyFile;

    // What the impostor logged since `from`: a password it was sent shows as a failed
    // password login of the machine.
    QString impostorSaw(qsizetype from) {
        QThread::msleep(200);  // a refused backend writes its last words as it goes
        // Callers note the log's size before connecting. With 1200 characters noted, only what
        // follows them is returned, so an earlier row's refused login is not counted again.
        return impostor.log().mid(from);
    }

private slots:
    void initTestCase() {
        // Skipping in initTestCase skips every test of the class, so nothing below has to ask for
        // root again.
        if (::geteuid() != 0)
            QSKIP("needs root: the server and the pupil run as accounts of their own");
        QString why;
        impostor.selfSigned = true;
        QVERIFY2(impostor.start(&why), qPrintable(why));
        QVERIFY2(pg.start(&why), qPrintable(why));  // last: the service files are its
        // m_a has a password while pc01 and pc02 have none. The roles are made on this server
        // only, so m_a's password sent to the impostor ends as a failed login there. The single
        // class row ties machines_1 to the class, and it also makes the INSERT ... SELECT of the
        // forging test yield exactly one run.
        QVERIFY2(
            pg.admin(QStringLiteral("CREATE ROLE machines_1 NOLOGIN;"
                                    "CREATE ROLE m_a LOGIN PASSWORD 'pa' IN ROLE "
                                    "hyakumasu_machine, machines_1;"
                                    "CREATE ROLE pc01 LOGIN IN ROLE hyakumasu_machine, machines_1;"
                                    "CREATE ROLE pc02 LOGIN IN ROLE hyakumasu_machine, machines_1;"
                                    "INSERT INTO classes (name, machine_role, teacher_role) VALUES "
                                    "('1くみ', 'machines_1', 'nobody_teaches');")),
            qPrintable(pg.output()));
        // pc01 and pc02 log in only by certificate, never by password.
        QVERIFY(pg.hbaFirst(QStringLiteral("hostssl hyakumasu pc01,pc02 127.0.0.1/32 cert")));
        // PostgreSQL takes the first pg_hba line that matches, so the cert rule just added decides
        // for these two roles. That method wants the certificate's common name to equal the role,
        // which is why each machine gets its own pair.
        QVERIFY(pg.makeClientCert(QStringLiteral("pc01"), &certFile, &keyFile));
        QString otherCert, otherKey;
        QVERIFY(pg.makeClientCert(QStringLiteral("pc02"), &otherCert, &otherKey));
        // An explicit path to a missing file also keeps libpq from falling back to a root.crt in
        // the home directory, so these services really have no CA.
        const QString nowhere = QStringLiteral("/nonexistent/root.crt");
        // Services that give no port of their own are expected to reach the school's server. The
        // last value of socket_no_ca is a directory, which makes libpq use the Unix socket there
        // in place of TCP.
        pg.writeLogins({
            {"school", "m_a", "pa"},
            {"school_no_ca", "m_a", "pa", 0, nowhere},
            {"impostor", "m_a", "pa", impostor.port()},
            {"impostor_no_ca", "m_a", "pa", impostor.port(), nowhere},
            {"away", "m_a", "pa", PgCluster::freePort()},
            {"socket_no_ca", "m_a", "", 0, nowhere, {}, {}, pg.path()},
            {"pc01", "pc01", ""},
            {"pc01_cert", "pc01", "", 0, {}, certFile, keyFile},
            {"pc01_others_cert", "pc01", "", 0, {}, otherCert, otherKey},
        });
    }

    // Whoever answers, the machine's login goes only to a server the school's CA proves, or
    // over the machine's own socket; require alone proves nothing, as the README warns.
    void whoGetsTheLogin_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("tls");
        QTest::addColumn<bool>("caInSettings");
        // A column of this type, and the QFETCH that reads it, work only because Fault is declared
        // as a metatype at the top.
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("impostorGetsPassword");
        // Options given with the connection win over those of the service file, so the CA from the
        // settings replaces the missing one.
        QTest::newRow("school, CA in the settings")
            << "school_no_ca"
            << "verify-full" << true << Fault::None << false;
        QTest::newRow("school, CA in the service")
            << "school"
            << "verify-full" << false << Fault::None << false;
        // libpq uses no TLS on a Unix socket and ignores sslmode there, so verify-full passes
        // without a CA.
        QTest::newRow("local socket, no CA") << "socket_no_ca"
                                             << "verify-full" << false << Fault::None << false;
        // The right server alone is not enough: with verify-full and no root file libpq gives up
        // before it sends a login.
        QTest::newRow("school, no CA anywhere")
            << "school_no_ca"
            << "verify-full" << false << Fault::ServerUnproven << false;
        QTest::newRow("impostor, CA in the settings")
            << "impostor_no_ca"
            << "verify-full" << true << Fault::ServerUnproven << false;
        QTest::newRow("impostor, CA in the service")
            << "impostor"
            << "verify-full" << false << Fault::ServerUnproven << false;
        // When a root file exists, libpq treats require like verify-ca, so the impostor's
        // certificate is still checked and fails.
        QTest::newRow("impostor, require with the CA")
            << "impostor"
            << "require" << false << Fault::ServerUnproven << false;
        // Without a root file, require only encrypts, and the password reaches the impostor. This
        // is the one row that expects it there, which also shows that the log search can find a
        // password that was sent.
        QTest::newRow("impostor, require without a CA")
            << "impostor_no_ca"
            << "require" << false << Fault::LoginRefused << true;
        QTest::newRow("nobody there") << "away"
                                      << "verify-full" << true << Fault::ServerAway << false;
        // The config is filled directly in this test, so the value never passes the file check
        // that settings() covers; open() itself has to report the server as unproven.
        QTest::newRow("what no setting may ask for")
            << "impostor_no_ca"
            << "prefer" << true << Fault::ServerUnproven << false;
    }
    void whoGetsTheLogin() {
        QFETCH(QString, service);
        QFETCH(QString, tls);
        QFETCH(bool, caInSettings);
        QFETCH(Fault, fault);
        QFETCH(bool, impostorGetsPassword);
        SchoolConfig c{service, kClass, tls};
        if (caInSettings) c.ca = pg.caFile();
        // Must be read before open(), or the lines this connection causes would fall before the
        // mark.
        const qsizetype seen = impostor.log().size();
        PgStore machine(c, QStringLiteral("who"));
        const Result r = machine.open();
        QVERIFY2(r.fault == fault,
                 qPrintable(QStringLiteral("fault %1 %2").arg(int(r.fault)).arg(r.detail)));
        const QString saw = impostorSaw(seen);
        QCOMPARE(saw.contains(QLatin1String("password authentication failed for user \"m_a\"")),
                 impostorGetsPassword);
        // The server's certificate is checked during the TLS handshake, before the startup message
        // that carries the user name. A server turned down at that point has not even learned the
        // name m_a.
        if (!impostorGetsPassword) QVERIFY2(!saw.contains(QLatin1String("m_a")), qPrintable(saw));
    }

    // A machine logs in with its own certificate, none other's, and each run carries that
    // login, whatever the machine says.
    void eachMachineIsKnown_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<bool>("certInSettings");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QString>("machine");
        QTest::newRow("certificate in the settings") << "pc01" << true << Fault::None << "pc01";
        QTest::newRow("certificate in the service")
            << "pc01_cert" << false << Fault::None << "pc01";
        QTest::newRow("password login") << "school" << false << Fault::None << "m_a";
        QTest::newRow("no certificate") << "pc01" << false << Fault::LoginRefused << "";
        // pc02's certificate comes from the same CA and is valid in itself; it is refused because
        // its name is not the role asked for.
        QTest::newRow("another machine's certificate")
            << "pc01_others_cert" << false << Fault::LoginRefused << "";
    }
    void eachMachineIsKnown() {
        QFETCH(QString, service);
        QFETCH(bool, certInSettings);
        QFETCH(Fault, fault);
        QFETCH(QString, machine);
        SchoolConfig c{service, kClass};
        if (certInSettings) {
            c.cert = certFile;
            c.key = keyFile;
        }
        PgStore store(c, QStringLiteral("known"));
        QCOMPARE(store.open().fault, fault);
        // Refused rows end here, so their empty machine column is never compared.
        if (fault != Fault::None) return;
        const Run run = makeRun();
        QVERIFY(store.keep(run));
        // The run made above names no machine, so the expected value can only come from the login:
        // pc01 for a certificate, m_a for the password.
        QCOMPARE(pg.value(QStringLiteral("SELECT machine FROM runs WHERE id = '%1'").arg(run.id)),
                 machine);
    }

    // The sender is the server's word: a machine that names another is not believed, and a
    // run changed afterwards keeps its sender.
    void theSenderCannotBeForged() {
        // A plain connection is used in place of PgStore so that the test can write the machine
        // column itself.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("forge"));
        db.setConnectOptions(QStringLiteral("service=school;sslmode=verify-full"));
        QVERIFY(db.open());
        {
            // The query has its own scope because it must be gone before the connection is closed
            // and removed.
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral(
                "INSERT INTO runs (id, class_id, started, unit, problems, large, seconds, "
                "wrong_count, ending, source, machine) SELECT 'forged', id, now(), 1, 100, false, "
                "1, 0, 1, 1, 'pc02' FROM classes")));
        }
        db.close();
        // Drops the last handle to the connection; removeDatabase warns that it is still in use
        // while a copy exists.
        db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("forge"));
        // The forged insert is not rejected: it succeeds, and the stored name is the login's, m_a,
        // in place of pc02.
        QCOMPARE(pg.value(QStringLiteral("SELECT machine FROM runs WHERE id = 'forged'")),
                 QStringLiteral("m_a"));
        // Runs over the same administrative path that created the roles, so even there the update
        // goes through while the sender stays m_a.
        QVERIFY(
            pg.admin(QStringLiteral("UPDATE runs SET machine = 'pc02', seconds = 2 WHERE id = "
                                    "'forged'")));
        QCOMPARE(pg.value(QStringLiteral("SELECT machine FROM runs WHERE id = 'forged'")),
                 QStringLiteral("m_a"));
    }

    // The settings name the way the server is proven and the files that prove it; a value
    // that would send a login unproven, or a path that is not one, is refused by its key.
    void settings_data() {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("problem");  // the key the message names; empty: accepted
        QTest::addColumn<QString>("options");  // what the connection is given
        // Any existing file at an absolute path will do. This one is no certificate, so the
        // accepted rows show that reading the settings does not look at the contents.
        const QString ca = QStringLiteral(HYAKUMASU_SOURCE_DIR "/LICENSE");
        QTest::newRow("proven by default") << ""
                                           << ""
                                           << "sslmode=verify-full;";
        QTest::newRow("a word in capitals") << "tls=REQUIRE\n"
                                            << ""
                                            << "sslmode=require;";
        QTest::newRow("prefer") << "tls=prefer\n"
                                << "tls"
                                << "";
        QTest::newRow("disable") << "tls=disable\n"
                                 << "tls"
                                 << "";
        QTest::newRow("the school's CA") << "ca=" + ca + "\n"
                                         << ""
                                         << ";sslrootcert=" + ca;
        QTest::newRow("machine's certificate") << "cert=" + ca + "\nkey=" + ca + "\n"
                                               << ""
                                               << ";sslcert=" + ca + ";sslkey=" + ca;
        // The message has to name the missing partner, key, and not the cert line that is present.
        QTest::newRow("a certificate without its key") << "cert=" + ca + "\n"
                                                       << "key"
                                                       << "";
        QTest::newRow("a relative path") << "ca=school-ca.crt\n"
                                         << "ca"
                                         << "";
        // Blanks separate options in a libpq connection string, so this path could otherwise bring
        // in an sslmode that overrides the tls setting. The quotes keep it one value when the file
        // is read.
        QTest::newRow("a path with options") << "ca=\"/etc/ca.crt sslmode=disable\"\n"
                                             << "ca"
                                             << "";
        QTest::newRow("pooler, any case") << "Pooler = YES\n"
                                          << ""
                                          << "service=hyakumasu;";
        QTest::newRow("pooler, not a word of its") << "pooler=1\n"
                                                   << "pooler"
                                                   << "";
        // Both halves of the pair are given, so the only complaint left is that the key's file
        // does not exist.
        QTest::newRow("no such file") << "key=/nonexistent/pc01.key\ncert=" + ca + "\n"
                                      << "key"
                                      << "";
    }
    void settings() {
        QFETCH(QString, lines);
        QFETCH(QString, problem);
        QFETCH(QString, options);
        QTemporaryDir dir;
        QFile f(dir.filePath("hyakumasu.conf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // These lines are valid by themselves, as the first row shows, so a refusal comes from the
        // row's own lines.
        f.write(("[school]\nservice=hyakumasu\nclass=1くみ\n" + lines).toUtf8());
        f.close();
        QString why;
        const std::optional<SchoolConfig> c = readSchoolConfig(f.fileName(), &why);
        // A config comes back even when a setting is refused; usable() tells the two cases apart
        // and `why` holds the reason.
        QVERIFY(c);
        QCOMPARE(c->usable(), problem.isEmpty());
        if (!c->usable()) {
            // The blanks around the key keep a short one such as "ca" from matching inside a
            // longer word like "local".
            QVERIFY2(why.contains(QStringLiteral(" の %1 ").arg(problem)) ||
                         why.contains(QStringLiteral(" %1 ").arg(problem)),
                     qPrintable(why));
            return;
        }
        QVERIFY2(c->connectOptions().contains(options), qPrintable(c->connectOptions()));
    }

    // The key as the administrator leaves it, owned by root, group of the pupils' accounts,
    // mode 0640: a pupil's account logs in with it but can neither change it nor put another
    // in its place, and a key others may read or write is refused.
    void aPupilUsesTheKeyButCannotChangeIt_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("logsIn");
        // libpq lets a key owned by root be readable by its group, but refuses one that the group
        // may write or that others may read.
        QTest::newRow("0640, root's") << 0640 << true;
        QTest::newRow("0660, group may write") << 0660 << false;
        QTest::newRow("0644, anyone may read") << 0644 << false;
    }
    void aPupilUsesTheKeyButCannotChangeIt() {
        QFETCH(int, mode);
        QFETCH(bool, logsIn);
        const passwd* pupil = getpwnam("nobody");
        if (!pupil) QSKIP("no account nobody");
        QTemporaryDir etc;
        // A temporary directory starts out open to its owner only. The pupil must be able to enter
        // and read it, yet gets no write permission, and that is what later stops the key from
        // being renamed or removed.
        QVERIFY(QFile::setPermissions(
            etc.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                            QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup));
        const QString key = etc.filePath("machine.key"), cert = etc.filePath("machine.crt"),
                      ca = etc.filePath("school-ca.crt"), services = etc.filePath("services");
        QVERIFY(QFile::copy(keyFile, key) && QFile::copy(certFile, cert) &&
                QFile::copy(pg.caFile(), ca));
        // The copies belong to root because this process made them; only the group changes, so
        // 0640 lets the pupil read through the group and nothing more.
        QVERIFY(::chown(qPrintable(key), 0, pupil->pw_gid) == 0);
        QVERIFY(::chmod(qPrintable(key), mode_t(mode)) == 0);
        QVERIFY(::chmod(qPrintable(cert), 0644) == 0 && ::chmod(qPrintable(ca), 0644) == 0);
        QFile s(services);
        QVERIFY(s.open(QIODevice::WriteOnly));
        // The first arg() fills %1 with the port, and the second fills %2 to %4 in one pass, so a
        // percent sign in one path is not taken for a placeholder.
        s.write(QStringLiteral("[hyakumasu]\nhost=127.0.0.1\nport=%1\ndbname=hyakumasu\nuser=pc01\n"
                               "sslmode=verify-full\nsslrootcert=%2\nsslcert=%3\nsslkey=%4\n")
                    .arg(pg.port())
                    .arg(ca, cert, key)
                    .toUtf8());
        s.close();
        QFile::setPermissions(services, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        QString out;
        // The missing HOME rules out a personal certificate or password file, and -X skips psqlrc.
        // With -At the output is the bare value, so it can be compared with pc01 directly.
        const bool in = runAs(QStringLiteral("nobody"),
                              QStringLiteral("HOME=/nonexistent PGSERVICEFILE=%1 psql -X -At -d "
                                             "service=hyakumasu -c 'SELECT session_user'")
                                  .arg(services),
                              &out);
        QVERIFY2(in == logsIn, qPrintable(out));
        if (logsIn) QCOMPARE(out, QStringLiteral("pc01"));
        // 0660 & 020 is nonzero, so that row stops here, since its group may write the key. 0640
        // and 0644 give zero and go on.
        if (mode & 020) return;
        QVERIFY(!runAs(QStringLiteral("nobody"), QStringLiteral("echo x >> %1").arg(key)));
        // Renaming and deleting depend on the directory's permissions, not the key's. The shell
        // reports success if either command works, so a false result means that both failed.
        QVERIFY(
            !runAs(QStringLiteral("nobody"), QStringLiteral("mv %1 %1.old || rm -f %1").arg(key)));
        QVERIFY(QFile::exists(key));
    }
};

// Supplies a main() with a QCoreApplication, so no display is needed. The .moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TlsTest)
#include "tst_tls.moc"
