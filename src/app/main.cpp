// Quorel: the resident program's start. Its command line and its one
// instance per user and display, the title, the three forms in their order,
// then the event loop. It is a library that the command line's front loads
// (app/front_main.cpp) when the line is not one the front sends itself.
#include <QApplication>
#include <QStringList>

#include "app/command_line_options.h"
#include "app/instance_start.h"
#include "app/program_forms.h"
#include "platform/linux/idle_memory.h"
#include "platform/qt/linux_platform.h"

extern "C" __attribute__((visibility("default"))) int quorel_resident_main(int argc, char** argv) {
    using namespace quorel;
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const CommandLineOptions options = parseCommandLine(given);
    if (options.action != CommandLineOptions::Action::Run) return runOutsideCommand(options);
    InstanceClaim claim = claimInstance();
    if (claim.exitCode) return *claim.exitCode;
    // Before the toolkit starts its threads (platform/linux/idle_memory.h).
    os::shareOneHeap();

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
    const ProgramForms forms(platform, &platform.focusKeeper());
    // The channel's requests reach the forms; until the panel exists they are
    // answered as busy.
    const InstanceServer server(std::move(claim.socket), instanceRequests(platform));
    return QApplication::exec();
}
