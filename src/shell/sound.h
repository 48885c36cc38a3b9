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
