// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sound.h"
#include "shell/soundchoice.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A player that keeps what it was asked to play, one letter a sound: r, w, p, b.
class RecordingPlayer final : public SoundPlayer {
public:
    QString played;
    void play(Sound sound) override {
        static constexpr char letters[] = {'r', 'w', 'p', 'b'};
        played += QLatin1Char(letters[static_cast<int>(sound)]);
    }
};

// A choice kept in a settings file of the test's own.
struct ChoiceFile {
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("choices.ini")); }
    std::unique_ptr<SoundChoice> open(bool allowed = true) const {
        return std::make_unique<SoundChoice>(
            std::make_unique<QSettings>(path(), QSettings::IniFormat), allowed);
    }
};
