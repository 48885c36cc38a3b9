// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/soundeffects.h"

#include <QAudioSink>
#include <QBuffer>
#include <QFile>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

namespace {
constexpr const char* files[] = {":/sounds/right.wav", ":/sounds/wrong.wav", ":/sounds/pass.wav",
                                 ":/sounds/best.wav"};
constexpr int closeAfterEndMs = 500;

// The samples and format of a 16-bit PCM WAV file; nothing for any other kind of file.
bool readWav(const QString& path, QAudioFormat& format, QByteArray& samples) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray wav = file.readAll();
    if (wav.size() < 12 || !wav.startsWith("RIFF") || wav.mid(8, 4) != "WAVE") return false;
    bool haveFormat = false;
    for (qsizetype at = 12; at + 8 <= wav.size();) {
        const QByteArray id = wav.mid(at, 4);
        const auto size = qsizetype(qFromLittleEndian<quint32>(wav.constData() + at + 4));
        const qsizetype body = at + 8;
        if (size < 0 || body + size > wav.size()) return false;
        if (id == "fmt " && size >= 16) {
            const char* f = wav.constData() + body;
            if (qFromLittleEndian<quint16>(f) != 1 || qFromLittleEndian<quint16>(f + 14) != 16)
                return false;
            format.setChannelCount(qFromLittleEndian<quint16>(f + 2));
            format.setSampleRate(int(qFromLittleEndian<quint32>(f + 4)));
            format.setSampleFormat(QAudioFormat::Int16);
            haveFormat = true;
        } else if (id == "data" && haveFormat) {
            samples = wav.mid(body, size);
            return !samples.isEmpty();
        }
        at = body + size + (size & 1);
    }
    return false;
}
}  // namespace

SoundEffects::SoundEffects(QObject* parent) : QObject(parent) {}

SoundEffects::~SoundEffects() {
    for (Clip& c : clips_) finish(c);
}

void SoundEffects::load() {
    if (loaded_) return;
    loaded_ = true;
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (!readWav(QString::fromLatin1(files[i]), clips_[i].format, clips_[i].samples))
            clips_[i].samples.clear();
    devices_ = new QMediaDevices(this);
    output_ = QMediaDevices::defaultAudioOutput();
    // A server that goes away or comes back changes the outputs: follow the default one.
    connect(devices_, &QMediaDevices::audioOutputsChanged, this,
            [this] { output_ = QMediaDevices::defaultAudioOutput(); });
}

bool SoundEffects::ready() const {
    if (output_.isNull()) return false;
    for (const Clip& c : clips_)
        if (c.samples.isEmpty()) return false;
    return true;
}

void SoundEffects::play(Sound sound) {
    Clip& clip = clips_[static_cast<std::size_t>(sound)];
    if (output_.isNull() || clip.samples.isEmpty()) return;
    // A new stream for every sound: the same sound again starts afresh, and one stream that
    // the server dropped cannot silence the rest.
    finish(clip);
    auto* sink = new QAudioSink(output_, clip.format, this);
    auto* data = new QBuffer(sink);
    data->setData(clip.samples);
    data->open(QIODevice::ReadOnly);
    clip.sink = sink;
    connect(sink, &QAudioSink::stateChanged, this, [this, &clip, sink](QAudio::State state) {
        // Stopped on its own: the output failed.
        if (clip.sink == sink && state == QAudio::StoppedState) finish(clip);
    });
    sink->start(data);
    // Idle comes as soon as the server holds every sample, long before it has played them: the
    // stream is closed once the sound must have ended.
    const int ms = int(clip.format.durationForBytes(qint32(clip.samples.size())) / 1000);
    QTimer::singleShot(ms + closeAfterEndMs, sink, [this, &clip, sink] {
        if (clip.sink == sink) finish(clip);
    });
}

void SoundEffects::finish(Clip& clip) {
    QAudioSink* sink = clip.sink;
    if (!sink) return;
    clip.sink = nullptr;
    sink->disconnect(this);
    sink->stop();
    sink->deleteLater();
}
