// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/namechoice.h"
#include "squares/drillform.h"
#include "storage/keeper.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class Forms;
class QLabel;
class QPushButton;
class QTimer;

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

// How the windows reach the records: the keeper, the message window, the names on the main
// menu and what its "きろく" does, and every drill kept as it ends.
class RecordsWiring : public NameChoice {
    Q_OBJECT
public:
    explicit RecordsWiring(records::Keeper::Opener opener);
    ~RecordsWiring() override;

    // Offers the names on the main menu, keeps every drill the windows run and repeats sheets
    // in them.
    void attach(Forms& forms);

    QList<Name> names() const override;
    qint64 chosen() const override;
    bool todayOffered() const override;
    bool changeable() const override;
    bool namesHere() const override { return !school_; }
    QString status() const override { return status_; }
    void choose(qint64 id) override;
    void add(QWidget* over) override;
    void rename(QWidget* over) override;
    void remove(QWidget* over) override;
    void openRecords() override;
    void openToday() override;

    // Opens the store once the window has been painted for the first time, so that the first
    // window never waits for the records.
    void openAfterFirstPaint(QWidget* first);

    // The message window, once something has been said.
    RecordNotice* notice() const { return notice_; }

    // Whether the records are a school's, as the store said once it was open.
    bool school() const { return school_; }

    // The records window "きろく" opened, reading through the keeper.
    QWidget* recordsWindow() const { return window_; }

    records::Keeper keeper;

signals:
    // A plan was made or ended in the records window.
    void plansChanged();

public slots:
    // From the records window: its run's sheet drilled again, a sheet number's answers shown.
    void repeat(const QString& runId);
    void answerSheet(const QString& number);

private:
    void say(const QString& message);
    // At the end, when runs are not in the records yet: how many, and where they wait.
    void sayWhatWaits();
    void refreshToday();
    void keepDrill(DrillForm* drill, const DrillForm::Ended& end);
    // The drill window just opened for a repeat or a plan.
    DrillForm* openedDrill() const;
    void askRemove(QWidget* over, qint64 id, const QString& name, int runs);
    // What a school's store says of its sending, and of the reads behind the records window.
    void askSchool();
    void askPartial();

    Forms* forms_ = nullptr;
    std::optional<records::Plan> today_;  // the chosen child's plan, while it offers a sheet
    // Where that plan stood on the day the records last said.
    records::PlanProgress todayProgress_;
    QDate todayAsOf_;
    std::map<QString, QPointer<DrillForm>> drills_;  // runs handed over, by id, till answered
    QPointer<RecordNotice> notice_;
    QPointer<QWidget> window_;  // deleted when closed; goes before the keeper it reads
    bool school_ = false;
    bool schoolAsked_ = false;  // an answer on the school's state still to come
    QString status_;
    QTimer* schoolTimer_ = nullptr;  // asks again while a school's store runs
};
