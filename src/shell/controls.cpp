// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/controls.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariant>

namespace ui {

namespace {
constexpr const char* placeProperty = "twipsPlace";
constexpr const char* pointsProperty = "fontPoints";
}  // namespace

QColor toColor(Bgr c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

void place(QWidget* w, const twips::Rect& r) {
    w->setGeometry(twips::toPixels(r));
    w->setProperty(placeProperty, QRectF(r.left, r.top, r.width, r.height));
}

twips::Rect placeOf(const QWidget* w) {
    const QRectF r = w->property(placeProperty).toRectF();
    return {r.x(), r.y(), r.width(), r.height()};
}

void setFont(QWidget* w, const fonts::Spec& spec) {
    w->setFont(fonts::font(spec));
    w->setProperty(pointsProperty, spec.points);
}

double fontPointsOf(const QWidget* w) {
    return w->property(pointsProperty).toDouble();
}

void setFontPoints(QWidget* w, double points) {
    QFont f = w->font();
    f.setPixelSize(twips::fontPixels(points));
    w->setFont(f);
    w->setProperty(pointsProperty, points);
}

QLabel* makeLabel(QWidget* parent, const QString& name, const twips::Rect& r,
                  const QString& caption, const LabelStyle& style) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    place(label, r);
    setFont(label, style.font);
    label->setAlignment(style.align);
    label->setTextFormat(Qt::PlainText);
    if (style.border) {
        label->setFrameShape(QFrame::Box);
        label->setFrameShadow(QFrame::Plain);
        label->setLineWidth(1);
    }
    QPalette p = label->palette();
    if (style.text) p.setColor(QPalette::WindowText, toColor(*style.text));
    label->setPalette(p);
    if (style.back) setBack(label, *style.back);
    return label;
}

void setBack(QLabel* label, Bgr colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, toColor(colour));
    label->setPalette(p);
    label->setAutoFillBackground(true);
}

GraphicalButton::GraphicalButton(QWidget* parent, const QString& name, const twips::Rect& r,
                                 const QString& caption, Bgr back, const fonts::Spec& font)
    : QPushButton(caption, parent) {
    setObjectName(name);
    place(this, r);
    ui::setFont(this, font);
    setBackColour(back);
}

void GraphicalButton::setBackColour(Bgr colour) {
    back_ = colour;
    // A style sheet is the one face colour every style honours; the bevel is drawn from it.
    const QString c = toColor(colour).name();
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                 " border: 2px outset %1; padding: 0px; }"
                                 "QPushButton:pressed { border-style: inset; }"
                                 "QPushButton:focus { border-color: %2; }")
                      .arg(c, toColor(colour).darker(140).name()));
}

void GraphicalButton::setPicture(const QPixmap& picture, const QString& fallback) {
    if (picture.isNull()) {
        setIcon({});
        setText(fallback);
        return;
    }
    setText({});
    setIcon(QIcon(picture));
    setIconSize(picture.size());
}

ImageBox::ImageBox(QWidget* parent, const QString& name, const twips::Rect& r, bool stretch)
    : QLabel(parent), stretch_(stretch) {
    setObjectName(name);
    place(this, r);
    setScaledContents(stretch);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ImageBox::setPicture(const QPixmap& picture, const QString& fallback) {
    if (picture.isNull()) {
        clear();
        setText(fallback);
        setAlignment(Qt::AlignCenter);
        return;
    }
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setPixmap(picture);
    if (stretch_) return;
    // The box now is the picture's size, and that is what an enlargement scales.
    const twips::Rect r = placeOf(this);
    setProperty(placeProperty, QRectF(r.left, r.top, picture.width() * twips::perPixel,
                                      picture.height() * twips::perPixel));
    resize(picture.size());
}

void ImageBox::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

Shape::Shape(QWidget* parent, const QString& name, const twips::Rect& r, const Style& style)
    : QWidget(parent), style_(style) {
    setObjectName(name);
    place(this, r);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, style_.rounded);
    switch (style_.fill) {
        case Fill::None:
            p.setBrush(Qt::NoBrush);
            break;
        case Fill::Solid:
            p.setBrush(toColor(style_.fillColour));
            break;
        case Fill::HorizontalLines:
            p.setBrush(QBrush(toColor(style_.fillColour), Qt::HorPattern));
            break;
    }
    if (style_.border)
        p.setPen(QPen(toColor(*style_.border), 1));
    else
        p.setPen(Qt::NoPen);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (style_.rounded) {
        // The corner follows the shorter side, as a rounded frame's usually does.
        const qreal radius = std::min(box.width(), box.height()) / 6;
        p.drawRoundedRect(box, radius, radius);
    } else {
        p.drawRect(box);
    }
}

AnswerBox::AnswerBox(QWidget* parent, const QString& name, const twips::Rect& r,
                     const fonts::Spec& font)
    : QTextEdit(parent) {
    setObjectName(name);
    place(this, r);
    ui::setFont(this, font);
    setAcceptRichText(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setTabChangesFocus(true);
    document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    document()->setDocumentMargin(2);
    setBack(0xFFFFFF);
}

QVariant AnswerBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return false;
    return QTextEdit::inputMethodQuery(query);
}

void AnswerBox::setBack(Bgr colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, toColor(colour));
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void AnswerBox::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) emit enterPressed();
    QTextEdit::keyPressEvent(e);
}

}  // namespace ui
