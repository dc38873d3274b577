// The menu panel's creation, its showing, its size and place, and its access
// to the menu file.
#include "panel/user_form.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "menufile/menu_save.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "platform/screens.h"
#include "platform/window_system.h"

namespace quorel {

TUserForm* UserForm = nullptr;

namespace {

constexpr int kPanelWidth = 200;
// Panel1's bevels and border: the list lies 4 pixels inside the form.
constexpr int kListInset = 4;

// An X11 window's place is 16 bits signed and its size 16 bits unsigned;
// a menu of thousands of rows or a large step must not wrap around there.
constexpr int kWindowCoordMin = -32768;
constexpr int kWindowCoordMax = 32767;

// The slide step from the menu file. A step of 0 or less would never bring
// the panel to rest, so it counts as missing; a huge one behaves as any step
// beyond the panel's height does, and is bounded so the motion cannot overflow.
constexpr long kDefaultSpeed = 30;
constexpr long kLargestSpeed = 1L << 24;
int slideStep(long speed) {
    if (speed <= 0) return static_cast<int>(kDefaultSpeed);
    return static_cast<int>(std::min(speed, kLargestSpeed));
}

}  // namespace

// The panel slides in from above the screen's top edge. A window manager
// keeps the windows it manages at least partly on the screen, so the panel
// places itself, as drop-down menus do, and takes the keyboard focus itself
// when it shows (Qt sets the input focus directly for such a window).
TUserForm::TUserForm(Platform& platform, WindowSystem& windows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint),
      platform_(platform),
      windows_(windows) {
    setWindowTitle("Quorel menu");
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setBold(true);
    setFont(font);

    Panel1 = new QFrame(this);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    applyColours();

    ListBox1 = new TListBox(Panel1);
    ListBox2 = new TListBox(this);
    ListBox2->hide();
    ListBox2->setFocusPolicy(Qt::NoFocus);
    setFocusProxy(ListBox1);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1);
    Timer2 = new QTimer(this);
    Timer2->setInterval(1);

    PopupMenu1 = new QMenu(this);
    Change1 = PopupMenu1->addAction("&Change [ = ]");
    Add1 = PopupMenu1->addAction("&Add [ + ]");
    Delete1 = PopupMenu1->addAction("&Delete [ - ]");
    Addbelow1 = PopupMenu1->addAction("Add &below [ _ ]");
    Workdirectory1 = PopupMenu1->addAction("&Workdirectory [ | ]");

    connect(Timer1, &QTimer::timeout, this, [this] { guarded(platform_, [&] { Timer1Timer(); }); });
    connect(Timer2, &QTimer::timeout, this, [this] { guarded(platform_, [&] { Timer2Timer(); }); });
    connect(PopupMenu1, &QMenu::triggered, this,
            [this](QAction* sender) { guarded(platform_, [&] { PopupMenu1Click(sender); }); });
    // A panel that is going takes no input: it would edit or pick on a menu
    // that has left.
    ListBox1->OnMouseDown = [this](MouseButton button, ShiftState shift, int x, int y) {
        if (!closing_) guarded(platform_, [&] { ListBox1MouseDown(button, shift, x, y); });
    };
    ListBox1->OnMouseMove = [this](ShiftState shift, int x, int y) {
        if (!closing_) guarded(platform_, [&] { ListBox1MouseMove(shift, x, y); });
    };
    ListBox1->OnMouseUp = [this](MouseButton button, ShiftState shift, int x, int y) {
        if (!closing_) guarded(platform_, [&] { ListBox1MouseUp(button, shift, x, y); });
    };
    ListBox1->OnKeyPress = [this](char& key) {
        if (!closing_) guarded(platform_, [&] { ListBox1KeyPress(key); });
    };
    windows_.makeMenuPanel(*this);

    FormCreate();
}

TUserForm::~TUserForm() {
    if (UserForm == this) UserForm = nullptr;
}

void TUserForm::FormCreate() {
    screen_ = platform_.screens().front();
    height_ = 1;
    FSpeed = 1;
    // No border: the client width is the width.
    top_ = -Height();
    FBusy = false;
    applyGeometry();
}

