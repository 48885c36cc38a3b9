// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/forms.h"

#include "shell/controls.h"
#include "shell/fonts.h"
#include "shell/largedisplay.h"
#include "shell/numberpad.h"
#include "shell/screenfit.h"
#include "shell/soundchoice.h"
#include "shell/systemsettings.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {
// Keeps the registry of windows and moves them through their life: a factory makes one on the
// first show, Form_Load prepares it, and unload takes it off the registry at once but deletes the
// widget later. Each window reports back to the registry when it is closed or its frame is first
// measured, and is then unloaded or placed again. In full screen the same windows become children
// of one backdrop and are scaled to it instead of to the free screen area. The program ends
// through end() once a closed window leaves none visible.
constexpr struct {
    FormId id;
    int number;
} numbers[] = {
    {FormId::Form1, 1},   {FormId::Form6, 6},   {FormId::Form8, 8},   {FormId::Form9, 9},
    {FormId::Form10, 10}, {FormId::Form11, 11}, {FormId::Form12, 12},
};
}  // namespace

// The plain screen behind the windows in full screen.
class Backdrop : public QWidget {
public:
    explicit Backdrop(Forms& forms) : QWidget(nullptr), forms_(forms) {
        setObjectName(QStringLiteral("Backdrop"));
        setWindowTitle(QStringLiteral("ロッカム百ます"));
        setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
        QPalette p = palette();
        p.setColor(QPalette::Window, QColor(0x3c, 0x44, 0x40));  // dark, plain, quiet
        setPalette(p);
        setAutoFillBackground(true);
        // F11 is each window's own; two here would stand in each other's way.
    }

protected:
    // Windows are placed again at each new size, as the backdrop may get its final size only after
    // they were put on it.
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        for (FormBase* form : findChildren<FormBase*>(Qt::FindDirectChildrenOnly))
            forms_.placeInBackdrop(form);
    }
    // Closed through the window manager: as the title bar's close button of the window shown.
    void closeEvent(QCloseEvent* e) override {
        // The backdrop itself refuses to close; the visible windows are closed instead, and the
        // last of them ends the program. The list is a copy and deletion is deferred, so unloading
        // inside the loop is possible.
        e->ignore();
        for (FormBase* form : findChildren<FormBase*>(Qt::FindDirectChildrenOnly))
            if (form->isVisible()) forms_.closedByUser(form);
    }

private:
    Forms& forms_;
};

// Gives 0 for an id without an entry in the table.
int numberOf(FormId id) {
    for (const auto& n : numbers)
        if (n.id == id) return n.number;
    return 0;
}

FormBase::FormBase(Forms& f, FormId id, double innerWidth, double innerHeight, Bgr back)
    : QWidget(nullptr), forms(f), m(f.m), id_(id) {
    setWindowTitle(QStringLiteral("ロッカム百ます"));
    setWindowIcon(QIcon(QStringLiteral(":/hyakumasu-64.png")));
    ui::setFont(this, {fonts::Face::Mincho, 9, false});
    setInnerSize(innerWidth, innerHeight);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(redOf(back), greenOf(back), blueOf(back)));
    setPalette(p);
    setAutoFillBackground(true);
    auto* f11 = new QShortcut(QKeySequence(Qt::Key_F11), this);
    connect(f11, &QShortcut::activated, this, [this] { forms.toggleFullScreen(); });
}

// Takes the designed size and applies the current factor, so a window resized while scaled down
// stays scaled.
void FormBase::setInnerSize(double width, double height) {
    innerWidth_ = width;
    innerHeight_ = height;
    setFixedSize(twips::toPixels(QSizeF(width, height), fit_));
}

void FormBase::setFit(double f) {
    if (f == fit_) return;
    // Sets fit_, which the size on the next line is computed from.
    drawControlsAt(f);
    setFixedSize(twips::toPixels(QSizeF(innerWidth_, innerHeight_), fit_));
}

// Leaves the window's size alone, so whoever changes the factor for a while has to call this again
// with the earlier one.
void FormBase::drawControlsAt(double f) {
    fit_ = f;
    ui::rescale(this, f);
    update();
}

