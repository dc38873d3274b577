#pragma once
// The window system on X11: the strip's parts as EWMH docks kept in place
// (x11_dock_keeper.h), the panel as a window no window manager stacks, which
// steps under the program's dialogs (x11_stacking.h), and the keyboard
// handed over through the focus keeper (focus_keeper.h says how). The
// monitor the user works on is the one under the pointer.
//
// Make it after the application object, on Qt's xcb platform; off it every
// call does nothing, or what Qt does by itself.

#include <map>
#include <memory>

#include "platform/window_system.h"
#include "platform/x11/focus_keeper.h"

namespace quorel::x11 {

class KeptUnder;

class X11WindowSystem : public WindowSystem {
public:
    X11WindowSystem();
    ~X11WindowSystem() override;
    X11WindowSystem(const X11WindowSystem&) = delete;
    X11WindowSystem& operator=(const X11WindowSystem&) = delete;

    void makeStripEdge(QWidget& edge) override;
    void lieAlongTopEdge(QWidget& edge) override;
    void setHome(QWidget& strip) override;
    void removeStripEdge(QWidget& edge, const std::function<void()>& remove) override;
    void makeMenuPanel(QWidget& panel) override;
    void watchClicksElsewhere(std::function<void()> clicked) override;

    void keyboardTaken() override;
    bool keyboardReleased() override;
    void handedTo(QWidget& window) override;
    void takeFocus(QWidget& window) override;
    void moveFocus(QWidget& from, QWidget& to) override;
    bool stripTakesKeyboardAtStart(QWidget& strip) override;
    bool panelHoldsKeyboard(const QWidget& panel) override;
    bool reportsFocusLossLate() override;

    void afterHandOver(std::function<void()> then) override;
    bool handingOver() const override;

    QWidget* dialogOpening() override;
    void dialogClosing(QWidget& dialog, QWidget* cameFrom) override;
    void dialogShown(QWidget& dialog, QWidget& owner) override;
    void dialogHidden(QWidget& dialog) override;

    void askActivation(QWidget& window, const std::string& name, std::uint64_t inputTime,
                       std::function<void(LaunchActivation)> ready) override;

    void findWorkScreen(std::function<void(ScreenArea)> found) override;

private:
    FocusKeeper focus_;
    // Each shown dialog's owner, kept under it.
    std::map<const QWidget*, std::unique_ptr<KeptUnder>> ownersUnder_;
};

}  // namespace quorel::x11
