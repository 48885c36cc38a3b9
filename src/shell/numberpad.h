// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QWidget>

#include <array>
#include <memory>

class QScreen;

// Whether the drills bring their number pad: always on a touch screen, elsewhere as the family
// chose on the main menu (off at first).
class PadChoice {
public:
    explicit PadChoice(std::unique_ptr<QSettings> settings);
    // The user's settings of this program.
    static std::unique_ptr<PadChoice> ofUser();

    bool chosen() const { return chosen_; }
    void setChosen(bool on);
    bool wanted() const { return chosen_ || touchScreen(); }

    // Whether an input device of the machine is a touch screen now.
    static bool touchScreen();

private:
    std::unique_ptr<QSettings> settings_;
    bool chosen_;
};

// Digits, erase and "こたえる" for a child without a keyboard, in a small window of its own that
// stands beside the window it types into and follows it. A key works when it is pressed, once,
// however long it is held; while one key is held, a second finger or the mouse presses nothing.
// The pad never takes the focus, so the keyboard keeps typing into the box as before.
class NumberPad : public QWidget {
    Q_OBJECT
public:
    // Types into `box`, a control of `anchor`, through the same key events the keyboard sends.
    NumberPad(QWidget* anchor, QWidget* box);
    ~NumberPad() override;

    enum Key { Erase = 10, Enter = 11 };
    // Key(0) to Key(9), Key(10) "←", Key(11) "こたえる".
    std::array<QPushButton*, 12> Keys{};

    // The side of a key in logical pixels: a little over 12 mm on this screen.
    static int keySide(const QScreen* screen);
    // The width the pad takes beside its window, frame and gap included, for whoever places
    // the window; an estimate of the frame until the pad has been shown.
    int sideWidth() const;
    // Places the pad at the window's right, or its left when the right has no room.
    void follow();
    // Shows the pad beside its window, above it; the window shown brings it by itself.
    void appear();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    int keyAt(QPoint p) const;
    void press(int key);
    void release();
    void type(int key);
    void followLater();
    void standOver(QWidget* top);

    QPointer<QWidget> anchor_;
    QPointer<QWidget> box_;
    QPointer<QWidget> watchedWindow_;  // the anchor's own window, when it sits in another one
    int held_ = -1;                    // the key held down, if any
    int heldPoint_ = -1;               // the touch point holding it; -1 the mouse
    bool followPending_ = false;
};
