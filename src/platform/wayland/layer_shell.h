#pragma once
// The strip and the panel on a Wayland compositor with the layer shell
// (zwlr_layer_shell_v1): surfaces of the compositor's overlay layer that
// place themselves, as docks, panels and launchers do there.
//
// Qt's wayland platform gives a window that bypasses the window manager a
// surface with no role, while QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT is set
// (prepareToolkit). Such a window gets its layer-surface role here each time
// it is shown, before Qt's first buffer reaches it: Qt makes a new surface
// at every showing. Its geometry, as the program sets it in desktop pixels,
// becomes its monitor and its margins from that monitor's top left corner.
//
// Each call does nothing when the program does not run on Qt's wayland
// platform.

#include <QHash>

#include <functional>

class QWidget;

namespace quorel::wayland {

// Before the QApplication is made, when Qt is to run on its wayland
// platform: what that platform needs for windows that place themselves.
void prepareToolkit();

struct Globals;
class MenuPanel;

// The strip's edges and the panels the window system made, with whom to
// tell of a click elsewhere.
class LayerShell {
public:
    explicit LayerShell(const Globals& bound);
    ~LayerShell();
    LayerShell(const LayerShell&) = delete;
    LayerShell& operator=(const LayerShell&) = delete;

    // Whether the program runs on Qt's wayland platform with the layer shell.
    bool active() const;

    // Makes a window the strip's edge on the monitor of its geometry: one
    // pixel high across the monitor's top edge, on the overlay layer, pushing
    // nothing aside, asking for no keyboard. Call before the window is first
    // shown.
    void makeStripEdge(QWidget& window);

    // Makes a window the menu panel: on the overlay layer at its geometry,
    // taking the keyboard while it shows and none of the program's dialogs
    // is open (which take it instead, then give it back), its popups (the
    // context menu, tooltips) attached to it. A click anywhere else while it
    // shows is reported through watchClicksElsewhere. Call before it is
    // first shown; the window goes before the layer shell does.
    void makeMenuPanel(QWidget& window);

    // Whether the menu panel shows with the keyboard its own: the compositor
    // gives it no other surface then, so a loss of activation that Qt
    // reports meanwhile is Qt's own passing state while its windows show and
    // hide (measured under sway: one comes right after the panel got the
    // keyboard).
    bool holdsKeyboard(const QWidget& window) const;

    // `clicked` runs from the event loop when the user clicks outside the
    // panel while it shows: the compositor keeps the keyboard on the panel,
    // so this is how the program learns that the user went elsewhere.
    void watchClicksElsewhere(std::function<void()> clicked);

private:
    friend class MenuPanel;

    const Globals& bound_;
    QHash<const QWidget*, MenuPanel*> panels_;
    std::function<void()> clickedElsewhere_;
};

}  // namespace quorel::wayland
