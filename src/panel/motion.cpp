// The panel's two motions. Each step switches the other motion off, so that
// whichever timer ticks first after both were switched on wins. A motion
// steps once per frame of the panel's screen; its first step runs at once
// (FormShow runs one slide-in step itself), so the panel shows at the click.
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "panel/frame_interval.h"
#include "panel/message_timer.h"
#include "panel/user_form.h"

namespace quorel {

namespace {

// One frame of the screen the panel drops on.
int frameOfPanelScreen(const TUserForm& panel) {
    const QPoint centre(panel.Left() + panel.Width() / 2, 0);
    const QScreen* screen = QGuiApplication::screenAt(centre);
    if (screen == nullptr) screen = panel.screen();
    return frameIntervalMs(screen != nullptr ? screen->refreshRate() : 0.0);
}

// Switches a motion's timer on at the frame rate, or off.
void runEachFrame(const TUserForm& panel, QTimer& timer, bool enabled) {
    if (enabled && !timer.isActive()) timer.setInterval(frameOfPanelScreen(panel));
    setTimerEnabled(timer, enabled);
}

// A hidden panel still takes a slide-out step at every loss of activation;
// a floor keeps that from running Top past the integer range. It lies far
// below any place where the panel could be seen.
constexpr int kLowestTop = -(1 << 30);
}  // namespace

void TUserForm::Timer1Timer() {
    setTimerEnabled(*Timer2, false);
    if (Top() < 1 - FSpeed) {
        setTop(Top() + FSpeed);
    } else {
        setTop(1);
    }
    runEachFrame(*this, *Timer1, Top() < 1);
}

void TUserForm::Timer2Timer() {
    setTimerEnabled(*Timer1, false);
    setTop(std::max(Top() - FSpeed, kLowestTop));
    // Off the screen, the panel stays shown until the launch's activation is
    // in (the window system answers within its bound).
    runEachFrame(*this, *Timer2, Top() + Height() >= 0 || AwaitsLaunchActivation());
    // A close under way runs the command FCommand names when it ends.
    if (!Timer2->isActive() && !Closing()) {
        Close([this] {
            if (!FCommand.empty()) RunCommand();
        });
    }
}

void TUserForm::RollUp(const std::string& command) {
    FCommand = command;
    commandText_.clear();
    // A new roll-up has a choice of its own, or none: an activation still
    // asked for is for nothing.
    ++activationAsked_;
    activation_ = LaunchActivation{};
    runEachFrame(*this, *Timer2, true);
}

}  // namespace quorel
