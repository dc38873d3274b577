// The trigger strip: its creation, its triggers, the deferred start-up step
// and the reaction to the application losing activation.
#include "strip/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>

#include <optional>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "platform/qt/input_events.h"
#include "platform/screens.h"
#include "platform/window_system.h"
#include "strip/about_form.h"
#include "strip/start_up/start_up_entry.h"
#include "strip/top_edge.h"

namespace quorel {

TMainForm* MainForm = nullptr;

namespace {
// Long enough for a window that was just mapped to be given the focus.
constexpr int kActivationSettleMs = 250;
}  // namespace

TMainForm::TMainForm(Platform& platform, WindowSystem& windows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform_(platform),
      windows_(windows) {
    giveStripLook(*this);

    // Started by the start once the strip and the panel exist (program_forms.h).
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded(platform_, [&] { Timer1Timer(); }); });

    windows_.makeStripEdge(*this);
    guarded(platform_, [&] { FormCreate(); });
    windows_.setHome(*this);
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationInactive)
                    guarded(platform_, [&] { ApplicationLeft(); });
            });
    // Where the window system keeps the keyboard on the panel (Wayland), a
    // click outside it is how the user leaves the program.
    windows_.watchClicksElsewhere([this] { guarded(platform_, [&] { AppDeactivate(); }); });
    // The strip follows the monitors: their number, sizes and places change
    // while programs run.
    platform_.watchScreens([this] { guarded(platform_, [&] { ScreensChanged(); }); });
    LayOutEdges();
    setWindowTitle(QCoreApplication::applicationName());
    // The start-up entry follows once the panel exists (program_forms.h).
}

void TMainForm::UpdateLoadLine() { updateLoadLine(platform()); }

void TMainForm::Timer1Timer() {
    Timer1->stop();
    UserForm->CheckIniFile();
    const IniFile ini(UserForm->WinDir(), kMenuFileName);
    if (ini.readBool(kOptionsSection, kAboutKey, true)) {
        if (AboutForm == nullptr && makeAboutForm_) makeAboutForm_();
        if (AboutForm != nullptr) AboutForm->Show();
    } else if (windows_.stripTakesKeyboardAtStart(*this)) {
        // The program's main window takes the focus at start, so that the keys
        // 1 to 3 reach it, unless another program's window has it; the About
        // box, when shown, has it instead, and gives it back where it was.
        activateWindow();
    }
}

void TMainForm::FormMouseDown(MouseButton Button, ShiftState /*Shift*/, int X, int Y) {
    if (UserForm == nullptr) return;  // the start has not made the panel yet
    // A click on the strip closes the About box, which would lose the
    // activation to the panel; it goes first, while the focus is still on a
    // window the window manager knows, so that its going moves no focus.
    if (AboutForm != nullptr && AboutForm->isVisible()) AboutForm->Close();
    int menuNo = 1;
    switch (Button) {
        case MouseButton::Left:
            menuNo = 1;
            break;
        case MouseButton::Middle:
            menuNo = 2;
            break;
        case MouseButton::Right:
            menuNo = 3;
            break;
    }
    // The panel drops on the monitor of the click, centred on the click's x.
    ++pointerAsked_;
    const QPoint at = origin_ + QPoint(X, Y);
    UserForm->Drop(menuNo, screenAt(platform_.screens(), at.x(), at.y()), at.x());
}

void TMainForm::FormKeyPress(char& Key) {
    if (UserForm == nullptr) return;  // the start has not made the panel yet
    // Any other key leaves the menu number alone: a panel still showing (the
    // strip can get the focus under a focus-follows-mouse window manager)
    // saves its rows under that number.
    int menuNo = 0;
    switch (Key) {
        case '1':
            menuNo = 1;
            break;
        case '2':
            menuNo = 2;
            break;
        case '3':
            menuNo = 3;
            break;
        default:
            return;
    }
    DropMenu(menuNo);
}

void TMainForm::DropMenu(int n) {
    if (UserForm == nullptr) return;  // the start has not made the panel yet
    // The middle of the monitor the user works on, once the window system
    // has told which that is; a click on the strip meanwhile drops its own
    // menu instead. With one monitor there is nothing to ask.
    const auto dropInTheMiddleOf = [n](const ScreenArea& screen) {
        UserForm->Drop(n, screen, screen.left + screen.width / 2);
    };
    const unsigned asked = ++pointerAsked_;
    if (const std::vector<ScreenArea> screens = platform_.screens(); screens.size() == 1) {
        dropInTheMiddleOf(screens.front());
        return;
    }
    QPointer<TMainForm> self(this);
    windows_.findWorkScreen([self, asked, dropInTheMiddleOf](const ScreenArea& screen) {
        if (self == nullptr || self->pointerAsked_ != asked || UserForm == nullptr) return;
        guarded(self->platform_, [&] { dropInTheMiddleOf(screen); });
    });
}

// On X11 the loss of the focus is reported late. A click on the strip just
// after another program was activated can so be followed by the report of the
// moment before the panel it dropped took the focus. While the panel still
// waits for the focus, the loss is judged once the focus has had time to
// arrive. On Wayland the compositor keeps the keyboard with the showing
// panel; the user leaves it by a click elsewhere (watchClicksElsewhere).
void TMainForm::ApplicationLeft() {
    if (UserForm != nullptr && windows_.panelHoldsKeyboard(*UserForm)) return;
    if (UserForm == nullptr || !UserForm->AwaitsActivation() || !windows_.reportsFocusLossLate()) {
        AppDeactivate();
        return;
    }
    QTimer::singleShot(kActivationSettleMs, this, [this] {
        guarded(platform_, [&] {
            if (QGuiApplication::applicationState() != Qt::ApplicationActive) AppDeactivate();
        });
    });
}

void TMainForm::AppDeactivate() {
    if (UserForm != nullptr && !UserForm->Busy()) UserForm->RollUp("");
    if (AboutForm != nullptr) AboutForm->Close();
}

void TMainForm::mousePressEvent(QMouseEvent* event) { pressAt(event, origin_); }

void TMainForm::pressAt(QMouseEvent* event, QPoint edge) {
    const std::optional<MouseButton> button = mouseButtonOf(*event);
    if (!button) return;
    const ShiftState shift = shiftStateOf(*event);
    const QPoint at = event->position().toPoint() + edge - origin_;
    guarded(platform_, [&] { FormMouseDown(*button, shift, at.x(), at.y()); });
    event->accept();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const std::optional<char> typed = typedCharacter(*event);
    if (!typed) {
        QWidget::keyPressEvent(event);
        return;
    }
    char key = *typed;
    guarded(platform_, [&] { FormKeyPress(key); });
    event->accept();
}

// A click on the strip makes Qt ask the window manager to activate it, and the
// window manager may do so only after the panel that the click dropped has
// taken the focus. While the panel shows, the focus belongs to it.
void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) handFocusToPanel();
}

void TMainForm::handFocusToPanel() {
    guarded(platform_, [&] {
        if (UserForm != nullptr && UserForm->isVisible() && !UserForm->Timer2->isActive() &&
            !UserForm->Closing() && QApplication::activeModalWidget() == nullptr) {
            UserForm->activateWindow();
            // The window manager's own focus came with a time later than
            // any event the program has seen; this request counts from now.
            windows_.takeFocus(*UserForm);
        }
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing the strip ends the program.
    event->accept();
    platform_.requestEnd();
}

}  // namespace quorel
