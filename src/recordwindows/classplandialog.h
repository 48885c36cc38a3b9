// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/classplan.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "クラスの けいかく": the class's plan made or ended from the teacher's board. It checks what was
// typed and hands it on; the teacher's window asks the server and tells it how that went.
class ClassPlanDialog : public QDialog {
    Q_OBJECT
public:
    // current: the class's plan now, if any (its values fill the form, and it can be ended).
    ClassPlanDialog(const std::optional<records::ClassPlan>& current, QDate today,
                    QWidget* parent = nullptr);

    // The plan as the form has it now.
    records::ClassPlan plan() const;
    // While the server is asked, the buttons wait; a refusal is said in the dialog.
    void setWaiting(bool waiting);
    void sayRefused(const QString& text);
    QString problem() const;

signals:
    void makeAsked(const records::ClassPlan& plan);
    void endAsked();

private:
    void make();

    QComboBox* unit_ = nullptr;
    QDateEdit* first_ = nullptr;
    QSpinBox* days_ = nullptr;
    QLineEdit* sheet_ = nullptr;
    QLabel* problem_ = nullptr;
    QPushButton* make_ = nullptr;
    QPushButton* end_ = nullptr;
    QPushButton* close_ = nullptr;
};
