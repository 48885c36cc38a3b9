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
    // Tries the name and grade and calls done, now or later, with the reason when they cannot
    // be used, or empty when done.
    using Done = std::function<void(const QString& why)>;
    using Attempt = std::function<void(const QString& name, int grade, Done done)>;

    ChildDialog(QWidget* parent, const QString& heading, const QString& name, int grade,
                Attempt attempt);
    void accept() override;
    void reject() override;

    QLabel* heading;
    QLineEdit* name;
    QComboBox* grade;  // 1ねんせい .. 6ねんせい
    QLabel* problem;   // why the name was refused
    QPushButton* ok;
    QPushButton* cancel;

private:
    void say(const QString& text, bool refused);

    Attempt attempt_;
};
