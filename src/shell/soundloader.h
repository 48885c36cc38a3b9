// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/sound.h"

#include <QLibrary>
#include <QStringList>

#include <memory>

// Opens the sound module and plays through it. The audio libraries come with the module, so
// the program pays for them only once load() is called, after its first window. Without the
// module, or before load(), play() does nothing.
class SoundLoader final : public SoundPlayer {
public:
    // The module files to try, in turn.
    explicit SoundLoader(QStringList modules);
    ~SoundLoader() override;
    SoundLoader(const SoundLoader&) = delete;
    SoundLoader& operator=(const SoundLoader&) = delete;

    // Where the program looks: beside itself (the build), then in its installed library folder.
    static QStringList besideProgram();

    void load();
    // A module opened whose player can be heard.
    bool ready() const { return output_ && output_->ready(); }
    void play(Sound sound) override;

private:
    QStringList modules_;
    QLibrary library_;
    std::unique_ptr<SoundOutput> output_;
    bool tried_ = false;
};
