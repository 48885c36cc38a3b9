// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/soundchoice.h"

#include "shell/systemsettings.h"

namespace {
const QString chosenKey = QStringLiteral("sound/on");
}

// Members initialise in declared order, so settings_ already owns the object when chosen_ reads
// through it; the parameter is null by then.
SoundChoice::SoundChoice(std::unique_ptr<QSettings> settings, bool allowed)
    : settings_(std::move(settings)),
      allowed_(allowed),
      chosen_(settings_->value(chosenKey, true).toBool()) {}

std::unique_ptr<SoundChoice> SoundChoice::ofMachine() {
    auto user = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("hyakumasu"), QStringLiteral("choices"));
    // The machine-wide file is read on its own, below; a user's choice never comes from it.
    user->setFallbacksEnabled(false);
    const bool allowed = systemsettings::flag(QStringLiteral("sound/enabled"), true);
    return std::make_unique<SoundChoice>(std::move(user), allowed);
}

void SoundChoice::setOn(bool on) {
    // While locked, the stored choice stays as it was and counts again once sound is allowed.
    // Setting the current value writes nothing.
    if (locked() || on == chosen_) return;
    chosen_ = on;
    settings_->setValue(chosenKey, on);
    // Writes the choice out now instead of at QSettings' own later sync.
    settings_->sync();
}
