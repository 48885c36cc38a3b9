// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/wiring.h"

#include "records/openrecords.h"
#include "shell/fonts.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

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
    connect(&keeper, &records::Keeper::problem, this, [this](const QString& message) {
        if (!notice_) notice_ = new RecordNotice;
        notice_->say(message);
    });
}

RecordsWiring::~RecordsWiring() {
    delete window_.data();
    delete notice_.data();
}

void RecordsWiring::showRecordsWith(StoreMaker make) {
    makeViewStore_ = std::move(make);
    openRecords = [this] { showRecords(); };
}

void RecordsWiring::showRecords() {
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
}

void RecordsWiring::openAfterFirstPaint(QWidget* first) {
    if (!first) {
        keeper.open();
        return;
    }
    first->installEventFilter(this);
}

bool RecordsWiring::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        watched->removeEventFilter(this);
        // After the paint has reached the screen, not inside it.
        QTimer::singleShot(0, &keeper, &records::Keeper::open);
    }
    return QObject::eventFilter(watched, event);
}
