// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QRadioButton>
#include <QStringList>
#include <QWidget>

// Texts that a window shows cut: a label or a button whose caption needs more room than the
// control has. A window is looked at as it is shown, so controls hidden at the moment are left
// out; call it again for each state that shows others.
namespace fits {

namespace detail {

inline QString name(const QWidget* w, const QString& text) {
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                      : w->objectName()) +
           QStringLiteral(" \"") + text + QStringLiteral("\"");
}

// Room a label's text needs inside its frame, margins and indent.
inline bool labelFits(const QLabel* l) {
    const QString text = l->text();
    if (text.isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) return true;
    const QRect room =
        l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QFontMetrics fm(l->font());
    if (l->wordWrap()) {
        const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 100000),
                                           int(l->alignment()) | Qt::TextWordWrap, text);
        return need.height() <= room.height() + 1;
    }
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return widest <= room.width() && lines * fm.lineSpacing() <= room.height() + fm.leading() + 2;
}

inline bool buttonFits(const QAbstractButton* b) {
    if (b->text().isEmpty()) return true;
    // A check box or radio button draws its mark beside the text: its hint says the room both need.
    if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b))
        return b->sizeHint().width() <= b->width();
    const QFontMetrics fm(b->font());
    int widest = 0;
    for (const QString& line : b->text().split(QLatin1Char('\n')))
        widest = std::max(widest, fm.horizontalAdvance(QString(line).remove(QLatin1Char('&'))));
    return widest + 4 <= b->width();
}

}  // namespace detail

// "name \"text\"" of each visible control under `top` whose text does not fit.
inline QStringList cutTexts(const QWidget* top) {
    QStringList cut;
    for (const QWidget* w : top->findChildren<const QWidget*>()) {
        if (!w->isVisibleTo(top) || w->window() != top->window()) continue;
        if (const auto* l = qobject_cast<const QLabel*>(w); l && !detail::labelFits(l))
            cut << detail::name(l, l->text());
        else if (const auto* b = qobject_cast<const QAbstractButton*>(w);
                 b && !detail::buttonFits(b))
            cut << detail::name(b, b->text());
    }
    return cut;
}

// Whether every text of the window is whole, the cut ones said; with HYAKUMASU_SHOTS set to a
// folder, the window is kept there as <name>-x<ratio>.png to look at.
inline bool wholeAndKept(QWidget* window, const char* name) {
    // A window grows to its new least size a turn of the event loop after its layout asks.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    const QStringList cut = cutTexts(window);
    if (!cut.isEmpty()) qWarning("cut: %s", qPrintable(cut.join(QStringLiteral(", "))));
    const QByteArray dir = qgetenv("HYAKUMASU_SHOTS");
    if (!dir.isEmpty())
        window->grab().save(QStringLiteral("%1/%2-x%3.png")
                                .arg(QString::fromLocal8Bit(dir), QLatin1String(name))
                                .arg(window->devicePixelRatio()));
    return cut.isEmpty();
}

}  // namespace fits
