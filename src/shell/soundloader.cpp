// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/soundloader.h"

#include <QCoreApplication>

namespace {
// Tries each module file in turn until one both opens and exports the factory function, then keeps
// the player that function makes and passes sounds to it.
constexpr const char* moduleFile = "hyakumasu_sound.so";
}

SoundLoader::SoundLoader(QStringList modules) : modules_(std::move(modules)) {}

// The player goes first; the library stays mapped, as its code may still be on the stack.
SoundLoader::~SoundLoader() = default;

QStringList SoundLoader::besideProgram() {
    const QString bin = QCoreApplication::applicationDirPath();
    return {bin + QLatin1Char('/') + QLatin1String(moduleFile),
            bin + QStringLiteral("/" HYAKUMASU_SOUND_FROM_BIN "/") + QLatin1String(moduleFile)};
}

void SoundLoader::load() {
    if (tried_) return;
    // Set before the search, so a search that finds nothing is not repeated by later calls.
    tried_ = true;
    for (const QString& file : modules_) {
        library_.setFileName(file);
        if (!library_.load()) continue;
        if (auto make = reinterpret_cast<MakeSoundOutput>(library_.resolve(makeSoundOutputName))) {
            output_.reset(make());
            return;
        }
        // Opened but without the factory function: released before the next file is tried.
        library_.unload();
    }
}

void SoundLoader::play(Sound sound) {
    if (output_) output_->play(sound);
}
