// The trigger strip: its creation, its triggers, the deferred start-up step
// and the reaction to the application losing activation.
#include "strip/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/platform.h"
#include "platform/qt/focus_return.h"
#include "platform/qt/x11_window_hints.h"
#include "strip/about_form.h"

namespace quorel {

TMainForm* MainForm = nullptr;

namespace {
// Long enough for a window that was just mapped to be given the focus.
constexpr int kActivationSettleMs = 250;
}  // namespace

TMainForm::TMainForm(Platform& platform, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform_(platform) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setCursor(Qt::UpArrowCursor);
    setFocusPolicy(Qt::StrongFocus);

    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    connect(Timer1, &QTimer::timeout, this, [this] { guarded(platform_, [&] { Timer1Timer(); }); });
    Timer1->start();

    // A failure here (the start-up entry) is shown; the start goes on.
    guarded(platform_, [&] { FormCreate(); });
    x11::makeDock(*this);
    FocusReturn::setOwner(*this);
}

TMainForm::~TMainForm() {
    if (MainForm == this) MainForm = nullptr;
}

void TMainForm::FormCreate() {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationInactive) guarded(platform_, [&] { ApplicationLeft(); });
            });
    // The screen's width is read once: the strip is never resized later.
    setGeometry(0, 0, platform_.screenWidth(), 1);
    setWindowTitle(QCoreApplication::applicationName());
    UpdateLoadLine();
}

void TMainForm::Timer1Timer() {
    Timer1->stop();
    UserForm->CheckIniFile();
    const IniFile ini(UserForm->FWinDir, kMenuFileName);
    if (ini.readBool("OPTIONS", "About", true)) {
        AboutForm->Show();
    } else {
        // The program's main window takes the focus at start, so that the keys
        // 1 to 3 reach it; the About box, when shown, has it instead.
        activateWindow();
    }
}

void TMainForm::FormMouseDown(MouseButton Button, ShiftState /*Shift*/, int X, int /*Y*/) {
    // A click on the strip closes the About box, which would lose the
    // activation to the panel; it goes first, while the focus is still on a
    // window the window manager knows, so that its going moves no focus.
    if (AboutForm != nullptr && AboutForm->isVisible()) AboutForm->Close();
    switch (Button) {
        case MouseButton::Left: UserForm->FMenuNo = 1; break;
        case MouseButton::Middle: UserForm->FMenuNo = 2; break;
        case MouseButton::Right: UserForm->FMenuNo = 3; break;
    }
    if (UserForm->isVisible()) UserForm->Close();
    // The strip starts at the screen's left edge: X is the screen's x.
    UserForm->setLeft(X);
    UserForm->Show();
}

void TMainForm::FormKeyPress(char& Key) {
    switch (Key) {
        case '1': UserForm->FMenuNo = 1; break;
        case '2': UserForm->FMenuNo = 2; break;
        case '3': UserForm->FMenuNo = 3; break;
        default: UserForm->FMenuNo = 0; break;
    }
    if (UserForm->FMenuNo == 0) return;
    // A panel still showing would keep its rows under the new menu number and
    // save them there; close it first, as a click does.
    if (UserForm->isVisible()) UserForm->Close();
    UserForm->setLeft(platform_.screenWidth() / 2);
    UserForm->Show();
}

// On X11 the loss of the focus is reported late. A click on the strip just
// after another program was activated can so be followed by the report of the
// moment before the panel it dropped took the focus. While the panel still
// waits for the focus, the loss is judged once the focus has had time to
// arrive.
void TMainForm::ApplicationLeft() {
    if (UserForm == nullptr || !UserForm->AwaitsActivation() || !x11::reportsFocusLossLate()) {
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
    if (UserForm != nullptr && !UserForm->FBusy) UserForm->RollUp("");
    if (AboutForm != nullptr) AboutForm->Close();
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    MouseButton button{};
    switch (event->button()) {
        case Qt::LeftButton: button = MouseButton::Left; break;
        case Qt::MiddleButton: button = MouseButton::Middle; break;
        case Qt::RightButton: button = MouseButton::Right; break;
        default: return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    const Qt::MouseButtons held = event->buttons() & ~event->button();
    ShiftState shift;
    shift.shift = mods.testFlag(Qt::ShiftModifier);
    shift.alt = mods.testFlag(Qt::AltModifier);
    shift.ctrl = mods.testFlag(Qt::ControlModifier);
    shift.left = held.testFlag(Qt::LeftButton);
    shift.right = held.testFlag(Qt::RightButton);
    shift.middle = held.testFlag(Qt::MiddleButton);
    const QPoint at = event->position().toPoint();
    guarded(platform_, [&] { FormMouseDown(button, shift, at.x(), at.y()); });
    event->accept();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const QByteArray text = event->text().toUtf8();
    if (text.isEmpty()) {
        QWidget::keyPressEvent(event);
        return;
    }
    char key = text.at(0);
    guarded(platform_, [&] { FormKeyPress(key); });
    event->accept();
}

// A click on the strip makes Qt ask the window manager to activate it, and the
// window manager may do so only after the panel that the click dropped has
// taken the focus. While the panel shows, the focus belongs to it.
void TMainForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    guarded(platform_, [&] {
        if (UserForm != nullptr && UserForm->isVisible() && !UserForm->Timer2->isActive() &&
            QApplication::activeModalWidget() == nullptr) {
            UserForm->activateWindow();
            // The window manager's own focus came with a time later than
            // any event the program has seen; this request counts from now.
            x11::takeFocus(*UserForm);
        }
    });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // Closing the strip ends the program.
    event->accept();
    platform_.requestEnd();
}

}  // namespace quorel
