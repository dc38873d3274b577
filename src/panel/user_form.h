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
//
// The panel's life. Timer1 moves it down, Timer2 up, FSpeed pixels a tick;
// Top() is its upper edge on the screen.
//
//              Show()                      Top() reaches 1
//   hidden ------------> sliding in --------------------------> at rest
//     ^                  (Timer1 on)                              |
//     |                       | RollUp(command)                   | RollUp(command)
//     |                       v                                   v
//     +------------------ sliding out <---------------------------+
//      Top()+Height() < 0  (Timer2 on, FCommand pending)
//      Close(), then RunCommand() when FCommand is not empty
//
// - hidden: not visible, both timers off. Show() runs FormShow (load menu
//   FMenuNo, FSpeed, size; Top = -Height; Left centred on the strip's x and
//   kept on the screen; the first row selected) and takes the first slide-in
//   step. An empty menu asks for its first entry instead; still empty, it
//   rolls up at once. A loss of activation rolls up a hidden panel too:
//   slide-out steps that end in Close() with nothing to run.
// - Close() hides from any state, without sliding and running nothing; a
//   trigger on the strip closes a showing panel, then shows it. Where the
//   keyboard goes back to another program, the window goes once the window
//   system has answered (WindowSystem::afterHandOver): Closing() until then,
//   when the panel takes no input, and what follows the close (the command,
//   the next menu) waits behind it.
// - sliding in: Timer1 on. The mouse is ignored (no hot tracking, no click);
//   keys work. RollUp switches Timer2 on too: the first tick of either
//   timer switches the other off.
// - at rest: Top() == 1, both timers off. The selection follows the mouse;
//   a click or Enter rolls up with the selected command, Esc with none; a
//   right click opens PopupMenu1; the edit keys change the menu in place.
// - sliding out: Timer2 on, FCommand the command to run (empty: none). At
//   the last step (once the launch's activation is in, within a short
//   bound) the panel hides, hands the focus back to the strip while the
//   program is active, and runs FCommand. A command that does not start
//   brings the panel back through Show() where it was.
//
// Two flags qualify every state:
// - FBusy: the list's key handler runs, with its dialogs. While it is set a
//   loss of activation (TMainForm::AppDeactivate) does not roll up the panel:
//   the dialogs take the activation themselves.
// - AwaitsActivation(): from Show() until the window is active or closed. A
//   loss of activation reported in between is judged again once the focus
//   has had time to arrive (TMainForm::ApplicationLeft).

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

#include "menufile/menu_file.h"
#include "panel/list_box.h"
#include "platform/platform.h"

class QFrame;
class QMenu;
class QAction;
class QTimer;
class QResizeEvent;

namespace quorel {

class Platform;
class WindowSystem;

// The form's own steps come first in their names: Show(), Close(), Left(),
// Top(), Width() and Height() are the panel's, and code outside the form
// calls those. Qt's show(), close(), width() and height() differ only by
// letter case and skip the panel's work (loading the menu, handing the focus
// back, the place its motion keeps), so they are private here; the window's
// own size is geometry().
class TUserForm : public QWidget {
    Q_OBJECT
public:
    // The window system hands the keyboard back to the window it came from
    // when the panel goes.
    TUserForm(Platform& platform, WindowSystem& windows, QWidget* parent = nullptr);
    ~TUserForm() override;

    // --- components ---
    QFrame* Panel1 = nullptr;      // the raised frame filling the form; holds ListBox1
    TListBox* ListBox1 = nullptr;  // the entries' texts, as shown; an empty text is a separator
    QTimer* Timer1 = nullptr;      // the panel's slide-in, one step per display frame (the strip's
                                   // TMainForm::Timer1 is its start-up step, another timer)
    QTimer* Timer2 = nullptr;      // the panel's slide-out, one step per display frame
    TListBox* ListBox2 = nullptr;  // never shown: the entries' commands, row for row with ListBox1
    QMenu* PopupMenu1 = nullptr;   // the right-click edit menu; each item types an edit key
    QAction* Change1 = nullptr;    // "=": change the selected entry
    QAction* Add1 = nullptr;       // "+": add an entry before the selected one
    QAction* Delete1 = nullptr;    // "-": delete the selected entry
    QAction* Addbelow1 = nullptr;  // "_": add an entry at the menu's end, whatever is selected
    QAction* Workdirectory1 = nullptr;  // "|": the selected command's working directory