void FormBase::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // The first time the window manager's frame shows around the window, its real size is known.
    if (frameSeen_ || !isVisible() || frameGeometry() == geometry()) return;
    // Set before the report, since frameMeasured may move the window and so bring control back
    // here.
    frameSeen_ = true;
    const QRect outer = frameGeometry(), inner = geometry();
    // Each margin is the distance between outer and inner edge: a frame starting at x 100 around
    // contents starting at 104 gives a left margin of 4.
    forms.frameMeasured(this,
                        QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                                 outer.right() - inner.right(), outer.bottom() - inner.bottom()));
}

void FormBase::setUnitTwips(double t) {
    unitTwips_ = t;
    update();
}

void FormBase::closeEvent(QCloseEvent* event) {
    event->accept();
    forms.closedByUser(this);
}

Forms::Forms(Module1& module, PictureStore& pics, const Clock& clk, Random& rng)
    : m(module), pictures(pics), clock(clk), random(rng), endHandler_([] {
          QCoreApplication::quit();
      }) {}

// Windows refer to this registry, so they go before it does. That includes unloaded ones whose
// deferred deletion the event loop has not reached; those already deleted have null pointers here,
// and deleting null does nothing.
Forms::~Forms() {
    for (auto& [id, form] : loaded_) delete form.data();
    for (auto& form : unloading_) delete form.data();
    backdrop_.reset();
}

void Forms::define(FormId id, Factory factory) {
    factories_[id] = std::move(factory);
}

FormBase* Forms::show(FormId id) {
    FormBase* form = loaded(id);
    if (!form) {
        const auto factory = factories_.find(id);
        if (factory == factories_.end()) return nullptr;
        form = factory->second(*this);
        // Registered before Form_Load, so that code run while loading can find this window, or
        // unload it.
        loaded_[id] = form;
        if (made_) made_(form);
        form->Form_Load();
        // Form_Load may already have moved on to another window.
        if (loaded(id) != form) return nullptr;
        // Fitted after loading, because Form_Load may change the inner size or the side room.
        fitToScreen(form);
    }
    if (fullScreen_) intoBackdrop(form);
    form->show();
    form->raise();
    form->activateWindow();
    return form;
}

void Forms::hide(FormId id) {
    if (FormBase* form = loaded(id)) form->hide();
    backdropLater();
}

void Forms::unload(FormId id) {
    const auto it = loaded_.find(id);
    if (it == loaded_.end()) return;
    QPointer<FormBase> form = it->second;
    // Taken off the registry first: from here on loaded() gives null, and a show() makes a fresh
    // window even while the old widget still waits for deletion.
    loaded_.erase(it);
    if (!form) return;
    // An unloaded window's timers must not tick again before the widget is gone.
    for (QTimer* timer : form->findChildren<QTimer*>()) {
        timer->stop();
        timer->blockSignals(true);
    }
    form->hide();
    form->deleteLater();
    // Drops the entries already deleted, so the list holds little more than the windows still
    // waiting.
    std::erase_if(unloading_, [](const QPointer<FormBase>& f) { return f.isNull(); });
    unloading_.push_back(form);
    backdropLater();
}

// Null both for an id not loaded and for a widget deleted elsewhere.
FormBase* Forms::loaded(FormId id) const {
    const auto it = loaded_.find(id);
    return it == loaded_.end() ? nullptr : it->second.data();
}

bool Forms::anyVisible() const {
    for (const auto& [id, form] : loaded_)
        if (form && form->isVisible()) return true;
    return false;
}

void Forms::end() {
    // The ids are copied because unload() erases from the map being walked.
    std::vector<FormId> ids;
    for (const auto& [id, form] : loaded_) ids.push_back(id);
    for (FormId id : ids) unload(id);
    endHandler_();
}

QRect Forms::room() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

// Windows on the backdrop are measured against it, the others against the screen's available area
// less the window manager's frame.
void Forms::fitToScreen(FormBase* form) {
    if (backdrop_ && form->parentWidget() == backdrop_.get()) return placeInBackdrop(form);
    const QRect r = room();
    // A window with its pad beside it is drawn smaller where both would not fit, never covered.
    const QSize free(std::max(1, r.width() - form->sideRoom()), r.height());
    form->setFit(screenfit::factor(form->designedPixels(), frame_, free));
    QPoint place = screenfit::framePlace(form->size(), frame_, r);
    // Side by side, the pair centred, where both fit; else the window centred as ever.
    const int outer = form->width() + frame_.left() + frame_.right();
    // An outer width of 808 and a pad of 300 in a room 1280 wide starting at 0 put the window at x
    // = (1280 - 808 - 300) / 2 = 86.
    if (form->sideRoom() > 0 && outer + form->sideRoom() <= r.width())
        place.setX(r.left() + (r.width() - outer - form->sideRoom()) / 2);
    form->move(place);
}

