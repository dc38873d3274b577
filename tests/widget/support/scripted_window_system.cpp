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
bool ScriptedWindowSystem::keyboardReleased() { return keyboardGoesBack; }

void ScriptedWindowSystem::handedTo(QWidget& /*window*/) {}
void ScriptedWindowSystem::takeFocus(QWidget& /*window*/) {}
void ScriptedWindowSystem::moveFocus(QWidget& /*from*/, QWidget& /*to*/) {}
bool ScriptedWindowSystem::stripTakesKeyboardAtStart(QWidget& /*strip*/) { return true; }
bool ScriptedWindowSystem::panelHoldsKeyboard(const QWidget& /*panel*/) { return false; }
bool ScriptedWindowSystem::reportsFocusLossLate() { return false; }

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
    if (const std::function<void(ScreenArea)> found = std::exchange(screenFound_, {}))
        found(workScreen);
}

}  // namespace quorel::test
