// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Asks for a child's name and grade, to add or to mend. A name that cannot be used keeps the
// window open with the reason shown, and nothing is changed.
class ChildDialog : public QDialog {
    Q_OBJECT
public:
    // Tries the name and grade; gives the reason when they cannot be used, empty when done.
    using Attempt = std::function<QString(const QString& name, int grade)>;

    ChildDialog(QWidget* parent, const QString& heading, const QString& name, int grade,
                Attempt attempt);
    void accept() override;

    QLabel* heading;
    QLineEdit* name;
    QComboBox* grade;  // 1ねんせい .. 6ねんせい
    QLabel* problem;   // why the name was refused
    QPushButton* ok;
    QPushButton* cancel;

private:
    Attempt attempt_;
};
