// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "records/keeper.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class Forms;
class QLabel;
class QPushButton;

// A message about the records that stands above the program's windows without stopping them:
// a drill goes on while it is shown.
class RecordNotice : public QWidget {
    Q_OBJECT
public:
    RecordNotice();
    void say(const QString& message);
    QString message() const;

    QLabel* text;
    QPushButton* closeButton;
};

// How the windows reach the records: the keeper, the message window, and what the main
// menu's "きろく" does.
class RecordsWiring : public QObject {
    Q_OBJECT
public:
    explicit RecordsWiring(records::Keeper::Opener opener);
    ~RecordsWiring() override;

    // Opens the store once the window has been painted for the first time, so that the first
    // window never waits for the records.
    void openAfterFirstPaint(QWidget* first);

    // The message window, once something has been said.
    RecordNotice* notice() const { return notice_; }

    // Makes "きろく" open the records window of the child practising, reading through a store
    // of its own on this thread, made when the window is first opened.
    using StoreMaker = std::function<std::unique_ptr<records::Store>()>;
    void showRecordsWith(StoreMaker make);
    QWidget* recordsWindow() const { return window_; }

    // The windows a kept sheet is drilled again in.
    void setForms(Forms* forms) { forms_ = forms; }

    records::Keeper keeper;
    std::function<void()> openRecords;  // the main menu's "きろく"

signals:
    // A plan was made or ended in the records window.
    void plansChanged();

public slots:
    // From the records window: its run's sheet drilled again, a sheet number's answers shown.
    void repeat(const QString& runId);
    void answerSheet(const QString& number);

private:
    void showRecords();

    void say(const QString& message);

    Forms* forms_ = nullptr;
    QPointer<RecordNotice> notice_;
    StoreMaker makeViewStore_;
    std::unique_ptr<records::Store> viewStore_;
    QPointer<QWidget> window_;  // deleted when closed; goes before the store it reads
};
