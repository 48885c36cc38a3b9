// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QString>

#include <functional>

// Reads the pictures from their folder each time a window asks, as the windows expect a fresh
// load. A picture that cannot be read yields an empty pixmap, and the user is told once per run.
class PictureStore {
public:
    // Told the picture's file name and the folder it was looked for in.
    using Report = std::function<void(const QString& file, const QString& folder)>;

    // Without a report, a non-blocking Japanese message box tells the user.
    explicit PictureStore(Report report = {});

    QPixmap load(const char* file);

    // The relative path a picture is opened by.
    static QString path(const char* file);

private:
    Report report_;
    bool reported_ = false;
};
