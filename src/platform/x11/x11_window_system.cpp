#include "platform/x11/x11_window_system.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "platform/x11/startup_notification.h"
#include "platform/x11/x11_stacking.h"
#include "platform/x11/x11_window_hints.h"

namespace quorel::x11 {

X11WindowSystem::X11WindowSystem() = default;
X11WindowSystem::~X11WindowSystem() = default;

// A dock before its place is set: its keeper holds the place from the first.
void X11WindowSystem::makeStripEdge(QWidget& edge) { makeDock(edge); }

// Qt's height of one logical pixel is as many device pixels as the
// monitor's factor; the strip is one device pixel, its whole width.
void X11WindowSystem::lieAlongTopEdge(QWidget& edge) { x11::lieAlongTopEdge(edge); }

void X11WindowSystem::setHome(QWidget& strip) { focus_.setHome(strip); }

void X11WindowSystem::removeStripEdge(QWidget& edge, const std::function<void()>& remove) {
    focus_.removeManagedWindow(edge, remove);
}

// The panel bypasses the window manager (its flags say so) and takes the
// focus itself when it shows (takeFocus).
void X11WindowSystem::makeMenuPanel(QWidget& /*panel*/) {}

// The window manager moves the focus to the window clicked: the program
// hears of it as a loss of activation.
void X11WindowSystem::watchClicksElsewhere(std::function<void()> /*clicked*/) {}

void X11WindowSystem::keyboardTaken() { focus_.keyboardTaken(); }
bool X11WindowSystem::keyboardReleased() { return focus_.keyboardReleased(); }
void X11WindowSystem::handedTo(QWidget& window) { focus_.handedTo(window); }
void X11WindowSystem::takeFocus(QWidget& window) { x11::takeFocus(window); }

void X11WindowSystem::moveFocus(QWidget& from, QWidget& to) {
    focusNow(to);
    focus_.awaitActive(from, to);
}

// Qt's activation of the strip gives it the X focus.
bool X11WindowSystem::stripTakesKeyboardAtStart(QWidget& /*strip*/) {
    return focus_.keyboardFreeAtStart();
}

bool X11WindowSystem::panelHoldsKeyboard(const QWidget& /*panel*/) { return false; }
bool X11WindowSystem::reportsFocusLossLate() { return x11::reportsFocusLossLate(); }

void X11WindowSystem::afterHandOver(std::function<void()> then) {
    focus_.afterHandOver(std::move(then));
}
bool X11WindowSystem::handingOver() const { return focus_.handingOver(); }

QWidget* X11WindowSystem::dialogOpening() { return focus_.dialogOpening().window; }

void X11WindowSystem::dialogClosing(QWidget& dialog, QWidget* cameFrom) {
    DialogFocus focus{cameFrom, false};
    focus_.dialogClosing(dialog, focus);
}

void X11WindowSystem::dialogShown(QWidget& dialog, QWidget& owner) {
    ownersUnder_[&dialog] = std::make_unique<KeptUnder>(owner, dialog);
}

void X11WindowSystem::dialogHidden(QWidget& dialog) { ownersUnder_.erase(&dialog); }

// Qt stamps an X input event with the server's time: the sequence's id
// carries it.
void X11WindowSystem::askActivation(QWidget& /*window*/, const std::string& name,
                                    std::uint64_t inputTime,
                                    std::function<void(LaunchActivation)> ready) {
    ready(beginStartupSequence(name, static_cast<std::uint32_t>(inputTime)));
}

// The X server tells where the pointer is at once; a pointer on no monitor
// counts as on the primary one.
void X11WindowSystem::findWorkScreen(std::function<void(ScreenArea)> found) {
    const QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    found({area.x(), area.y(), area.width(), area.height()});
}

}  // namespace quorel::x11
