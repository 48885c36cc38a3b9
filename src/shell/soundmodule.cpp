// SPDX-License-Identifier: GPL-3.0-or-later
// The entry of the sound module, which the program opens once its first window stands.
#include "shell/soundeffects.h"

extern "C" Q_DECL_EXPORT SoundOutput* hyakumasu_make_sound_output() {
    auto* sounds = new SoundEffects;
    sounds->load();
    return sounds;
}
