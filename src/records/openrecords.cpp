// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/openrecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QMessageBox>
#include <QWidget>

namespace records {

namespace {
using Factory = QWidget* (*)(Store*, qint64, QWidget*);

Factory factory(QString* why) {
    static Factory made = nullptr;
    if (made) return made;
    const QString name = QStringLiteral("hyakumasu_recordswindow");
    const QDir here(QCoreApplication::applicationDirPath());
    // Beside the program in the build tree, in the program's library folder once installed,
    // and last wherever the system finds it (a test that links it has it loaded already).
    const QStringList places = {
        here.filePath(name), here.filePath(QStringLiteral(HYAKUMASU_MODULES_FROM_BIN "/") + name),
        name};
    for (const QString& place : places) {
        QLibrary lib(place);
        if (!lib.load()) {
            *why = lib.errorString();
            continue;
        }
        made = reinterpret_cast<Factory>(lib.resolve("hyakumasu_records_window"));
        if (made) return made;
        *why = lib.errorString();
    }
    return nullptr;
}
}  // namespace

QWidget* makeRecordsWindow(Store& store, qint64 child, QWidget* parent) {
    QString why;
    const Factory make = factory(&why);
    QWidget* w = make ? make(&store, child, parent) : nullptr;
    if (!w)
        QMessageBox::warning(parent, QStringLiteral("きろく"),
                             QStringLiteral("きろくの まどを ひらけませんでした（%1）。").arg(why));
    return w;
}

void showRecordsOf(QWidget* window, qint64 child) {
    if (window) QMetaObject::invokeMethod(window, "reopen", Q_ARG(qint64, child));
}

QWidget* openRecordsWindow(Store& store, qint64 child, QWidget* parent) {
    QWidget* w = makeRecordsWindow(store, child, parent);
    if (!w) return nullptr;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

}  // namespace records
