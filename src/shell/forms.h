// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "shell/colours.h"
#include "shell/module1.h"
#include "shell/sound.h"
#include "shell/twips.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class Clock;
class Random;
class PictureStore;
class SoundChoice;
class PadChoice;
class Forms;
class NameChoice;
class Backdrop;

// The program's windows, by their numbers.
enum class FormId { Form1, Form6, Form8, Form9, Form10, Form11, Form12 };

// The number a window goes by in the shared record (helpfrom): 8 for Form8 and so on.
int numberOf(FormId id);

// A top-level window of the program: fixed inner size, caption, back colour and icon. On a
// screen too small for it, the window and everything in it are drawn smaller by one factor,
// just enough for the window and its title bar to fit.
class FormBase : public QWidget {
    Q_OBJECT
public:
    FormBase(Forms& forms, FormId id, double innerWidth = 11880, double innerHeight = 8400,
             Bgr back = colours::windowBack);
    FormId id() const { return id_; }

    // Runs once, when the window is loaded, before it is first shown.
    virtual void Form_Load() {}

    // The inner area in twips.
    double innerWidth() const { return innerWidth_; }
    double innerHeight() const { return innerHeight_; }
    void setInnerSize(double width, double height);
    // Twips that one unit of the window's own drawing covers; 1 as designed.
    double unitTwips() const { return unitTwips_; }
    void setUnitTwips(double t);
    // Screen pixels per designed pixel: 1, or less where the screen is too small.
    double fit() const { return fit_; }
    void setFit(double f);
    // Screen pixels per unit of the window's own drawing, for its paintEvent.
    double pixelsPerUnit() const { return unitTwips_ * fit_ / twips::perPixel; }
    // The window's inner size in pixels as designed, before any fitting.
    QSizeF designedPixels() const {
        return {innerWidth_ / twips::perPixel, innerHeight_ / twips::perPixel};
    }
    // Pixels a window of its own takes at this window's right (the number pad): the two are
    // placed side by side where the screen has room for both.
    int sideRoom() const { return sideRoom_; }
    void setSideRoom(int pixels) { sideRoom_ = pixels; }

    Forms& forms;  // the registry that loaded this window
    Module1& m;    // the shared record

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    // Draws the controls and the window's own drawing at another factor for a while, the
    // window's size left alone: a print of the window as designed.
    void drawControlsAt(double f);

private:
    FormId id_;
    double innerWidth_;
    double innerHeight_;
    double unitTwips_ = 1;
    double fit_ = 1;
    int sideRoom_ = 0;
    bool frameSeen_ = false;  // the window manager's frame has been measured on this window
};

// Loads, shows, hides and unloads the windows. Showing a window that is not loaded creates it
// and runs its Form_Load; showing a loaded one only makes it visible again.
class Forms {
public:
    using Factory = std::function<FormBase*(Forms&)>;

    Forms(Module1& module, PictureStore& pictures, const Clock& clock, Random& random);
    ~Forms();
    Forms(const Forms&) = delete;
    Forms& operator=(const Forms&) = delete;

    void define(FormId id, Factory factory);

    FormBase* show(FormId id);
    void hide(FormId id);
    // Safe from inside the window's own handlers: the widget goes once control returns.
    void unload(FormId id);
    FormBase* loaded(FormId id) const;
    template <class F>
    F* loadedAs(FormId id) const {
        return qobject_cast<F*>(loaded(id));
    }
    bool anyVisible() const;

    // Ends the program at once, every window closed and nothing asked.
    void end();
    void setEndHandler(std::function<void()> handler) { endHandler_ = std::move(handler); }

    // The title bar's close button: the window is unloaded, and the program ends when no window
    // is left to see, so that no invisible process stays behind.
    virtual void closedByUser(FormBase* form);

    // The screen's available area, and the frame the window manager puts around a window: as
    // last measured, or a usual one until a window has been shown.
    QRect room() const;
    QMargins frame() const { return frame_; }
    // Sizes the window to the room and centres it there, its title bar on the screen.
    void fitToScreen(FormBase* form);
    // A window's frame measured once it is on the screen; a window placed with another frame
    // than this is placed again.
    void frameMeasured(FormBase* form, QMargins frame);

    Module1& m;
    PictureStore& pictures;
    const Clock& clock;
    Random& random;

    // Who practises, chosen on the main menu; none in a program that keeps nothing.
    NameChoice* nameChoice() const { return names_; }
    void setNameChoice(NameChoice* names) { names_ = names; }
    // Told of every window just made, before it loads: what the windows add to, such as the
    // records a drill is kept in, attaches itself there.
    void setMadeHandler(std::function<void(FormBase*)> handler) { made_ = std::move(handler); }
    // Sound is optional: with no player, or no choice saying it is on, the windows are silent.
    void setSound(SoundPlayer* player, SoundChoice* choice) {
        sound_ = player;
        soundChoice_ = choice;
    }
    SoundChoice* soundChoice() const { return soundChoice_; }
    // Whether the drills bring the number pad: the family's choice, or a touch screen.
    void setPadChoice(PadChoice* choice) { padChoice_ = choice; }
    PadChoice* padChoice() const { return padChoice_; }
    bool padWanted() const;
    // Starts a sound and returns at once.
    void play(Sound sound);

    // Full screen, for a classroom or a small child: every window stands centred on a plain
    // backdrop that fills the screen, drawn at the largest factor that fits. F11 on any window
    // switches it; the machine-wide [display] fullscreen=true starts the program so.
    bool fullScreen() const { return fullScreen_; }
    void setFullScreen(bool on);
    void toggleFullScreen() { setFullScreen(!fullScreen_); }
    static bool fullScreenByMachine();
    // The backdrop's widget, while there is one.
    QWidget* backdrop() const;

private:
    NameChoice* names_ = nullptr;
    std::function<void(FormBase*)> made_;
    SoundPlayer* sound_ = nullptr;
    SoundChoice* soundChoice_ = nullptr;
    PadChoice* padChoice_ = nullptr;
    std::map<FormId, Factory> factories_;
    std::map<FormId, QPointer<FormBase>> loaded_;
    std::vector<QPointer<FormBase>> unloading_;
    std::function<void()> endHandler_;
    QMargins frame_{4, 28, 4, 4};

    friend class Backdrop;
    void intoBackdrop(FormBase* form);
    void outOfBackdrop(FormBase* form);
    void placeInBackdrop(FormBase* form);
    // The backdrop goes once no window stands on it, as when the program moves on.
    void backdropLater();
    bool fullScreen_ = false;
    std::unique_ptr<Backdrop> backdrop_;
};
