// Quorel: the program's start. Its command line and its one instance per
// user and display, the title, the three forms in their order, then the
// event loop.
#include <QApplication>
#include <QStringList>

#include <memory>

#include "app/command_line_options.h"
#include "app/instance_start.h"
#include "panel/user_form.h"
#include "platform/qt/linux_platform.h"
#include "strip/about_form.h"
#include "strip/main_form.h"

int main(int argc, char** argv) {
    using namespace quorel;
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const CommandLineOptions options = parseCommandLine(given);
    if (options.action != CommandLineOptions::Action::Run) return runOutsideCommand(options);
    InstanceClaim claim = claimInstance();
    if (claim.exitCode) return *claim.exitCode;

    // X11 unless the user has chosen another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    // The title, and with the instance name below the window class quorel / Quorel.
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    // Qt is shown none of the arguments: the program name alone, which names the instance.
    char programName[] = "quorel";
    char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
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

    // The channel opens once the forms exist that its requests use.
    const InstanceServer server(std::move(claim.socket), instanceRequests(platform));
    MainForm->show();
    const int result = QApplication::exec();
    AboutForm = nullptr;
    UserForm = nullptr;
    MainForm = nullptr;
    return result;
}
