// Quorel: the program's start. Its command line and its one instance per
// user and display, the title, the three forms in their order, then the
// event loop.
#include <QApplication>
#include <QStringList>

#include "app/command_line_options.h"
#include "app/instance_start.h"
#include "platform/qt/linux_platform.h"
#include "strip/program_forms.h"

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
    const ProgramForms forms(platform);
    // The channel's requests reach the forms; until the panel exists they are
    // answered as busy.
    const InstanceServer server(std::move(claim.socket), instanceRequests(platform));
    return QApplication::exec();
}
