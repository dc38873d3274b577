// The panel's two motions. Each step switches the other motion off, so that
// whichever timer ticks first after both were switched on wins.
#include <QTimer>

#include <algorithm>

#include "panel/message_timer.h"
#include "panel/user_form.h"

namespace quorel {

namespace {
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
    setTimerEnabled(*Timer1, Top() < 1);
}

void TUserForm::Timer2Timer() {
    setTimerEnabled(*Timer1, false);
    setTop(std::max(Top() - FSpeed, kLowestTop));
    setTimerEnabled(*Timer2, Top() + Height() >= 0);
    if (!Timer2->isActive()) {
        Close();
        if (!FCommand.empty()) RunCommand();
    }
}

void TUserForm::RollUp(const std::string& command) {
    FCommand = command;
    setTimerEnabled(*Timer2, true);
}

}  // namespace quorel
