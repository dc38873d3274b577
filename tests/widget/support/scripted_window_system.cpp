/*
 * Stands in for the window system with calls that do nothing, return fixed answers or follow the
 * script's public fields. Three questions can be held back: the keyboard's hand-over, the work
 * screen and a launch's activation. Each keeps its callbacks in a member until the matching answer
 * method runs them, on the caller's stack and without an event loop.
 */
#include "widget/support/scripted_window_system.h"

#include <utility>

namespace quorel::test {

void ScriptedWindowSystem::makeStripEdge(QWidget& /*edge*/) {}
void ScriptedWindowSystem::lieAlongTopEdge(QWidget& /*edge*/) {}
void ScriptedWindowSystem::setHome(QWidget& /*strip*/) {}
void ScriptedWindowSystem::removeStripEdge(QWidget& /*edge*/, const std::function<void()>& remove) {
    remove();
}
void ScriptedWindowSystem::makeMenuPanel(QWidget& /*panel*/) {}
void ScriptedWindowSystem::watchClicksElsewhere(std::function<void()> /*clicked*/) {}

void ScriptedWindowSystem::keyboardTaken() {}
bool ScriptedWindowSystem::keyboardReleased() {
    if (keyboardGoesBack && answersHandOverLater) handOverWaits_ = true;
    return keyboardGoesBack;
}

void ScriptedWindowSystem::handedTo(QWidget& /*window*/) {}
void ScriptedWindowSystem::takeFocus(QWidget& /*window*/) {}
void ScriptedWindowSystem::moveFocus(QWidget& /*from*/, QWidget& /*to*/) {}
bool ScriptedWindowSystem::stripTakesKeyboardAtStart(QWidget& /*strip*/) { return true; }
bool ScriptedWindowSystem::panelHoldsKeyboard(const QWidget& /*panel*/) { return false; }
bool ScriptedWindowSystem::reportsFocusLossLate() { return false; }

// While callbacks are being drained the flag is already down, so a nested call runs at once, ahead
// of those still queued.
void ScriptedWindowSystem::afterHandOver(std::function<void()> then) {
    if (!handingOver()) {
        then();
        return;
    }
    waiting_.push_back(std::move(then));
}
bool ScriptedWindowSystem::handingOver() const { return handOverWaits_; }

// Each callback leaves the queue before it runs, because it may hand the keyboard back and queue
// more. If the first of two does so with both flags set, the second stays for the next answer.
void ScriptedWindowSystem::answerHandOver() {
    handOverWaits_ = false;
    while (!handOverWaits_ && !waiting_.empty()) {
        const std::function<void()> next = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
        next();
    }
}

// The dialogs' focus is Qt's own.
QWidget* ScriptedWindowSystem::dialogOpening() { return nullptr; }
void ScriptedWindowSystem::dialogClosing(QWidget& /*dialog*/, QWidget* /*cameFrom*/) {}
void ScriptedWindowSystem::dialogShown(QWidget& /*dialog*/, QWidget& /*owner*/) {}
void ScriptedWindowSystem::dialogHidden(QWidget& /*dialog*/) {}

void ScriptedWindowSystem::findWorkScreen(std::function<void(ScreenArea)> found) {
    if (screenTellsLater) {
        screenFound_ = std::move(found);
        return;
    }
    found(workScreen);
}

void ScriptedWindowSystem::answerWorkScreen() {
    // The slot is emptied before the call, so a question asked from inside the callback is kept
    // for the next answer.
    if (const std::function<void(ScreenArea)> found = std::exchange(screenFound_, {}))
        found(workScreen);
}

}  // namespace quorel::test

namespace quorel::test {

void ScriptedWindowSystem::askActivation(QWidget& /*window*/, const std::string& name,
                                         std::uint64_t inputTime,
                                         std::function<void(LaunchActivation)> ready) {
    // Recorded before the callback can run, so the callback already finds its own question in the
    // list.
    activationsAsked.push_back({name, inputTime});
    if (activationTellsLater) {
        activationReady_ = std::move(ready);
    } else {
        ready(activation);
    }
}

// Passes on its argument, not the `activation` field; with no question waiting it does nothing.
void ScriptedWindowSystem::answerActivation(LaunchActivation answer) {
    if (activationReady_) std::exchange(activationReady_, nullptr)(std::move(answer));
}

}  // namespace quorel::test
