// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"
#include "shell/fonts.h"
#include "shell/twips.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include <optional>

// Controls built from layout tables. Each remembers its designed twip rectangle, so that a window
// can rescale from the design rather than from rounded pixels.
namespace ui {

QColor toColor(Bgr c);

// Places a control at a twip rectangle and remembers it. The pixels follow its window's screen
// factor (1 unless the window is drawn smaller to fit the screen).
void place(QWidget* w, const twips::Rect& r);
twips::Rect placeOf(const QWidget* w);

// Gives a control (or a window its default font) its font and remembers the size in points,
// which pixels would round away.
void setFont(QWidget* w, const fonts::Spec& spec);
double fontPointsOf(const QWidget* w);
// Keeps face and weight.
void setFontPoints(QWidget* w, double points);

// The factor the window of w is drawn at: what place() and the fonts follow.
double scaleOf(const QWidget* w);
// Draws the window and every control in it again at a new factor, from their twip places,
// point sizes and pictures as designed; the window's own size is the caller's.
void rescale(QWidget* window, double scale);

struct LabelStyle {
    fonts::Spec font{};
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    std::optional<Bgr> back;  // none: transparent
    std::optional<Bgr> text;  // none: the system's window-text colour
    bool border = false;      // single line border
};

QLabel* makeLabel(QWidget* parent, const QString& name, const twips::Rect& r,
                  const QString& caption, const LabelStyle& style);

// Gives an opaque label its background colour.
void setBack(QLabel* label, Bgr colour);

// A push button whose face shows its back colour on every widget style.
class GraphicalButton : public QPushButton {
    Q_OBJECT
public:
    GraphicalButton(QWidget* parent, const QString& name, const twips::Rect& r,
                    const QString& caption, Bgr back, const fonts::Spec& font);
    void setBackColour(Bgr colour);
    Bgr backColour() const { return back_; }
    // Shows a picture as the whole face; an empty picture leaves the fallback text instead.
    void setPicture(const QPixmap& picture, const QString& fallback);
    void applyScale(double scale);

private:
    Bgr back_ = 0;
    QSize pictureSize_;  // as the picture has it; none without a picture
};

// A picture box that takes clicks. Unstretched it takes the size of its picture; stretched the
// picture fills the box.
class ImageBox : public QLabel {
    Q_OBJECT
public:
    ImageBox(QWidget* parent, const QString& name, const twips::Rect& r, bool stretch);
    // A picture that could not be read leaves the box at its design size, showing the fallback
    // text, so that a clickable icon still tells what it does.
    void setPicture(const QPixmap& picture, const QString& fallback = {});
    bool stretched() const { return stretch_; }
    void applyScale(double scale);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool stretch_;
    QPixmap picture_;  // as loaded, at its own size
};

// A drawn rectangle or rounded rectangle that lies behind the controls it frames.
class Shape : public QWidget {
    Q_OBJECT
public:
    enum class Fill { None, Solid, HorizontalLines };
    struct Style {
        bool rounded = false;
        std::optional<Bgr> border;  // none: no border
        Fill fill = Fill::None;
        Bgr fillColour = 0;
    };
    Shape(QWidget* parent, const QString& name, const twips::Rect& r, const Style& style);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    Style style_;
};

// The multi-line answer box. It keeps the input method off, so that a child's Japanese input
// mode cannot turn typed digits full-width; text that arrives full-width all the same is kept
// as it is.
//
// The text layout shapes a whole line again at every change, so a line typed on and on would
// cost more per key the longer it grows. While keys go on at the end of a single line, the part
// far to the left, long scrolled out of sight, is kept aside instead of in the document, and
// comes back before anything else could reach it (moving, selecting, a click). text() is always
// the whole text.
class AnswerBox : public QTextEdit {
    Q_OBJECT
public:
    AnswerBox(QWidget* parent, const QString& name, const twips::Rect& r, const fonts::Spec& font);
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void setBack(Bgr colour);
    QString text() const { return aside_ + toPlainText(); }
    void clear();

    // Characters the document keeps at least, once the line is long; the line is folded when it
    // is twice that.
    static constexpr int keptInView = 64;

signals:
    // Enter on either keyboard, before the box takes its line break.
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;

private:
    bool typingAtTheEnd() const;
    void foldAside();  // the start of a long line, out of the document
    void refill();     // a little of it back, as Backspace eats the line
    void bringBack();  // all of it back, the view kept where it was

    QString aside_;  // the start of the text, not in the document
};

}  // namespace ui
