// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sounds of the program.
enum class Sound { Right, Wrong, Pass, Best };

// Plays a sound and returns at once; a sound that cannot be played is left out silently.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void play(Sound sound) = 0;
};

// The sound module's player, which also says whether it has what it needs to be heard: its
// sounds read and an audio output.
class SoundOutput : public SoundPlayer {
public:
    virtual bool ready() const = 0;
};

// The one function the sound module exports: a new player, already loading; the caller owns it.
extern "C" {
using MakeSoundOutput = SoundOutput* (*)();
}
inline constexpr const char* makeSoundOutputName = "hyakumasu_make_sound_output";