void Forms::frameMeasured(FormBase* form, QMargins frame) {
    // An unchanged frame needs no new placing; the first window to show a different one corrects
    // the value for those after it.
    if (frame == frame_) return;
    frame_ = frame;
    fitToScreen(form);
}

void Forms::closedByUser(FormBase* form) {
    unload(form->id());
    if (!anyVisible()) end();
}

bool Forms::fullScreenByMachine() {
    return systemsettings::flag(QStringLiteral("display/fullscreen"), false);
}

QWidget* Forms::backdrop() const {
    return backdrop_.get();
}

void Forms::setFullScreen(bool on) {
    if (on == fullScreen_) return;
    fullScreen_ = on;
    std::vector<FormBase*> forms;
    for (const auto& [id, form] : loaded_)
        if (form) forms.push_back(form);
    // The window in front last, so that it stays in front.
    std::stable_sort(forms.begin(), forms.end(), [](const FormBase* a, const FormBase* b) {
        return !a->isVisible() && b->isVisible();
    });
    for (FormBase* form : forms) on ? intoBackdrop(form) : outOfBackdrop(form);
    if (!on && backdrop_) backdrop_->hide();
}

void Forms::intoBackdrop(FormBase* form) {
    if (!backdrop_) backdrop_ = std::make_unique<Backdrop>(*this);
    if (form->parentWidget() == backdrop_.get()) return;
    // Visibility and focus are noted first, because setParent hides the widget.
    const bool shown = form->isVisible();
    const QPointer<QWidget> focus = form->focusWidget();
    if (!backdrop_->isVisible()) {
        // The backdrop opens on the screen the window is on.
        const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
        if (screen) backdrop_->setGeometry(screen->geometry());
        backdrop_->showFullScreen();
    }
    form->setParent(backdrop_.get());
    placeInBackdrop(form);
    // A hidden window changes parent but stays hidden.
    if (!shown) return;
    form->show();
    form->raise();
    backdrop_->activateWindow();
    if (focus) focus->setFocus();
}

void Forms::outOfBackdrop(FormBase* form) {
    if (!backdrop_ || form->parentWidget() != backdrop_.get()) return;
    const bool shown = form->isVisible();
    const QPointer<QWidget> focus = form->focusWidget();
    form->setParent(nullptr, Qt::Window);
    // Needs the new parent already set: fitToScreen would send a window still on the backdrop back
    // to placeInBackdrop.
    fitToScreen(form);
    if (!shown) return;
    form->show();
    form->activateWindow();
    if (focus) focus->setFocus();
}

void Forms::placeInBackdrop(FormBase* form) {
    const QSize screen = backdrop_->size();
    const int side = form->sideRoom();
    // The factor comes before the move, which reads the scaled size. On a screen 1920 wide, a
    // window of 1400 with 300 beside it lands at x = 110; the limit of 0 keeps its top left corner
    // in view.
    form->setFit(largedisplay::fullScreenFactor(form->designedPixels(), screen, side));
    form->move(std::max(0, (screen.width() - form->width() - side) / 2),
               std::max(0, (screen.height() - form->height()) / 2));
}

void Forms::backdropLater() {
    if (!backdrop_) return;
    // Waits until control is back in the event loop, since the next window may be shown just after
    // this one was hidden; only then is visibility checked. With the backdrop as context, the call
    // is dropped if the backdrop is deleted first.
    QTimer::singleShot(0, backdrop_.get(), [this] {
        for (const auto& [id, form] : loaded_)
            if (form && form->isVisible()) return;
        backdrop_->hide();
    });
}

// With no choice object set, the presence of a touch screen decides.
bool Forms::padWanted() const {
    return padChoice_ ? padChoice_->wanted() : PadChoice::touchScreen();
}

void Forms::play(Sound sound) {
    if (sound_ && soundChoice_ && soundChoice_->on()) sound_->play(sound);
}