    // --- the panel's state, as its own steps set it (the fields below) ---
    const std::string& WinDir() const { return FWinDir; }
    const std::string& Command() const { return FCommand; }
    int Speed() const { return FSpeed; }
    int MenuNo() const { return FMenuNo; }
    bool Busy() const { return FBusy; }

    // --- place and size, in screen pixels, as the panel's steps set them ---
    int Left() const;
    void setLeft(int left);
    int Top() const;
    void setTop(int top);
    int Width() const;
    int Height() const;
    void setClientHeight(int height);
    // The monitor the panel drops on: its left and right edges keep the
    // panel on it, its height limits the panel's, and Top counts from its
    // top edge. The primary monitor until the strip sets another.
    const ScreenArea& Screen() const { return screen_; }
    void setScreen(const ScreenArea& screen);
    // After the monitors changed: the panel stays on the monitor under its
    // middle (the primary one when none is), kept on it as at showing.
    void KeepOnScreen(const std::vector<ScreenArea>& screens);

    // --- operations used by the strip and by the panel's own handlers ---
    // Drops menu `menuNo` (1 to 3) on `screen`, centred on `left`. A panel
    // still showing goes first: it would keep its rows under the new number
    // and save them there.
    void Drop(int menuNo, const ScreenArea& screen, int left);
    // Shows the hidden panel: FormShow, then the window, active and in front.
    // Showing a visible panel does nothing.
    void Show();
    // Hides without sliding; nothing runs. The keyboard goes back to the
    // window it was taken from when the panel showed; without one, while the
    // program is active, to the strip. The window goes, and then `then` runs,
    // once the window system has the keyboard where it goes: at once where
    // it answers at once, otherwise from the event loop. A close under way
    // takes `then` behind it.
    void Close(std::function<void()> then = {});
    // From Close() until the window has gone.
    bool Closing() const { return closing_; }
    // From Show until the panel's window has become active. A loss of
    // activation reported in between may be the window system's late word
    // on the moment before the panel took the focus.
    bool AwaitsActivation() const { return awaitsActivation_; }
    // Makes sure QUOREL.INI exists in the Windows directory, which becomes
    // FWinDir and the current directory.
    void CheckIniFile();
    // Writes the shown menu, ListBox1 and ListBox2, back to its section,
    // merged with what another writer changed there since the menu was
    // loaded (menufile/menu_save.h), and shows the merged menu. Returns where
    // the entry of shown row `row` stands afterwards (-1: gone, or none
    // asked). After a failed save the panel shows the menu the file holds.
    int SaveMenu(int row = -1);
    // Starts the slide-out; `command` runs when it ends (empty: nothing runs).
    void RollUp(const std::string& command);
    // Rolls up with the selected row's command (none without a selection),
    // and asks the window system for the activation that passes the user's
    // click or key on to the program.
    void RunSelected();
    // A command waits to run and its activation is still asked for: the
    // slide-out's last step waits for it.
    bool AwaitsLaunchActivation() const { return !FCommand.empty() && !activation_; }

    // --- handlers ---
    void FormCreate();   // at construction: one pixel high, above the screen
    void FormShow();     // from Show(): loads the menu, sizes and places the panel
    void Timer1Timer();  // one slide-in step (motion.cpp)
    void Timer2Timer();  // one slide-out step; the last one hides and runs FCommand
    void ListBox1MouseDown(MouseButton Button, ShiftState Shift, int X, int Y);  // Shift: drag
    void ListBox1MouseMove(ShiftState Shift, int X, int Y);  // hot tracking at rest
    void ListBox1MouseUp(MouseButton Button, ShiftState Shift, int X, int Y);  // run, menu, drop
    // Enter runs, Esc rolls up, + - = _ | edit; the menu is saved afterwards.
    void ListBox1KeyPress(char& Key);
    void PopupMenu1Click(QAction* Sender);  // types the item's edit key into ListBox1KeyPress

