// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/controls.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// Builds a window's widgets from designed twip rectangles and draws them again at another factor
// without piling up rounding. place() and setFont() store the design as dynamic properties on each
// widget, and rescale() stores the factor on the window, then computes fresh pixels from those
// properties. Buttons and image boxes also remember what their picture measured, for applyScale().
// The answer box stands apart: its event handlers move the start of a long line between the
// document and aside_, so that both together are always the whole text.
constexpr const char* placeProperty = "twipsPlace";
constexpr const char* pointsProperty = "fontPoints";
constexpr const char* scaleProperty = "screenFit";  // on a window
}  // namespace

QColor toColor(Bgr c) {
    return QColor(redOf(c), greenOf(c), blueOf(c));
}

// The factor is found by walking up the parents, so the widget must already stand in its window
// when it is placed.
void place(QWidget* w, const twips::Rect& r) {
    w->setGeometry(twips::toPixels(r, scaleOf(w)));
    w->setProperty(placeProperty, QRectF(r.left, r.top, r.width, r.height));
}

// A widget that was never placed has no such property and yields a rectangle of zeros.
twips::Rect placeOf(const QWidget* w) {
    const QRectF r = w->property(placeProperty).toRectF();
    return {r.x(), r.y(), r.width(), r.height()};
}

void setFont(QWidget* w, const fonts::Spec& spec) {
    w->setFont(fonts::font(spec, scaleOf(w)));
    w->setProperty(pointsProperty, spec.points);
}

double fontPointsOf(const QWidget* w) {
    return w->property(pointsProperty).toDouble();
}

void setFontPoints(QWidget* w, double points) {
    QFont f = w->font();
    f.setPixelSize(twips::fontPixels(points, scaleOf(w)));
    w->setFont(f);
    w->setProperty(pointsProperty, points);
}

namespace {
// The window a control is drawn with: its own window, or the nearest drawn one it stands in
// (a window held full screen inside another).
const QWidget* hostOf(const QWidget* w) {
    // The walk starts at w itself, so a window is its own host, and a nested window that carries a
    // factor stops it before the outer one.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->isWindow() || p->property(scaleProperty).isValid()) return p;
    return w->window();
}
}  // namespace

// A window that rescale() has never touched has no factor and counts as 1.
double scaleOf(const QWidget* w) {
    const QVariant v = hostOf(w)->property(scaleProperty);
    return v.isValid() ? v.toDouble() : 1.0;
}

void rescale(QWidget* window, double scale) {
    // Stored before the loop, because setFontPoints() asks scaleOf() for the factor and would
    // otherwise still get the old one.
    window->setProperty(scaleProperty, scale);
    QList<QWidget*> all = window->findChildren<QWidget*>();
    // The window is in the list for its own default font; its geometry is left out below.
    all.prepend(window);
    for (QWidget* w : all) {
        // A dialog over the window is a window of its own, drawn by its own rules.
        if (w != window && hostOf(w) != window) continue;
        // The geometry is set directly, not through place(): the design stays as it is and only
        // its pixels change.
        const QVariant designed = w->property(placeProperty);
        if (designed.isValid() && w != window) {
            const QRectF r = designed.toRectF();
            w->setGeometry(twips::toPixels({r.x(), r.y(), r.width(), r.height()}, scale));
        }
        if (w->property(pointsProperty).isValid()) setFontPoints(w, fontPointsOf(w));
        if (auto* box = qobject_cast<ImageBox*>(w)) box->applyScale(scale);
        if (auto* button = qobject_cast<GraphicalButton*>(w)) button->applyScale(scale);
    }
}

QLabel* makeLabel(QWidget* parent, const QString& name, const twips::Rect& r,
                  const QString& caption, const LabelStyle& style) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(name);
    place(label, r);
    setFont(label, style.font);
    label->setAlignment(style.align);
    // Without this QLabel guesses the format, and a caption that looks like markup would be drawn
    // as rich text.
    label->setTextFormat(Qt::PlainText);
    if (style.border) {
        label->setFrameShape(QFrame::Box);
        label->setFrameShadow(QFrame::Plain);
        label->setLineWidth(1);
    }
    QPalette p = label->palette();
    if (style.text) p.setColor(QPalette::WindowText, toColor(*style.text));
    label->setPalette(p);
    // Comes after the text colour is set: setBack() starts from the label's current palette and so
    // keeps that colour.
    if (style.back) setBack(label, *style.back);
    return label;
}

void setBack(QLabel* label, Bgr colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::Window, toColor(colour));
    label->setPalette(p);
    // A child label does not paint its Window colour by itself; without the fill the parent would
    // show through.
    label->setAutoFillBackground(true);
}

GraphicalButton::GraphicalButton(QWidget* parent, const QString& name, const twips::Rect& r,
                                 const QString& caption, Bgr back, const fonts::Spec& font)
    : QPushButton(caption, parent) {
    setObjectName(name);
    place(this, r);
    // Qualified, because inside the class the plain name finds QWidget::setFont().
    ui::setFont(this, font);
    setBackColour(back);
}

