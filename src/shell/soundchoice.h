// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>

#include <memory>

// Whether the program plays sounds: the choice made on this machine (on at first), unless the
// machine-wide settings turn sound off for everyone, which no choice can undo.
class SoundChoice {
public:
    // Reads the choice from settings (which it keeps), and whether sound is allowed at all.
    SoundChoice(std::unique_ptr<QSettings> settings, bool allowed);
    // The user's settings of this program and the machine-wide [sound] enabled.
    static std::unique_ptr<SoundChoice> ofMachine();

    bool on() const { return allowed_ && chosen_; }
    bool locked() const { return !allowed_; }
    // Remembers the choice; refused while locked.
    void setOn(bool on);

private:
    std::unique_ptr<QSettings> settings_;
    bool allowed_;
    bool chosen_;
};
