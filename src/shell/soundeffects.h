// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sound.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include <array>

class QAudioSink;
class QMediaDevices;

// The program's sounds, built into it, played on the default audio output. Until load() and
// while there is no output, play() does nothing.
class SoundEffects final : public QObject, public SoundOutput {
    Q_OBJECT
public:
    explicit SoundEffects(QObject* parent = nullptr);
    ~SoundEffects() override;

    // Reads the sounds and looks for the audio output. Kept out of start-up: it connects to the
    // audio server, which the first window must not wait for.
    void load();
    bool loaded() const { return loaded_; }
    // Every sound read and an output to play it on.
    bool ready() const override;
    void play(Sound sound) override;

private:
    struct Clip {
        QAudioFormat format;
        QByteArray samples;
        QAudioSink* sink = nullptr;  // the one playing, if any
    };
    void finish(Clip& clip);

    bool loaded_ = false;
    QMediaDevices* devices_ = nullptr;
    QAudioDevice output_;
    std::array<Clip, 4> clips_{};
};
