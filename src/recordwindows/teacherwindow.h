// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "storage/keeper.h"
#include "storage/pgstore.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QSpinBox;
class QTabWidget;
class QTableWidget;

// The teacher's window "せんせい": the class's names, who practised what on a day, each
// child's runs, the facts the class missed most, and a CSV of a period. Reads and writes the
// class on the school server through the teacher's login.
class TeacherWindow : public QWidget {
    Q_OBJECT
public:
    explicit TeacherWindow(records::PgStore& store, QWidget* parent = nullptr);
    ~TeacherWindow() override;
    TeacherWindow(const TeacherWindow&) = delete;
    TeacherWindow& operator=(const TeacherWindow&) = delete;

    // Asked before a name and its runs are removed; a test answers for the teacher.
    std::function<bool(const QString& question)> confirm;
    // Asked for a file to read or write; empty: the teacher gave up.
    std::function<QString(bool save)> chooseFile;

    void refreshAll();
    void showDay(QDate day);
    void showChild(qint64 child);
    void showPeriod(QDate from, QDate to);
    bool importRoster(const QString& path);
    bool exportCsv(const QString& path);
    QString message() const;
    // The records window of the child shown on the child's page: graph, table, missed facts.
    QWidget* openRecords();

private:
    void refreshNames();
    void say(const QString& text, bool trouble = false);
    qint64 selectedChild() const;
    void addName();
    void renameName();
    void removeName();

    records::PgStore& store_;
    QList<records::Child> children_;

    QTabWidget* tabs_ = nullptr;
    QLabel* message_ = nullptr;
    // names
    QListWidget* names_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QSpinBox* grade_ = nullptr;
    // day
    QDateEdit* day_ = nullptr;
    QTableWidget* dayTable_ = nullptr;
    QLabel* daySummary_ = nullptr;
    // child
    QComboBox* child_ = nullptr;
    QTableWidget* childTable_ = nullptr;
    QPointer<QWidget> records_;
    records::Keeper recordsKeeper_;  // the records window's own connection, on its own thread
    // period
    QDateEdit* from_ = nullptr;
    QDateEdit* to_ = nullptr;
    QTableWidget* missed_ = nullptr;
};

// The program started with --teacher: reads the school settings, connects as the teacher
// and runs the window. Returns the exit code.
int runTeacher();
