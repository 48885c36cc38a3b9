// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/soundeffects.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace {
constexpr const char* files[] = {"qrc:/sounds/right.wav", "qrc:/sounds/wrong.wav",
                                 "qrc:/sounds/pass.wav", "qrc:/sounds/best.wav"};
}  // namespace

SoundEffects::SoundEffects(QObject* parent) : QObject(parent) {}

SoundEffects::~SoundEffects() = default;

void SoundEffects::load() {
    if (loaded_) return;
    loaded_ = true;
    auto* devices = new QMediaDevices(this);
    // A server that goes away or comes back changes the outputs: follow the default one.
    connect(devices, &QMediaDevices::audioOutputsChanged, this, &SoundEffects::rebuild);
    rebuild();
}

void SoundEffects::rebuild() {
    for (QSoundEffect*& e : effects_) {
        delete e;
        e = nullptr;
    }
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull()) return;
    for (std::size_t i = 0; i < effects_.size(); ++i) {
        effects_[i] = new QSoundEffect(output, this);
        effects_[i]->setSource(QUrl(QString::fromLatin1(files[i])));
    }
}

bool SoundEffects::ready() const {
    for (const QSoundEffect* e : effects_)
        if (!e || e->status() != QSoundEffect::Ready) return false;
    return true;
}

void SoundEffects::play(Sound sound) {
    QSoundEffect* e = effects_[static_cast<std::size_t>(sound)];
    // One still loading, or whose output failed, is left out rather than waited for.
    if (e && e->status() == QSoundEffect::Ready) e->play();
}
