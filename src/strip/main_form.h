#pragma once
// The trigger strip: a black dock window one pixel high across the top edge
// of the screen. A click on it, or the keys 1 to 3, drops a menu; it also
// carries the program's start-up steps.

#include <QWidget>

#include <string>

#include "panel/list_box.h"

class QTimer;

namespace quorel {

class Platform;

class TMainForm : public QWidget {
    Q_OBJECT
public:
    // Creation runs FormCreate, as the form's OnCreate does. The program's
    // start (strip/program_forms.h) creates the strip, then runs its
    // UpdateLoadLine and starts Timer1 once the other two forms exist.
    explicit TMainForm(Platform& platform, QWidget* parent = nullptr);
    ~TMainForm() override;

    QTimer* Timer1 = nullptr;  // one-shot start-up step, 10 ms; stopped until the start starts it

    void FormCreate();
    void FormMouseDown(MouseButton Button, ShiftState Shift, int X, int Y);
    void FormKeyPress(char& Key);
    void Timer1Timer();
    void AppDeactivate();
    // The application's loss of activation as the window system reports it.
    void ApplicationLeft();
    // The start-up entry in WIN.INI and the session's autostart (update_load_line.cpp).
    void UpdateLoadLine();

    Platform& platform() { return platform_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    Platform& platform_;
};

extern TMainForm* MainForm;

}  // namespace quorel
