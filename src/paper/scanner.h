// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scan/wire.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>

#include <memory>
#include <optional>

class QTimer;

// A scanner as a source of pages, through hyakumasu-scan: the scanning process of our own,
// started beside the program, so that no scanner backend's threads run inside it. Driven by the
// process's signals on the thread the ScanJob lives on, which never waits for it.
namespace paper {

using ScanFault = scan::Fault;
using ScanSource = scan::Source;

// A scanner SANE finds: its name, to scan with, and its vendor and model, for people.
struct Scanner {
    QString device, label;
    bool operator==(const Scanner&) const = default;
};

// hyakumasu-scan: beside the running program as built, else in its installed helpers' folder.
QString scanHelperBesideProgram();

class ScanJob : public QObject {
    Q_OBJECT
public:
    explicit ScanJob(const QString& helper, QObject* parent = nullptr);
    // Stops a scan under way without waiting long: the process is asked to stop, and killed
    // after a moment.
    ~ScanJob() override;

    // Scans every page the scanner gives: each sheet of its feeder, or the glass; of the
    // scanner named, or of the first found.
    void start(ScanSource source = ScanSource::Either, const QString& device = {});
    // Asks which scanners there are, and scans nothing: told by scannersListed, then ended.
    void list();
    // "やめる": the process is asked to end the page under way; it is made to after a moment.
    void stop();
    bool running() const;
    int pages() const { return pages_; }
    qint64 processId() const;
    // How the last process ended: its exit code, or -1 when it crashed or was killed.
    int exitCode() const { return exitCode_; }
    // A process silent this long mid-scan has hung (a scanner warming up says how far it is).
    int silenceMs = 60'000;
    // From asking to stop to SIGTERM, and from that to SIGKILL.
    int graceMs = 2'000;

signals:
    void progress(int page, int permille);
    // A whole page, 8-bit grey, its resolution set.
    void pageScanned(const QImage& page);
    // Once, after the process has ended: how the scan ended and how many pages it gave.
    void scanEnded(paper::ScanFault fault, int pages);
    // After list(), just before its end: every scanner found (none when it failed).
    void scannersListed(const QList<paper::Scanner>& scanners);

private:
    void readMore();
    void broken();
    void finished();
    void run(const QStringList& arguments);
    QString helper_;
    QList<Scanner> listed_;
    bool listing_ = false;
    QProcess* process_ = nullptr;
    QTimer* silence_ = nullptr;
    QTimer* grace_ = nullptr;
    std::unique_ptr<scan::Reader> reader_;
    std::optional<ScanFault> end_;
    int dpi_ = 0;
    int pages_ = 0;
    int exitCode_ = -1;
    bool stopping_ = false;
    bool broken_ = false;
    bool terminated_ = false;
};

}  // namespace paper