// Replaces the whole style sheet, so rules that a caller has appended are gone and must be
// appended again after each call. The focus border is the face colour with its brightness divided
// by 1.4: a white face of 255 gets a border of about 182.
void GraphicalButton::setBackColour(Bgr colour) {
    back_ = colour;
    // A style sheet is the one face colour every style honours; the bevel is drawn from it.
    const QString c = toColor(colour).name();
    setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: black;"
                                 " border: 2px outset %1; padding: 0px; }"
                                 "QPushButton:pressed { border-style: inset; }"
                                 "QPushButton:focus { border-color: %2; }"
                                 // Greyed when it cannot be pressed, as a command button is.
                                 "QPushButton:disabled { color: #a0a0a0; }")
                      .arg(c, toColor(colour).darker(140).name()));
}

void GraphicalButton::setPicture(const QPixmap& picture, const QString& fallback) {
    if (picture.isNull()) {
        setIcon({});
        setText(fallback);
        // An empty size makes later applyScale() calls do nothing while the fallback text is
        // shown.
        pictureSize_ = {};
        return;
    }
    setText({});
    setIcon(QIcon(picture));
    // Must be set before applyScale(), which computes the icon size from it.
    pictureSize_ = picture.size();
    applyScale(scaleOf(this));
}

// Always works from the picture's own size, so repeated rescaling does not drift. A picture 33
// wide at factor 0.5 gives 16.5, which rounds to 17.
void GraphicalButton::applyScale(double scale) {
    if (pictureSize_.isEmpty()) return;
    setIconSize(QSize(static_cast<int>(std::lround(pictureSize_.width() * scale)),
                      static_cast<int>(std::lround(pictureSize_.height() * scale))));
}

ImageBox::ImageBox(QWidget* parent, const QString& name, const twips::Rect& r, bool stretch)
    : QLabel(parent), stretch_(stretch) {
    setObjectName(name);
    place(this, r);
    // With scaled contents QLabel fits the picture to the box by itself, so a stretched box needs
    // only its geometry changed on a rescale.
    setScaledContents(stretch);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ImageBox::setPicture(const QPixmap& picture, const QString& fallback) {
    // Kept at full size, since every scaled copy is made from it.
    picture_ = picture;
    if (picture.isNull()) {
        clear();
        setText(fallback);
        setAlignment(Qt::AlignCenter);
        return;
    }
    // Undoes the centring that an earlier fallback text may have left.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (stretch_) {
        setPixmap(picture);
        return;
    }
    // The box now is the picture's size, and that is what an enlargement scales.
    const twips::Rect r = placeOf(this);
    place(this,
          {r.left, r.top, picture.width() * twips::perPixel, picture.height() * twips::perPixel});
    // place() has only sized the box; this call is what puts the picture into it.
    applyScale(scaleOf(this));
}

void ImageBox::applyScale(double scale) {
    if (stretch_ || picture_.isNull()) return;
    // Unstretched, the picture keeps its own size against the design, so it shrinks with the
    // window, not with a frame that an enlargement may have grown around it.
    if (scale == 1) {
        setPixmap(picture_);
        return;
    }
    // At least one pixel each way, since scaling to an empty size would give a null pixmap: 3
    // pixels at factor 0.1 round to 0 and become 1.
    const QSize size(std::max(1, static_cast<int>(std::lround(picture_.width() * scale))),
                     std::max(1, static_cast<int>(std::lround(picture_.height() * scale))));
    setPixmap(picture_.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

// A click counts when the left button is let go inside the box, so dragging off before letting go
// cancels it.
void ImageBox::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

Shape::Shape(QWidget* parent, const QString& name, const twips::Rect& r, const Style& style)
    : QWidget(parent), style_(style) {
    setObjectName(name);
    place(this, r);
    // Clicks pass through to whatever lies beneath the shape.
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
    // Half a pixel in on each side puts the one-pixel pen on pixel centres and keeps it inside the
    // widget. A 100 by 40 shape draws a box of 99 by 39, with a corner radius of 39 / 6 = 6.5.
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
    // Only hidden: the horizontal bar still holds the scroll position, which bringBack() corrects.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::NoWrap);
    setTabChangesFocus(true);
    document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    document()->setDocumentMargin(2);
    setBack(0xFFFFFF);
}

// Answers that input methods are off here, whatever the base class would say; other queries, such
// as the cursor rectangle, still go to it.
QVariant AnswerBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled) return false;
    return QTextEdit::inputMethodQuery(query);
}

