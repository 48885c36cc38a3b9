// SPDX-License-Identifier: GPL-3.0-or-later
#include "paper/scanner.h"

#include "paper/pages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <cmath>
#include <cstring>

namespace paper {

static_assert(scan::maxPixels == maxPagePixels, "a scanned page is no larger than a file's");

QString scanHelperBesideProgram() {
    const QDir bin(QCoreApplication::applicationDirPath());
    const QString built = bin.filePath(QStringLiteral("hyakumasu-scan"));
    if (QFileInfo(built).isExecutable()) return built;
    return QDir::cleanPath(
        bin.filePath(QStringLiteral(HYAKUMASU_HELPERS_FROM_BIN "/hyakumasu-scan")));
}

ScanJob::ScanJob(const QString& helper, QObject* parent) : QObject(parent), helper_(helper) {}

ScanJob::~ScanJob() {
    if (!process_) return;
    process_->disconnect(this);
    if (process_->state() != QProcess::NotRunning && listing_) {
        // Listing holds no scanner: nothing to let go of.
        process_->kill();
        process_->waitForFinished(1000);
    } else if (process_->state() != QProcess::NotRunning) {
        // A scanner left mid-page may want its cancel: a moment for it, never more.
        process_->closeWriteChannel();
        process_->terminate();
        if (!process_->waitForFinished(graceMs / 2)) {
            process_->kill();
            process_->waitForFinished(1000);
        }
    }
}

void ScanJob::start(ScanSource source, const QString& device) {
    if (running()) return;
    listing_ = false;
    QStringList arguments{QStringLiteral("--source"),
                          QString::fromLatin1(scan::sourceName(source))};
    if (!device.isEmpty()) arguments << QStringLiteral("--device") << device;
    run(arguments);
}

void ScanJob::list() {
    if (running()) return;
    listing_ = true;
    listed_.clear();
    run({QStringLiteral("--list")});
}

void ScanJob::run(const QStringList& arguments) {
    delete process_;
    process_ = new QProcess(this);
    // The scanning process's own words go where the program's go.
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader_ = std::make_unique<scan::Reader>();
    end_.reset();
    dpi_ = 0;
    pages_ = 0;
    stopping_ = broken_ = terminated_ = false;
    if (!silence_) {
        silence_ = new QTimer(this);
        silence_->setSingleShot(true);
        connect(silence_, &QTimer::timeout, this, &ScanJob::broken);
        grace_ = new QTimer(this);
        grace_->setSingleShot(true);
        connect(grace_, &QTimer::timeout, this, [this] {
            if (!process_ || process_->state() == QProcess::NotRunning) return;
            if (terminated_) return process_->kill();
            terminated_ = true;
            process_->terminate();
            grace_->start(graceMs);
        });
    }
    connect(process_, &QProcess::readyReadStandardOutput, this, &ScanJob::readMore);
    connect(process_, &QProcess::finished, this, &ScanJob::finished);
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart) {
            broken_ = true;
            finished();
        }
    });
    silence_->start(silenceMs);
    process_->start(helper_, arguments);
}

void ScanJob::stop() {
    if (!running() || stopping_) return;
    stopping_ = true;
    process_->closeWriteChannel();
    grace_->start(graceMs);
}

bool ScanJob::running() const {
    return process_ && process_->state() != QProcess::NotRunning;
}

qint64 ScanJob::processId() const {
    return process_ ? process_->processId() : 0;
}

void ScanJob::readMore() {
    if (broken_) {
        process_->readAllStandardOutput();
        return;
    }
    reader_->feed(process_->readAllStandardOutput());
    silence_->start(silenceMs);
    while (const auto m = reader_->next()) {
        switch (m->kind) {
            case scan::Reader::Message::Hello:
                break;
            case scan::Reader::Message::Dpi:
                dpi_ = m->value;
                break;
            case scan::Reader::Message::Progress:
                emit progress(m->page, m->value);
                break;
            case scan::Reader::Message::Scanner:
                if (!listing_) return broken();
                listed_.push_back({m->device, m->label});
                break;
            case scan::Reader::Message::Page: {
                // Pages come in order, each once, and only once the scanner is open.
                if (listing_ || dpi_ == 0 || m->page != pages_ + 1) return broken();
                QImage image(m->width, m->height, QImage::Format_Grayscale8);
                if (image.isNull()) return broken();
                for (int y = 0; y < m->height; ++y)
                    std::memcpy(image.scanLine(y), m->pixels.constData() + qsizetype(y) * m->width,
                                size_t(m->width));
                const int perMetre = int(std::lround(dpi_ / 0.0254));
                image.setDotsPerMeterX(perMetre);
                image.setDotsPerMeterY(perMetre);
                ++pages_;
                // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
                emit pageScanned(image);
                break;
            }
            case scan::Reader::Message::End:
                end_ = m->fault;
                silence_->stop();
                // All is said: the process has a moment to end SANE, then it is made to.
                if (!grace_->isActive()) grace_->start(graceMs);
                break;
        }
        if (!process_) return;
    }
    if (reader_->broken()) broken();
}

// Garbage, or silence: the process is let go of, and what it says no more heard.
void ScanJob::broken() {
    broken_ = true;
    silence_->stop();
    if (process_ && process_->state() != QProcess::NotRunning) process_->kill();
}

void ScanJob::finished() {
    if (!process_) return;
    if (!broken_ && process_->bytesAvailable() > 0) readMore();
    silence_->stop();
    grace_->stop();
    ScanFault fault = ScanFault::Broken;
    if (broken_)
        fault = ScanFault::Broken;
    else if (end_)
        fault = *end_;
    else if (stopping_)
        fault = ScanFault::Cancelled;  // made to stop before it could say so
    // Whatever it said last, a scan stopped by "やめる" that did not end well was stopped.
    if (stopping_ && fault != ScanFault::None && fault != ScanFault::Broken)
        fault = ScanFault::Cancelled;
    exitCode_ = process_->exitStatus() == QProcess::NormalExit &&
                        process_->error() != QProcess::FailedToStart
                    ? process_->exitCode()
                    : -1;
    process_->disconnect(this);
    process_->deleteLater();
    process_ = nullptr;
    if (listing_) {
        if (fault != ScanFault::None) listed_.clear();
        // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
        emit scannersListed(listed_);
    }
    // cppcheck-suppress shadowFunction ; emit is Qt's empty macro, not a type
    emit scanEnded(fault, pages_);
}

}  // namespace paper