    // Running the chosen command, after the slide-out (run_command.cpp).
    void RunCommand();
    // A launch whose record could not be written runs all the same; this tells
    // the user why the record is missing.
    void ReportUnrecordedLaunch(const std::string& message);
    // A start that failed, for `reason`: a notification and a line of the
    // log tell it, and the panel comes back where it was; nothing of that
    // when `ending` (the end command's start: the program is ending).
    void ReportNotStarted(const std::string& reason, bool ending);

    // The edit keys of the key handler (edit_keys.cpp). `a` is the
    // remembered index, which "_" and "-" may move.
    void EditKey(char& Key, int& a);

    // The drag branch of the mouse release (drag.cpp).
    void DragRelease(MouseButton Button, ShiftState Shift);

    // The panel's ClientHeight for its rows: rows × 16 + 12, at most the
    // height of its monitor; the list scrolls beyond it.
    void ResizeToRows();

    Platform& platform() { return platform_; }
    // The window that takes the focus back when the panel goes while the
    // program is active (the strip, so that the keys 1 to 3 reach it).
    void setFocusHome(QWidget* home) { focusHome_ = home; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Qt's steps of the same names but for case: the form's own code only.
    using QWidget::close;
    using QWidget::height;
    using QWidget::show;
    using QWidget::width;

    // Panel1 in the face colour of the program's palette, light or dark.
    void applyColours();
    // Puts the window where Left/Top/Width/Height say.
    void applyGeometry();
    // Moves Left inwards so the panel lies within its monitor's edges; the
    // right edge wins on a monitor narrower than the panel.
    void keepWithinScreenEdges();
    // The end of Close(), once the keyboard is where it goes.
    void Closed(bool handedBack, bool programActive);
    // Makes `held`, which the file now holds, the loaded menu, and shows it
    // where the shown rows differ from it.
    void ShowSavedRows(MenuLists held, const MenuLists& shown);
    // Whether the lists show menu FMenuNo as the menu file holds it now: the
    // file is the one they were filled from, unchanged since (its device,
    // inode, size and times, read long enough after its last change), and
    // the rows are those loaded.
    bool ListsShowTheFile() const;

    // --- fields ---
    std::string FWinDir;   // the Windows directory, where QUOREL.INI and WIN.INI lie
    std::string FCommand;  // the command to run once the slide-out ends; empty: none
    int FSpeed = 0;        // pixels per motion step, from [OPTIONS] Speed
    int FDragFrom = -1;    // the row a Shift+drag picked up; -1: no drag
    int FDropAt = -1;      // where the last drag put its entry (-1: at the end)
    int FMenuNo = 0;       // the menu shown, 1 to 3 ([MENU1] to [MENU3]); set by Drop
    bool FBusy = false;    // the list's key handler runs (its dialogs may take the focus)
    MenuLists loaded_;     // the menu as loaded or last saved: what a save merges against

    // The stamp of the menu file the lists were last filled from, and the menu.
    FileSnapshot filledFrom_;
    int filledMenuNo_ = 0;

    Platform& platform_;
    WindowSystem& windows_;
    // The place and size as the panel's steps set them. The window follows
    // them; they are kept here so that each motion step starts from the
    // value the last one set, not from a window manager's late report.
    int left_ = 0;
    int top_ = 0;
    int height_ = 0;
    ScreenArea screen_;
    QWidget* focusHome_ = nullptr;
    bool awaitsActivation_ = false;
    bool closing_ = false;
    std::string commandText_;  // the text of the entry FCommand came from; empty: none
    // The activation of the launch the user chose: empty while it is asked
    // for. activationAsked_ counts the askings, so that a late answer to an
    // earlier one is dropped.
    std::optional<LaunchActivation> activation_ = LaunchActivation{};
    int activationAsked_ = 0;
    bool recordFailureShown_ = false;  // the box of an unrecorded launch, once per run
};

// The panel, created once at start (see app/program_forms.h).
extern TUserForm* UserForm;

}  // namespace quorel