void AnswerBox::setBack(Bgr colour) {
    QPalette p = palette();
    p.setColor(QPalette::Base, toColor(colour));
    // Set along with the ground, so that a dark desktop theme cannot leave pale letters on a pale
    // box.
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

// QTextEdit::clear() is not virtual, so this must be called on an AnswerBox: through a base
// pointer only the document would be emptied, and text() would still return aside_.
void AnswerBox::clear() {
    aside_.clear();
    QTextEdit::clear();
}

bool AnswerBox::typingAtTheEnd() const {
    const QTextCursor c = textCursor();
    return !c.hasSelection() && c.atEnd();
}

// Works in a fixed order: announce Enter, bring the hidden start back if the key could reach it,
// let QTextEdit edit, then refill or fold. Bringing back after the edit would be too late, as Home
// or Select All would have seen only the visible part.
void AnswerBox::keyPressEvent(QKeyEvent* e) {
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    if (enter) emit enterPressed();
    if (!aside_.isEmpty()) {
        // Typed text, Backspace and Enter at the end touch only the end of the line; a modifier
        // alone touches nothing. Anything else may reach the start, so it must be there.
        const Qt::KeyboardModifiers m = e->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        constexpr Qt::Key locks[] = {Qt::Key_Shift,     Qt::Key_Control,  Qt::Key_Alt,
                                     Qt::Key_AltGr,     Qt::Key_Meta,     Qt::Key_Super_L,
                                     Qt::Key_Super_R,   Qt::Key_CapsLock, Qt::Key_NumLock,
                                     Qt::Key_ScrollLock};
        const bool modifierOnly =
            std::find(std::begin(locks), std::end(locks), e->key()) != std::end(locks);
        // Ctrl+A carries a control character, and an arrow key carries no text, so neither is
        // printable and both bring the start back.
        const bool printable = !e->text().isEmpty() && e->text().at(0).isPrint();
        const bool atEnd = m == Qt::NoModifier &&
                           (printable || enter || e->key() == Qt::Key_Backspace) &&
                           typingAtTheEnd();
        // Paste needs nothing brought back, as it inserts at the cursor; insertFromMimeData() then
        // folds the longer line.
        if (!atEnd && !modifierOnly && !e->matches(QKeySequence::Paste)) bringBack();
    }
    QTextEdit::keyPressEvent(e);
    if (e->key() == Qt::Key_Backspace) refill();
    foldAside();
}

void AnswerBox::mousePressEvent(QMouseEvent* e) {
    // Before the base class turns the click into a text position. The view does not move, so the
    // click still meets the character under the pointer.
    bringBack();
    QTextEdit::mousePressEvent(e);
}

void AnswerBox::mouseDoubleClickEvent(QMouseEvent* e) {
    bringBack();
    QTextEdit::mouseDoubleClickEvent(e);
}

void AnswerBox::contextMenuEvent(QContextMenuEvent* e) {
    // The menu's commands, such as Select All, must act on the whole text.
    bringBack();
    QTextEdit::contextMenuEvent(e);
}

void AnswerBox::insertFromMimeData(const QMimeData* source) {
    QTextEdit::insertFromMimeData(source);
    foldAside();
}

void AnswerBox::foldAside() {
    QTextDocument* doc = document();
    const int length = doc->characterCount() - 1;  // without the closing paragraph mark
    // Folds only past 128 characters and then leaves 64, so typing on folds once in about 65 keys
    // rather than at each one. At 129 characters, 65 go aside. With a single block the selected
    // text holds no paragraph separators.
    if (length <= 2 * keptInView || doc->blockCount() != 1 || !typingAtTheEnd()) return;
    QTextCursor c(doc);
    c.setPosition(length - keptInView, QTextCursor::KeepAnchor);
    // Appended, because the part taken out directly follows what is already aside.
    aside_ += c.selectedText();
    c.removeSelectedText();
    // The undo steps would bring back text that is now aside.
    doc->clearUndoRedoStacks();
}

// Acts once fewer than 64 characters are left and returns up to 64. From 63 shown and 200 aside it
// makes 127 and 136; 127 is still under the folding limit, so the foldAside() that follows does
// not take them out again.
void AnswerBox::refill() {
    QTextDocument* doc = document();
    if (aside_.isEmpty() || doc->characterCount() - 1 >= keptInView) return;
    const qsizetype n = std::min<qsizetype>(keptInView, aside_.size());
    // A new cursor stands at position 0, so the text goes in front while the user's own cursor
    // stays at the end.
    QTextCursor c(doc);
    c.insertText(aside_.right(n));
    aside_.chop(n);
    doc->clearUndoRedoStacks();
}

void AnswerBox::bringBack() {
    if (aside_.isEmpty()) return;
    QTextCursor start(document());
    // Measured before the insertion, as the reference for the scroll correction.
    const int before = cursorRect(start).left();
    start.insertText(aside_);
    const qsizetype n = aside_.size();
    aside_.clear();
    document()->clearUndoRedoStacks();
    // What was shown stays where it was: the line grew to the left.
    QTextCursor shown(document());
    shown.setPosition(static_cast<int>(n));
    QScrollBar* bar = horizontalScrollBar();
    // If the first shown character stood at x = 10 and the insertion pushed it to 650, the bar
    // moves on by 640 and the character is back at 10.
    bar->setValue(bar->value() + cursorRect(shown).left() - before);
}

}  // namespace ui
