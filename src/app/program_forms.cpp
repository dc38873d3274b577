#include "app/program_forms.h"

#include <QEvent>
#include <QTimer>

#include <utility>

#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/qt/desktop_look.h"
#include "platform/qt/dialog_place.h"
#include "strip/about_form.h"
#include "strip/main_form.h"
#include "strip/program_icon.h"

namespace quorel {

namespace {
// How long the start waits for the strip's first frame before it goes on
// without it (a window manager that never maps the strip).
constexpr int kFirstFrameBoundMs = 1000;
}  // namespace

ProgramForms::ProgramForms(Platform& platform, WindowSystem& windows)
    : platform_(platform), windows_(windows), look_(std::make_unique<DesktopLook>(platform)) {
    mainForm_ = std::make_unique<TMainForm>(platform_, windows_);
    MainForm = mainForm_.get();
    // Seen before the strip's own handlers: its first frame, and a trigger
    // that comes before the other forms exist.
    mainForm_->installEventFilter(this);
    mainForm_->setAboutFormMaker([this] {
        aboutForm_ = std::make_unique<TAboutForm>(platform_, windows_);
        AboutForm = aboutForm_.get();
        aboutForm_->installEventFilter(this);
    });
    startBound_ = new QTimer(this);
    startBound_->setSingleShot(true);
    connect(startBound_, &QTimer::timeout, this, [this] { completeStart(); });
    startBound_->start(kFirstFrameBoundMs);
    mainForm_->show();
}

ProgramForms::~ProgramForms() {
    if (mainForm_) mainForm_->removeEventFilter(this);
    AboutForm = nullptr;
    UserForm = nullptr;
    MainForm = nullptr;
    aboutForm_.reset();
    userForm_.reset();
    mainForm_.reset();
    look_.reset();
}

bool ProgramForms::started() const { return timerStarted_ && !mainForm_->Timer1->isActive(); }

bool ProgramForms::eventFilter(QObject* watched, QEvent* event) {
    if (watched == aboutForm_.get() && event->type() == QEvent::Hide && !event->spontaneous()) {
        // Shown once per run: once closed, the box goes, and its memory with it.
        QTimer::singleShot(0, this, [this] { releaseAboutForm(); });
    }
    if (watched == mainForm_.get() && !completing_) {
        switch (event->type()) {
            case QEvent::Paint:
                // The rest of the start follows once this frame is out.
                QTimer::singleShot(0, this, [this] { completeStart(); });
                break;
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
                // The strip's handler reaches the panel.
                guarded(platform_, [&] { createForms(); });
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void ProgramForms::createForms() {
    if (!userForm_) {
        useProgramIcon();
        userForm_ = std::make_unique<TUserForm>(platform_, windows_);
        UserForm = userForm_.get();
        userForm_->setFocusHome(mainForm_.get());
        // The panel's dialogs open on its monitor, above it.
        setDialogOwner(userForm_.get());
    }
}

void ProgramForms::releaseAboutForm() {
    if (!aboutForm_ || aboutForm_->isVisible()) return;
    AboutForm = nullptr;
    aboutForm_.reset();
}

void ProgramForms::completeStart() {
    // The failure box of a step below runs an event loop of its own, in
    // which the other ways here come round again.
    if (completing_) return;
    completing_ = true;
    startBound_->stop();
    guarded(platform_, [&] { createForms(); });
    guarded(platform_, [&] { mainForm_->UpdateLoadLine(); });
    // The start-up step reaches the other two forms.
    if (!formsCreated()) return;
    timerStarted_ = true;
    // After the strip's own handler of the tick: the deferred step is done.
    connect(mainForm_->Timer1, &QTimer::timeout, this, [this] {
        if (whenStarted_) QTimer::singleShot(0, this, std::exchange(whenStarted_, {}));
    });
    mainForm_->Timer1->start();
}

}  // namespace quorel
