#pragma once
// The program's three forms and its start: the one owner of the trigger
// strip MainForm, the menu panel UserForm and the About box AboutForm, used
// by main and by the widget tests alike.
//
// Calling sequence:
//
//   QApplication application(...);    // the title "Quorel" set before
//   std::unique_ptr<WindowSystem> windows = makeWindowSystem(display);
//   LinuxPlatform platform(*windows);
//   ProgramForms forms(platform, *windows);   // MainForm created and shown
//   QApplication::exec();
//   // ~ProgramForms: the references cleared, the forms destroyed
//
// The start, in this order:
//
//   1. MainForm is created (its FormCreate lays it out and installs the
//      reaction to a loss of activation) and shown at once: the strip is the
//      first window on the screen.
//   2. Once the strip has painted its first frame, UserForm is created. A
//      click or key on the strip that comes first creates it before it is
//      handled; so does a strip that never paints, a second after the start.
//   3. The start-up entry (UpdateLoadLine) runs. A failure is shown in the
//      failure box and the start goes on.
//   4. Timer1 of the strip is started; its first tick, 10 ms later, is the
//      deferred start-up step (Timer1Timer: CheckIniFile, then the About box
//      unless switched off). AboutForm is created there, when it is first
//      shown, and destroyed once it is closed: it shows once per run, and
//      its fonts, picture and text would otherwise be the largest part of
//      the program's memory at rest.
//
// The references: MainForm is valid from step 1, UserForm from step 2,
// each until the owner is destroyed, which clears them before it destroys
// the forms; AboutForm while the box shows (cleared, after the handler that
// closed it, before it is destroyed). Until then they are
// null, and everything of the strip that can run before (the reaction to a
// loss of activation, its activation change, a click) leaves them alone.
// No start-up step runs before MainForm and UserForm exist: a failure box's
// own event loop can never run a step that reaches a form not there yet.
//
// Error handling: a failure in any step is shown in the failure box
// (guarded()); the steps after it still run.

#include <QObject>

#include <functional>
#include <memory>

class QEvent;
class QTimer;

namespace quorel {

class DesktopLook;
class Platform;
class TAboutForm;
class TMainForm;
class TUserForm;
class WindowSystem;

class ProgramForms : public QObject {
public:
    // The forms are windows of `windows`, which hands the keyboard on.
    ProgramForms(Platform& platform, WindowSystem& windows);
    ~ProgramForms() override;
    ProgramForms(const ProgramForms&) = delete;
    ProgramForms& operator=(const ProgramForms&) = delete;

    // Step 2 is done: MainForm and UserForm are valid.
    bool formsCreated() const { return userForm_ != nullptr; }
    // Step 4 is done: the deferred start-up step has run.
    bool started() const;
    // Called once the start's steps are done and its event loop is idle,
    // for work that is to wait until the program is on the screen.
    void whenStarted(std::function<void()> then) { whenStarted_ = std::move(then); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createForms();
    void releaseAboutForm();
    // Steps 2 to 4, once; a later call does nothing.
    void completeStart();

    Platform& platform_;
    WindowSystem& windows_;
    // Light or dark as the desktop prefers, from before the first form on.
    std::unique_ptr<DesktopLook> look_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TUserForm> userForm_;
    std::unique_ptr<TAboutForm> aboutForm_;
    QTimer* startBound_ = nullptr;  // step 2 at the latest, when the strip never paints
    bool completing_ = false;
    bool timerStarted_ = false;
    std::function<void()> whenStarted_;
};

}  // namespace quorel
