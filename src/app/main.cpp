// Quorel: the program's start. The title, the three forms in their order,
// then the event loop. The program reads no command-line arguments.
#include <QApplication>

#include <memory>

#include "panel/user_form.h"
#include "platform/qt/linux_platform.h"
#include "strip/about_form.h"
#include "strip/main_form.h"

int main(int /*argc*/, char** /*argv*/) {
    using namespace quorel;
    // The title, and with the instance name below the window class quorel / Quorel.
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    // Qt is shown the program name alone, which names the instance, and X11
    // unless the user has chosen another platform: as an argument, so that
    // the environment launched programs inherit stays the user's.
    char programName[] = "quorel";
    char platformOption[] = "-platform";
    char platformName[] = "xcb";
    char* arguments[] = {programName, platformOption, platformName, nullptr};
    int argumentCount = qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") ? 3 : 1;
    if (argumentCount == 1) arguments[1] = nullptr;
    QApplication application(argumentCount, arguments);
    // Hiding the panel or the About box must not end the program; closing the strip does.
    QApplication::setQuitOnLastWindowClosed(false);

    LinuxPlatform platform;
    const auto mainForm = std::make_unique<TMainForm>(platform);
    MainForm = mainForm.get();
    const auto userForm = std::make_unique<TUserForm>(platform);
    UserForm = userForm.get();
    const auto aboutForm = std::make_unique<TAboutForm>(platform);
    AboutForm = aboutForm.get();

    MainForm->show();
    const int result = QApplication::exec();
    AboutForm = nullptr;
    UserForm = nullptr;
    MainForm = nullptr;
    return result;
}
