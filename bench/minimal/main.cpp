// SPDX-License-Identifier: GPL-3.0-or-later
// The floor for start-up figures: Qt Widgets with nothing of our own, one window the size of ours.
#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("minimal"));
    label.setWindowTitle(QStringLiteral("minimal"));
    label.resize(792, 560);
    label.show();
    return QApplication::exec();
}
