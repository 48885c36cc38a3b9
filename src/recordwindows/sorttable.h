// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>
#include <QTableWidgetItem>
#include <QVariant>

// Tables of the teacher's window that sort by any column: a cell's text as shown, its order
// by a key of its own (seconds for a time, a number for a count), so that "10:05" comes after
// "9:59" and an empty cell after every time.
namespace sorttable {

inline constexpr int keyRole = Qt::UserRole + 40;

class Item : public QTableWidgetItem {
public:
    explicit Item(const QString& text, QVariant key = {}) : QTableWidgetItem(text) {
        setData(keyRole, key.isValid() ? key : QVariant(text));
    }
    bool operator<(const QTableWidgetItem& other) const override {
        const QVariant a = data(keyRole), b = other.data(keyRole);
        if (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString)
            return a.toString().localeAwareCompare(b.toString()) < 0;
        return a.toDouble() < b.toDouble();
    }
};

// A key that sorts after every number, whichever way the column is sorted first.
inline QVariant last() {
    return QVariant(1e18);
}

// Rows filled while sorting is off, so that they stay where they are put; sorted again by the
// column the teacher chose, if any.
class Filling {
public:
    explicit Filling(QTableWidget* t) : t_(t), was_(t->isSortingEnabled()) {
        t_->setSortingEnabled(false);
    }
    ~Filling() {
        if (!was_) return;
        QHeaderView* h = t_->horizontalHeader();
        // No column chosen yet: the order the rows came in stands.
        if (h->sortIndicatorSection() >= 0 && h->sortIndicatorSection() < t_->columnCount())
            t_->sortItems(h->sortIndicatorSection(), h->sortIndicatorOrder());
        t_->setSortingEnabled(true);
    }
    Filling(const Filling&) = delete;
    Filling& operator=(const Filling&) = delete;

private:
    QTableWidget* t_;
    bool was_;
};

// Sorted by a click on a header; none chosen at first.
inline void sortable(QTableWidget* t) {
    t->horizontalHeader()->setSortIndicatorClearable(true);
    t->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    t->setSortingEnabled(true);
}

}  // namespace sorttable
