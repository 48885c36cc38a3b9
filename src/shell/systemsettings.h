// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QVariant>

// The machine-wide settings an administrator writes for every user, in hyakumasu/hyakumasu.conf
// under the XDG system configuration folders ($XDG_CONFIG_DIRS, else /etc/xdg). The first folder
// that holds the file wins. The program never writes it.
namespace systemsettings {

// The file read, or empty when no folder holds one.
QString path();

// The value of "group/key" in that file, or fallback when the file or the key is missing.
QVariant value(const QString& key, const QVariant& fallback = {});

// A yes-or-no value: "false", "no", "off" and "0" in any case are no, any other text is yes.
bool flag(const QString& key, bool fallback);

}  // namespace systemsettings
