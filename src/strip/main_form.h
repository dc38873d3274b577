#pragma once
// The trigger strip: a black dock window one pixel high across the top edge
// of the screen. A click on it, or the keys 1 to 3, drops a menu; it also
// carries the program's start-up steps.

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/input_events.h"

class QTimer;

namespace quorel {

class Platform;
class TopEdge;
class WindowSystem;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Creation runs FormCreate, as the form's OnCreate does. The program's
    // start (app/program_forms.h) creates the strip, then runs its
    // UpdateLoadLine and starts Timer1 once the other two forms exist.
    // The window system learns that the strip is the program's window that
    // is always there.
    TMainForm(Platform& platform, WindowSystem& windows, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The strip's one-shot start-up step, 10 ms (not the panel's
    // TUserForm::Timer1, its slide-in); stopped until the start starts it.
    QTimer* Timer1 = nullptr;

    void FormCreate();  // at construction: the strip's place, the start-up entry
    // Left, middle, right button: menu 1, 2, 3, dropped at the click's x.
    void FormMouseDown(MouseButton Button, ShiftState Shift, int X, int Y);
    // '1' to '3': that menu, through DropMenu.
    void FormKeyPress(char& Key);
    // Drops menu `n` (1 to 3) at the middle of the monitor the user works on
    // once the window system has told which (at once on X11, from the event
    // loop on Wayland): a key's menu, and `quorel --menu N`'s.
    void DropMenu(int n);
    void Timer1Timer();  // the start-up step: QUOREL.INI, then the About box or the focus
    // The program lost activation: the panel rolls up unless its key handler
    // runs (FBusy), the About box closes.
    void AppDeactivate();
    // The application's loss of activation as the window system reports it.
    void ApplicationLeft();
    // The start-up entry in WIN.INI and the session's autostart.
    void UpdateLoadLine();
    // The strip on the top edge of every monitor, as the monitors are now;
    // a showing panel is kept on its monitor (strip_edges.cpp).
    void LayOutEdges();
    void ScreensChanged();

    Platform& platform() { return platform_; }

    // Makes AboutForm, which is made only when the box is first shown: a
    // program started with the box switched off never pays for its fonts,
    // picture and text. Set by the start (app/program_forms.h).
    void setAboutFormMaker(std::function<void()> make) { makeAboutForm_ = std::move(make); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A press on the strip, or on the edge whose top left corner is at
    // `edge`, in screen pixels, reported in the strip's own coordinates.
    void pressAt(QMouseEvent* event, QPoint edge);
    // The strip, or one of its edges, became active while the panel shows.
    void handFocusToPanel();
    Platform& platform_;
    WindowSystem& windows_;
    std::function<void()> makeAboutForm_;
    // Counts the menus asked for on the strip: a key's menu still waiting
    // for the monitor the user works on gives way to a later key or click.
    unsigned pointerAsked_ = 0;
    // The strip's top left corner: the primary monitor's.
    QPoint origin_;
    // The other monitors' top edges.
    std::vector<std::unique_ptr<TopEdge>> edges_;
};

extern TMainForm* MainForm;

}  // namespace quorel
