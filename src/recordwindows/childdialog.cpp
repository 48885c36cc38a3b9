// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/childdialog.h"

#include "recordwindows/spacedlabel.h"
#include "shell/fonts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

// Shows a small form for a name and a grade and hands what was entered to attempt_, which answers
// through a callback. From the press of ok until that answer both buttons are off, and accept()
// and reject() do nothing, so Enter and Escape cannot close the dialog either. An empty answer
// closes it as accepted; any other text is shown as the reason, and the fields can be mended and
// tried again. One label carries both the waiting words and the reason, told apart by colour.
ChildDialog::ChildDialog(QWidget* parent, const QString& headingText, const QString& nameText,
                         int gradeNumber, Attempt attempt)
    : QDialog(parent), attempt_(std::move(attempt)) {
    setObjectName(QStringLiteral("ChildDialog"));
    setWindowTitle(QStringLiteral("ロッカム百ます"));
    setFont(fonts::font({fonts::Face::Gothic, 15.75, false}));
    auto* layout = new QVBoxLayout(this);
    heading = new QLabel(headingText, this);
    heading->setObjectName(QStringLiteral("heading"));
    layout->addWidget(heading);

    auto* form = new QFormLayout;
    name = new QLineEdit(nameText, this);
    name->setObjectName(QStringLiteral("name"));
    name->setAccessibleName(QStringLiteral("なまえ"));
    name->setMinimumWidth(360);
    form->addRow(QStringLiteral("なまえ"), name);
    grade = new QComboBox(this);
    grade->setObjectName(QStringLiteral("grade"));
    grade->setAccessibleName(QStringLiteral("なんねんせい"));
    for (int g = 1; g <= 6; ++g) grade->addItem(QStringLiteral("%1ねんせい").arg(g), g);
    // Grades 1 to 6 stand at indexes 0 to 5. A grade outside them is pulled to the nearest: 0
    // becomes 1 at index 0, and 9 becomes 6 at index 5.
    grade->setCurrentIndex(qBound(1, gradeNumber, 6) - 1);
    form->addRow(QStringLiteral("なんねんせい"), grade);
    layout->addLayout(form);

    problem = new SpacedLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setTextFormat(Qt::PlainText);
    QPalette red = problem->palette();
    red.setColor(QPalette::WindowText, QColor(192, 0, 0));
    problem->setPalette(red);
    problem->hide();
    layout->addWidget(problem);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    ok = new QPushButton(QStringLiteral("これで いい"), this);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("やめる"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &ChildDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &ChildDialog::reject);
}

void ChildDialog::accept() {
    if (!ok->isEnabled()) return;  // the last try is still being answered
    // A name on its way into the records cannot be called back: the dialog stays until the
    // records have answered, and says so.
    ok->setEnabled(false);
    cancel->setEnabled(false);
    say(QStringLiteral("ちょっと まってね…"), false);
    // The answer may come after the dialog has been deleted. The pointer is null by then, and
    // nothing is touched.
    QPointer<ChildDialog> self(this);
    attempt_(name->text(), grade->currentData().toInt(), [self](const QString& why) {
        if (!self) return;
        self->ok->setEnabled(true);
        self->cancel->setEnabled(true);
        if (why.isEmpty()) {
            // The base class is named outright: a plain accept() would start another try.
            self->QDialog::accept();
            return;
        }
        self->say(why, true);
        self->name->setFocus();
    });
}

void ChildDialog::say(const QString& text, bool refused) {
    // The colour is set at each call, or the red of a refusal would stay for the waiting words of
    // the next try.
    QPalette p = problem->palette();
    p.setColor(QPalette::WindowText,
               refused ? QColor(192, 0, 0) : palette().color(QPalette::WindowText));
    problem->setPalette(p);
    problem->setText(text);
    problem->setAccessibleName(text);
    problem->show();
}

void ChildDialog::reject() {
    if (cancel->isEnabled()) QDialog::reject();
}
