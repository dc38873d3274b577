#pragma once
// The window system on a Wayland compositor with the layer shell: the
// strip's parts and the panel as layer surfaces (layer_shell.h), the
// keyboard handed between them by the surfaces' keyboard requests, the
// panel's dialogs ordinary windows the compositor floats. The compositor
// keeps the keyboard and places every window: there is no window of
// another program to hand the keyboard back to, and the program's dialogs
// need no stacking.
//
// Make it after the application object, on Qt's wayland platform; off it
// every call does nothing, or what Qt does by itself.

#include <QPointer>
#include <QWidget>

#include "platform/wayland/focused_output.h"
#include "platform/wayland/globals.h"
#include "platform/wayland/layer_shell.h"
#include "platform/window_system.h"

namespace quorel::wayland {

class WaylandWindowSystem : public WindowSystem {
public:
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
    // Made first, gone last: the globals the parts below work with.
    Context context_;
    LayerShell shell_{context_.globals()};
    FocusedOutput focusedOutput_{context_.globals()};
    // The window the program handed the focus to last.
    QPointer<QWidget> returning_;
};

}  // namespace quorel::wayland