void TUserForm::FormShow() {
    CheckIniFile();
    // A file unchanged since the lists were filled from it is not read and
    // parsed again, nor are the lists rebuilt: what they show is what it holds.
    if (!ListsShowTheFile()) {
        filledMenuNo_ = 0;
        const IniFile ini(FWinDir, kMenuFileName);
        loaded_ = loadMenu(ini, FMenuNo);
        ListBox1->setRows(loaded_.texts);
        ListBox2->setRows(loaded_.commands);
        FSpeed = slideStep(ini.readInteger(kOptionsSection, kSpeedKey, kDefaultSpeed));
        filledFrom_ = {};
        filledFrom_.stamp = ini.reading().stamp;
        filledFrom_.readAt = ini.reading().readAt;
        filledMenuNo_ = FMenuNo;
    }
    ResizeToRows();
    ListBox1->scrollToTop();
    setTop(-Height());
    setLeft(Left() - Width() / 2);
    keepWithinScreenEdges();
    if (ListBox1->rowCount() == 0) {
        char key = '_';
        ListBox1KeyPress(key);
        if (ListBox1->rowCount() == 0) RollUp("");
    }
    if (ListBox1->rowCount() > 0) {
        ListBox1->setItemIndex(0);
        Timer1Timer();
    }
}

bool TUserForm::ListsShowTheFile() const {
    return filledMenuNo_ == FMenuNo && filledFrom_.stamp.regular &&
           !mayHaveChanged(filledFrom_,
                           FWinDir.empty() ? kMenuFileName : FWinDir + "/" + kMenuFileName) &&
           ListBox1->rows() == loaded_.texts && ListBox2->rows() == loaded_.commands;
}

void TUserForm::Show() {
    if (isVisible()) return;
    // Before the showing's first step, which may open a dialog.
    windows_.keyboardTaken();
    // A failing step leaves the window where it stands, but it shows.
    guarded(platform_, [&] { FormShow(); });
    awaitsActivation_ = true;
    show();
    raise();
    activateWindow();
    // Qt stamps its request with the time of the last event it saw, which
    // the server ignores when the focus has moved since (the keyboard handed
    // back in this same handler); this request counts from now.
    windows_.takeFocus(*this);
    ListBox1->setFocus(Qt::ActiveWindowFocusReason);
    // The panel's dialogs give the focus back to it, whatever window the
    // program last handed it to while the panel was away.
    windows_.handedTo(*this);
}

void TUserForm::Drop(int menuNo, const ScreenArea& screen, int left) {
    if (isVisible() || closing_) {
        // The showing panel goes first; the new menu drops once it has gone.
        Close([this, menuNo, screen, left] { Drop(menuNo, screen, left); });
        return;
    }
    FMenuNo = menuNo;
    setScreen(screen);
    setLeft(left);
    Show();
}

void TUserForm::Close(std::function<void()> then) {
    QPointer<TUserForm> self(this);
    const auto after = [self](const std::function<void()>& step) {
        return [self, step] {
            if (self != nullptr && step) guarded(self->platform_, step);
        };
    };
    if (closing_) {
        if (then) windows_.afterHandOver(after(then));
        return;
    }
    // The keyboard goes back to the window it was taken from. Without one
    // (the user had given it to the strip, or no window had it), while the
    // program is active, it goes to the strip, so that the keys 1 to 3 reach
    // it again. After a loss of activation nothing is taken from the other
    // program; an open modal dialog keeps the focus, and gives it back
    // itself when it closes.
    const bool noDialog = QApplication::activeModalWidget() == nullptr;
    const bool programActive =
        QGuiApplication::applicationState() == Qt::ApplicationActive && noDialog;
    const bool handedBack = isVisible() && noDialog && windows_.keyboardReleased();
    awaitsActivation_ = false;
    closing_ = true;
    windows_.afterHandOver(after([this, handedBack, programActive, then = std::move(then)] {
        Closed(handedBack, programActive);
        if (then) then();
    }));
}

void TUserForm::Closed(bool handedBack, bool programActive) {
    closing_ = false;
    hide();
    if (!handedBack && programActive && focusHome_ != nullptr && focusHome_->isVisible()) {
        focusHome_->activateWindow();
        windows_.handedTo(*focusHome_);
    } else if (handedBack && focusHome_ != nullptr) {
        // A box shown before the program has seen the keyboard go (a command
        // that cannot be read) gives it to the strip when it closes, which
        // hands it to the panel that comes back after it.
        windows_.handedTo(*focusHome_);
    }
}

