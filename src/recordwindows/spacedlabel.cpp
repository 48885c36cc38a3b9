// SPDX-License-Identifier: GPL-3.0-or-later
#include "recordwindows/spacedlabel.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <climits>

namespace {

constexpr QChar wordJoiner(0x2060);

bool isGap(QChar c) {
    return c.isSpace();
}

}  // namespace

SpacedLabel::SpacedLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

// Every two letters of a word held together: the line breaker then finds its breaks only at
// the spaces, where Japanese alone would allow one between almost any two letters.
QString SpacedLabel::joined() const {
    const QString t = text();
    QString out;
    out.reserve(t.size() * 2);
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (i > 0 && !isGap(t[i - 1]) && !isGap(t[i]) && !t[i].isLowSurrogate()) out += wordJoiner;
        out += t[i];
    }
    return out;
}

int SpacedLabel::flags() const {
    return int(alignment()) | Qt::TextWordWrap;
}

QRect SpacedLabel::textRect(QRect contents) const {
    const int m = margin();
    return contents.adjusted(m, m, -m, -m);
}

int SpacedLabel::textHeight(int width) const {
    if (text().isEmpty()) return 0;
    return fontMetrics()
        .boundingRect(QRect(0, 0, std::max(1, width), INT_MAX / 4), flags(), joined())
        .height();
}

QStringList SpacedLabel::lines(int width) const {
    QTextLayout layout(joined(), font());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        out << layout.text().mid(line.textStart(), line.textLength()).remove(wordJoiner);
    }
    layout.endLayout();
    return out;
}

int SpacedLabel::heightForWidth(int width) const {
    if (!wordWrap()) return QLabel::heightForWidth(width);
    const QMargins c = contentsMargins();
    const int frame = c.left() + c.right() + 2 * margin();
    return textHeight(width - frame) + c.top() + c.bottom() + 2 * margin();
}

QSize SpacedLabel::sizeHint() const {
    if (!wordWrap()) return QLabel::sizeHint();
    const int width = QLabel::sizeHint().width();
    return {width, heightForWidth(width)};
}

// As narrow as its widest word and, as a label that wraps, as low as one line: the layout
// gives it the height for the width it is given.
QSize SpacedLabel::minimumSizeHint() const {
    if (!wordWrap()) return QLabel::minimumSizeHint();
    int widest = 0;
    for (const QString& word : text().split(QRegularExpression(QStringLiteral("\\s+"))))
        widest = std::max(widest, fontMetrics().horizontalAdvance(word));
    const QMargins c = contentsMargins();
    return {widest + c.left() + c.right() + 2 * margin(),
            std::min(heightForWidth(QWIDGETSIZE_MAX), sizeHint().height())};
}

void SpacedLabel::paintEvent(QPaintEvent* event) {
    if (!wordWrap()) return QLabel::paintEvent(event);
    QPainter painter(this);
    drawFrame(&painter);
    style()->drawItemText(&painter, textRect(contentsRect()), flags(), palette(), isEnabled(),
                          joined(), foregroundRole());
}
