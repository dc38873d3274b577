#pragma once
// The menu panel: a borderless window 200 pixels wide that slides down from
// the top edge of the screen, shows one menu of the menu file, runs the
// chosen entry once it has slid away, and edits the menu in place.
//
// Its handlers are spread over files by concern:
//   user_form.cpp       creation, showing, size and place (FormCreate, FormShow)
//   motion.cpp          slide-in and slide-out (Timer1Timer, Timer2Timer, RollUp)
//   picking.cpp         hot tracking, mouse release, RunSelected
//   key_handler.cpp     the list's key handler frame, the context menu
//   run_command.cpp     running the chosen command (RunCommand)
//   edit_keys.cpp       the edit keys + _ = - |
//   drag.cpp            reordering by Shift+drag

#include <QWidget>

#include <string>

#include "panel/list_box.h"

class QFrame;
class QMenu;
class QAction;
class QTimer;
class QResizeEvent;

namespace quorel {

class Platform;

class TUserForm : public QWidget {
    Q_OBJECT
public:
    explicit TUserForm(Platform& platform, QWidget* parent = nullptr);
    ~TUserForm() override;

    // --- components ---
    QFrame* Panel1 = nullptr;
    TListBox* ListBox1 = nullptr;   // the texts shown
    QTimer* Timer1 = nullptr;       // slide-in
    QTimer* Timer2 = nullptr;       // slide-out
    TListBox* ListBox2 = nullptr;   // hidden: the commands, row for row
    QMenu* PopupMenu1 = nullptr;
    QAction* Change1 = nullptr;
    QAction* Add1 = nullptr;
    QAction* Delete1 = nullptr;
    QAction* Addbelow1 = nullptr;
    QAction* Workdirectory1 = nullptr;

    // --- fields ---
    std::string FWinDir;
    std::string FCommand;
    int FSpeed = 0;
    int FDragFrom = -1;
    int FDropAt = -1;
    int FMenuNo = 0;
    bool FBusy = false;

    // --- place and size, in screen pixels ---
    int Left() const;
    void setLeft(int left);
    int Top() const;
    void setTop(int top);
    int Width() const;
    int Height() const;
    void setClientHeight(int height);

    // --- operations used by the strip and by Part-to-Part calls ---
    // Shows the hidden panel: FormShow, then the window, active and in front.
    // Showing a visible panel does nothing.
    void Show();
    // Hides at once, without sliding; nothing runs.
    void Close();
    // From Show until the panel's window has become active. A loss of
    // activation reported in between may be the window system's late word
    // on the moment before the panel took the focus.
    bool AwaitsActivation() const { return awaitsActivation_; }
    void CheckIniFile();
    void SaveMenu();
    void RollUp(const std::string& command);
    void RunSelected();

    // --- handlers ---
    void FormCreate();
    void FormShow();
    void Timer1Timer();
    void Timer2Timer();
    void ListBox1MouseDown(MouseButton Button, ShiftState Shift, int X, int Y);
    void ListBox1MouseMove(ShiftState Shift, int X, int Y);
    void ListBox1MouseUp(MouseButton Button, ShiftState Shift, int X, int Y);
    void ListBox1KeyPress(char& Key);
    void PopupMenu1Click(QAction* Sender);

    // Running the chosen command, after the slide-out (run_command.cpp).
    void RunCommand();
    // A launch whose record could not be written runs all the same; this tells
    // the user why the record is missing.
    void ReportUnrecordedLaunch(const std::string& message);

    // The edit keys of the key handler (edit_keys.cpp). `a` is the
    // remembered index, which "_" and "-" may move.
    void EditKey(char& Key, int& a);

    // The drag branch of the mouse release (drag.cpp).
    void DragRelease(MouseButton Button, ShiftState Shift);

    // The panel's ClientHeight for its rows: rows × 16 + 12.
    void ResizeToRows();

    Platform& platform() { return platform_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Puts the window where Left/Top/Width/Height say.
    void applyGeometry();

    Platform& platform_;
    // The place and size as the panel's steps set them. The window follows
    // them; they are kept here so that each motion step starts from the
    // value the last one set, not from a window manager's late report.
    int left_ = 0;
    int top_ = 0;
    int height_ = 0;
    bool awaitsActivation_ = false;
    bool recordFailureShown_ = false;  // the box of an unrecorded launch, once per run
};

// The panel, created once at start (see app/main.cpp).
extern TUserForm* UserForm;

}  // namespace quorel
