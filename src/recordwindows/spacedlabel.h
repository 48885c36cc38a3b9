// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QStringList>

// A word-wrapped label for Japanese written with spaces between its words: its lines break only
// at those spaces, never inside a word ("くださ" / "い。"), so that a child reads each word
// whole. A word wider than the label overflows rather than breaks. Plain text only; text()
// stays as given. Without word wrap it is a plain label.
class SpacedLabel : public QLabel {
public:
    explicit SpacedLabel(QWidget* parent = nullptr) : SpacedLabel(QString(), parent) {}
    explicit SpacedLabel(const QString& text, QWidget* parent = nullptr);

    // The lines the text is shown in when the label's contents are `width` wide.
    QStringList lines(int width) const;

    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int flags() const;
    QRect textRect(QRect contents) const;
    int textHeight(int width) const;
    QString joined() const;
};
