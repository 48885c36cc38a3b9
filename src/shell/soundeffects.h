// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sound.h"

#include <QObject>

#include <array>

class QSoundEffect;

// The program's sounds, built into it, played on the default audio output. Until load() and
// while there is no output, play() does nothing.
class SoundEffects final : public QObject, public SoundPlayer {
    Q_OBJECT
public:
    explicit SoundEffects(QObject* parent = nullptr);
    ~SoundEffects() override;

    // Reads the sounds and opens the audio output. Kept out of start-up: it connects to the
    // audio server, which the first window must not wait for.
    void load();
    bool loaded() const { return loaded_; }
    // Every sound read and an output to play it on.
    bool ready() const;
    void play(Sound sound) override;

private:
    void rebuild();

    bool loaded_ = false;
    std::array<QSoundEffect*, 4> effects_{};
};
