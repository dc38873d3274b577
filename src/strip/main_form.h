#pragma once
// The trigger strip: a black dock window one pixel high across the top edge
// of the screen. A click on it, or the keys 1 to 3, drops a menu; it also
// carries the program's start-up steps.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "panel/list_box.h"

class QTimer;

namespace quorel {

class Platform;
class TopEdge;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Creation runs FormCreate, as the form's OnCreate does.
    explicit TMainForm(Platform& platform, QWidget* parent = nullptr);
    ~TMainForm() override;

    QTimer* Timer1 = nullptr;  // one-shot start-up step, 10 ms

    void FormCreate();
    void FormMouseDown(MouseButton Button, ShiftState Shift, int X, int Y);
    void FormKeyPress(char& Key);
    void Timer1Timer();
    void AppDeactivate();
    // The application's loss of activation as the window system reports it.
    void ApplicationLeft();
    // The start-up entry in WIN.INI and the session's autostart (update_load_line.cpp).
    void UpdateLoadLine();
    // The strip on the top edge of every monitor, as the monitors are now;
    // a showing panel is kept on its monitor (strip_edges.cpp).
    void LayOutEdges();
    void ScreensChanged();

    Platform& platform() { return platform_; }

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
    // The strip's top left corner: the primary monitor's.
    QPoint origin_;
    // The other monitors' top edges.
    std::vector<std::unique_ptr<TopEdge>> edges_;
};

extern TMainForm* MainForm;

}  // namespace quorel
