#pragma once

#include "shell/colours.h"
#include "shell/module1.h"
#include "shell/twips.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class Clock;
class Random;
class PictureStore;
class Forms;
class RecordsWiring;

// The program's windows, by their numbers.
enum class FormId { Form1, Form6, Form8, Form9, Form10, Form11, Form12 };

// The number a window goes by in the shared record (helpfrom): 8 for Form8 and so on.
int numberOf(FormId id);

// A top-level window of the program: fixed inner size, caption, back colour and icon.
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

    Forms& forms;  // the registry that loaded this window
    Module1& m;    // the shared record

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    FormId id_;
    double innerWidth_;
    double innerHeight_;
    double unitTwips_ = 1;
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

    Module1& m;
    PictureStore& pictures;
    const Clock& clock;
    Random& random;

    // Where drills are kept and names chosen; none in a program that keeps nothing.
    RecordsWiring* recordsWiring() const { return records_; }
    void setRecordsWiring(RecordsWiring* records) { records_ = records; }

private:
    RecordsWiring* records_ = nullptr;
    std::map<FormId, Factory> factories_;
    std::map<FormId, QPointer<FormBase>> loaded_;
    std::vector<QPointer<FormBase>> unloading_;
    std::function<void()> endHandler_;
};
