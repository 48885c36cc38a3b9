// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/classplandialog.h"

#include "records/history.h"
#include "recordwindows/classboard.h"
#include "recordwindows/spacedlabel.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace records;

namespace {

// Puts a class's plan into a form and reads it back as a ClassPlan. The constructor offers the
// pairs of unit and count that offersCount allows and fills the fields from a current plan, if
// there is one. The make button runs make(), which either shows why the form is refused or emits
// makeAsked; the end button passes straight on to endAsked. Neither closes the dialog here: the
// owner answers through setWaiting and sayRefused.
QPushButton* namedButton(QWidget* parent, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setAccessibleName(caption);
    return b;
}

}  // namespace

ClassPlanDialog::ClassPlanDialog(const std::optional<ClassPlan>& current, QDate today,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("クラスの けいかく"));
    setObjectName(QStringLiteral("クラスの けいかく"));
    auto* col = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    unit_ = new QComboBox(this);
    unit_->setAccessibleName(QStringLiteral("けいかくの もんだい"));
    // Each entry carries its pair as a QPoint, x the unit and y the count, so unit 3 with 50
    // problems is QPoint(3, 50). plan() unpacks it in the same order.
    for (int unit = 1; unit <= 20; ++unit)
        for (int count : {100, 50, 30, 20, 10})
            if (offersCount(unit, count))
                unit_->addItem(history::unitCaption(unit, count), QPoint(unit, count));
    first_ = dateEdit(this, QStringLiteral("けいかくの はじめの ひ"), today);
    days_ = new QSpinBox(this);
    days_->setAccessibleName(QStringLiteral("けいかくの ひにち"));
    // The range comes before the value, since QSpinBox clamps a value to the range in force when
    // it is set.
    days_->setRange(1, maxPlanDays);
    days_->setValue(defaultPlanDays);
    days_->setSuffix(QStringLiteral(" にち"));
    sheet_ = new QLineEdit(this);
    sheet_->setAccessibleName(QStringLiteral("プリントの ばんごう"));
    sheet_->setPlaceholderText(QStringLiteral("なくても よい"));
    form->addRow(QStringLiteral("もんだい"), unit_);
    form->addRow(QStringLiteral("はじめの ひ"), first_);
    form->addRow(QStringLiteral("なんにち"), days_);
    form->addRow(QStringLiteral("プリントの ばんごう"), sheet_);
    col->addLayout(form);
    problem_ = new SpacedLabel(this);
    problem_->setObjectName(QStringLiteral("けいかくの もんだいてん"));
    problem_->setStyleSheet(QStringLiteral("color: #b00000;"));
    problem_->hide();
    col->addWidget(problem_);
    auto* buttons = new QHBoxLayout;
    make_ = namedButton(this, QStringLiteral("つくる"));
    make_->setDefault(true);
    end_ = namedButton(this, QStringLiteral("けいかくを やめる"));
    end_->setVisible(current.has_value());
    close_ = namedButton(this, QStringLiteral("とじる"));
    buttons->addWidget(make_);
    buttons->addWidget(end_);
    buttons->addStretch();
    buttons->addWidget(close_);
    col->addLayout(buttons);

    if (current) {
        const int i = unit_->findData(QPoint(current->unit, current->problems));
        // A pair that is no longer offered gives -1, and the box then stays on its first entry.
        if (i >= 0) unit_->setCurrentIndex(i);
        first_->setDate(current->first);
        days_->setValue(current->days);
        sheet_->setText(current->sheetNo);
    }
    connect(make_, &QPushButton::clicked, this, &ClassPlanDialog::make);
    connect(end_, &QPushButton::clicked, this, &ClassPlanDialog::endAsked);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
}

ClassPlan ClassPlanDialog::plan() const {
    ClassPlan p;
    const QPoint t = unit_->currentData().toPoint();
    p.unit = t.x();
    p.problems = t.y();
    p.first = first_->date();
    p.days = days_->value();
    p.sheetNo = sheet_->text().trimmed();
    return p;
}

// keptSheetNo is applied only to a number that passed the check. An older refusal is hidden before
// the signal, so one said by the owner in answer stays visible.
void ClassPlanDialog::make() {
    ClassPlan p = plan();
    const QString why = classPlanProblem(p);
    if (!why.isEmpty()) return sayRefused(why);
    p.sheetNo = keptSheetNo(p.sheetNo);
    problem_->hide();
    emit makeAsked(p);
}

// close_ is left enabled, so the dialog can be left while an answer is awaited.
void ClassPlanDialog::setWaiting(bool waiting) {
    for (QWidget* w : {static_cast<QWidget*>(make_), static_cast<QWidget*>(end_)})
        w->setEnabled(!waiting);
}

void ClassPlanDialog::sayRefused(const QString& text) {
    problem_->setText(text);
    problem_->setVisible(!text.isEmpty());
}

// isHidden() looks at the label's own state; isVisible() would also be false while the dialog
// itself is not on screen.
QString ClassPlanDialog::problem() const {
    return problem_->isHidden() ? QString() : problem_->text();
}
