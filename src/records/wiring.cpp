// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/wiring.h"

#include "records/openrecords.h"
#include "records/repeat.h"
#include "shell/firstpaint.h"
#include "shell/fonts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

// Brings the kept records to the screen: trouble told by the keeper goes to one notice that is
// shown again and again, and the records window is built on demand over a second store. The notice
// is made at the first message; closeButton only hides it. Requests from the records window come
// back as slots, which open a drill or an answer sheet through forms_ and close that window once
// this has worked. showRecordsWith has to run before openRecords is called, since it sets both
// that callback and the maker of the store.
RecordNotice::RecordNotice() : QWidget(nullptr, Qt::Window | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("RecordNotice"));
    setWindowTitle(QStringLiteral("ロッカム百ます"));
    setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFont(fonts::font({fonts::Face::Gothic, 12, false}));
    auto* layout = new QVBoxLayout(this);
    text = new QLabel(this);
    text->setObjectName(QStringLiteral("message"));
    text->setWordWrap(true);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(420);
    closeButton = new QPushButton(QStringLiteral("とじる"), this);
    closeButton->setObjectName(QStringLiteral("close"));
    layout->addWidget(text);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
}

void RecordNotice::say(const QString& message) {
    // The same trouble at every run is said once, not stacked up.
    if (isVisible() && text->text() == message) return;
    text->setText(message);
    text->setAccessibleName(message);
    adjustSize();
    show();
    raise();
}

QString RecordNotice::message() const {
    return text->text();
}

RecordsWiring::RecordsWiring(records::Keeper::Opener opener) : keeper(std::move(opener)) {
    connect(&keeper, &records::Keeper::problem, this, &RecordsWiring::say);
}

void RecordsWiring::say(const QString& message) {
    if (!notice_) notice_ = new RecordNotice;
    notice_->say(message);
}

// Members are destroyed after this body, so the window is gone before viewStore_ is. The notice
// has no parent that would delete it. Either pointer may be null, which delete allows.
RecordsWiring::~RecordsWiring() {
    delete window_.data();
    delete notice_.data();
}

void RecordsWiring::showRecordsWith(StoreMaker make) {
    makeViewStore_ = std::move(make);
    openRecords = [this] { showRecords(); };
}

void RecordsWiring::showRecords() {
    // The store is made once and kept for later openings; the window alone is rebuilt.
    if (!viewStore_) viewStore_ = makeViewStore_();
    // Made afresh for the child practising now, with the runs kept since it was last open.
    delete window_.data();
    window_ = records::openRecordsWindow(*viewStore_, keeper.child());
    if (!window_) return;
    // Centred like the program's other windows, not wherever the system puts a new one.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    window_->move(screen.center() - window_->rect().center());
    window_->raise();
    window_->activateWindow();
    // The window lives in a library of its own: its signals are met by name.
    connect(window_, SIGNAL(repeatRequested(QString)), this, SLOT(repeat(QString)));
    connect(window_, SIGNAL(answerSheetRequested(QString)), this, SLOT(answerSheet(QString)));
    connect(window_, SIGNAL(planChanged()), this, SIGNAL(plansChanged()));
}

void RecordsWiring::repeat(const QString& runId) {
    // No store yet, no forms_, a run no longer found and a refused opening all end in the same
    // message, with the records window left open.
    const auto run = viewStore_ ? viewStore_->run(runId) : std::nullopt;
    if (!forms_ || !run || !records::openRepeat(*forms_, *run)) {
        say(QStringLiteral("その もんだいは もう ありません。"));
        return;
    }
    if (window_) window_->close();
}

void RecordsWiring::answerSheet(const QString& number) {
    if (!forms_) return;
    // An empty string means the sheet was opened; anything else is the reason, shown in the
    // notice.
    if (const QString why = records::openAnswerSheet(*forms_, number); !why.isEmpty()) {
        say(why);
        return;
    }
    if (window_) window_->close();
}

void RecordsWiring::openAfterFirstPaint(QWidget* first) {
    if (!first) {
        // With no window to wait for, the store is opened at once.
        keeper.open();
        return;
    }
    afterFirstPaint(first, &keeper, [this] { keeper.open(); });
}
