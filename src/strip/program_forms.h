#pragma once
// The program's three forms and its start: the one owner of the trigger
// strip MainForm, the menu panel UserForm and the About box AboutForm, used
// by main and by the widget tests alike.
//
// Calling sequence:
//
//   QApplication application(...);    // the title "Quorel" set before
//   LinuxPlatform platform;
//   ProgramForms forms(platform);      // MainForm created and shown
//   QApplication::exec();
//   // ~ProgramForms: the references cleared, the forms destroyed
//
// The start, in this order:
//
//   1. MainForm is created (its FormCreate lays it out and installs the
//      reaction to a loss of activation) and shown at once: the strip is the
//      first window on the screen.
//   2. Once the strip has painted its first frame, UserForm and then
//      AboutForm are created. A click or key on the strip that comes first
//      creates them before it is handled; so does a strip that never paints,
//      a second after the start.
//   3. The start-up entry (UpdateLoadLine) runs. A failure is shown in the
//      failure box and the start goes on.
//   4. Timer1 of the strip is started; its first tick, 10 ms later, is the
//      deferred start-up step (Timer1Timer: CheckIniFile, then the About box
//      unless switched off).
//
// The references: MainForm is valid from step 1, UserForm and AboutForm
// from step 2, all three until the owner is destroyed, which clears them
// before it destroys the forms. Until step 2 UserForm and AboutForm are
// null, and everything of the strip that can run then (the reaction to a
// loss of activation, its activation change) leaves them alone. No
// start-up step runs before the three forms exist: a failure box's own
// event loop can never run a step that reaches a form not there yet.
//
// Error handling: a failure in any step is shown in the failure box
// (guarded()); the steps after it still run.

#include <QObject>

#include <memory>

class QEvent;
class QTimer;

namespace quorel {

class Platform;
class TAboutForm;
class TMainForm;
class TUserForm;

class ProgramForms : public QObject {
public:
    explicit ProgramForms(Platform& platform);
    ~ProgramForms() override;
    ProgramForms(const ProgramForms&) = delete;
    ProgramForms& operator=(const ProgramForms&) = delete;

    // Step 2 is done: all three references are valid.
    bool formsCreated() const { return userForm_ != nullptr && aboutForm_ != nullptr; }
    // Step 4 is done: the deferred start-up step has run.
    bool started() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createForms();
    // Steps 2 to 4, once; a later call does nothing.
    void completeStart();

    Platform& platform_;
    std::unique_ptr<TMainForm> mainForm_;
    std::unique_ptr<TUserForm> userForm_;
    std::unique_ptr<TAboutForm> aboutForm_;
    QTimer* startBound_ = nullptr;  // step 2 at the latest, when the strip never paints
    bool completing_ = false;
    bool timerStarted_ = false;
};

}  // namespace quorel