void TUserForm::CheckIniFile() { checkIniFile(platform_, FWinDir); }

int TUserForm::SaveMenu(int row) {
    const MenuLists edited{ListBox1->rows(), ListBox2->rows()};
    MergedMenu saved;
    try {
        saved = saveOpenMenu(FWinDir, FMenuNo, loaded_, edited);
    } catch (...) {
        // What was not stored is not shown either: the panel shows the file.
        ShowSavedRows(loadMenu(IniFile(FWinDir, kMenuFileName), FMenuNo), edited);
        throw;
    }
    // Another writer's rows, merged in, are shown with the user's.
    ShowSavedRows(std::move(saved.menu), edited);
    if (row < 0 || row >= static_cast<int>(saved.editedRowAt.size())) return row;
    return saved.editedRowAt[static_cast<size_t>(row)];
}

void TUserForm::ShowSavedRows(MenuLists held, const MenuLists& shown) {
    loaded_ = std::move(held);
    if (loaded_.texts == shown.texts && loaded_.commands == shown.commands) return;
    const int selected = ListBox1->ItemIndex();
    ListBox1->setRows(loaded_.texts);
    ListBox2->setRows(loaded_.commands);
    ListBox1->setItemIndex(std::min(selected, ListBox1->rowCount() - 1));
    ResizeToRows();
    ListBox1->viewport()->update();
}

void TUserForm::ResizeToRows() {
    const long rowsHeight =
        static_cast<long>(ListBox1->rowCount()) * ListBox1->ItemHeight() + 2 * kListInset + 4;
    // At rest the panel lies one pixel down, below the strip: a menu taller
    // than that scrolls, and its bottom border stays on the monitor.
    const int highest = std::max(screen_.height - 1, 1);
    setClientHeight(static_cast<int>(std::min<long>(rowsHeight, highest)));
}

void TUserForm::keepWithinScreenEdges() {
    if (Left() < screen_.left) setLeft(screen_.left);
    if (Left() > screen_.right() - Width()) setLeft(screen_.right() - Width());
}

void TUserForm::setScreen(const ScreenArea& screen) {
    screen_ = screen;
    // Qt scales a window by the factor of the monitor it counts it on; a
    // panel above the top edge lies on none, so it is told which.
    if (QScreen* monitor = QGuiApplication::screenAt(QPoint(screen.left, screen.top)))
        QWidget::setScreen(monitor);
    applyGeometry();
}

void TUserForm::KeepOnScreen(const std::vector<ScreenArea>& screens) {
    setScreen(screenAt(screens, Left() + Width() / 2, screen_.top));
    ResizeToRows();
    keepWithinScreenEdges();
    ListBox1->scrollToItem(ListBox1->currentItem());
}

int TUserForm::Left() const { return left_; }
int TUserForm::Top() const { return top_; }
int TUserForm::Width() const { return kPanelWidth; }
int TUserForm::Height() const { return height_; }

void TUserForm::setLeft(int left) {
    left_ = left;
    applyGeometry();
}

void TUserForm::setTop(int top) {
    top_ = top;
    applyGeometry();
}

void TUserForm::setClientHeight(int height) {
    height_ = height;
    applyGeometry();
}

void TUserForm::applyGeometry() {
    const int x = std::clamp(left_, kWindowCoordMin, kWindowCoordMax);
    const long y = std::clamp(static_cast<long>(screen_.top) + top_, long{kWindowCoordMin},
                              long{kWindowCoordMax});
    const int h = std::clamp(height_, 1, kWindowCoordMax);
    if (geometry() != QRect(x, static_cast<int>(y), kPanelWidth, h))
        setGeometry(x, static_cast<int>(y), kPanelWidth, h);
}

void TUserForm::applyColours() {
    // The form itself is black; its frame has the program's face colour.
    QPalette face = Panel1->palette();
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    Panel1->setPalette(face);
}

void TUserForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The program's palette changed (the desktop went light or dark).
    if (event->type() == QEvent::PaletteChange && Panel1 != nullptr) applyColours();
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) awaitsActivation_ = false;
}

void TUserForm::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    ListBox1->setGeometry(rect().adjusted(kListInset, kListInset, -kListInset, -kListInset));
}

}  // namespace quorel
