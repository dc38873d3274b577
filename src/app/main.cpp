// Quorel: the resident program's start. Its command line and its one
// instance per user and session, the title, the three forms in their order,
// then the event loop. The command line's front (app/front_main.cpp) starts
// it when the line is not one the front sends itself, with the front's path
// as argv[0].
#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "app/command_line_options.h"
#include "app/display_start.h"
#include "app/instance_start.h"
#include "app/program_forms.h"
#include "platform/linux/end_signals.h"
#include "platform/linux/idle_memory.h"
#include "platform/linux/launch_environment.h"
#include "platform/linux/program_path.h"
#include "platform/qt/end_signal_watch.h"
#include "platform/qt/installed_applications.h"
#include "platform/qt/linux_platform.h"

int main(int argc, char** argv) {
    using namespace quorel;
    // The program's file is the front's, which the user starts.
    if (argc > 0) os::recordProgramPath(argv[0]);
    // Launched programs get the environment as it is now (launch_environment.h).
    os::keepLaunchEnvironment();
    QStringList given;
    for (int i = 0; i < argc; ++i) given << QString::fromLocal8Bit(argv[i]);
    const CommandLineOptions options = parseCommandLine(given);
    if (options.action != CommandLineOptions::Action::Run) return runOutsideCommand(options);
    // The window system comes first: without one nothing of the instance is made.
    const DisplayChoice display = chooseDisplay();
    if (!display.platform) {
        std::fprintf(stderr, "%s\n", display.refusal.c_str());
        return 1;
    }
    InstanceClaim claim = claimInstance();
    if (claim.exitCode) return *claim.exitCode;
    // Before the toolkit starts its threads (platform/linux/idle_memory.h,
    // platform/linux/end_signals.h).
    os::shareOneHeap();
    std::optional<Descriptor> endSignals;
    try {
        endSignals.emplace(os::watchEndSignals());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s; Quorel does not start\n", failure.what());
        return 1;
    }

    // The title, and with the instance name below the window class quorel / Quorel.
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    // Qt is shown the program name alone, which names the instance, and the
    // platform chosen above: as an argument, so that the environment launched
    // programs inherit stays the user's (QT_QPA_PLATFORM is the session's
    // word to programs in general, not the choice for this one).
    char programName[] = "quorel";
    char platformOption[] = "-platform";
    std::string platformName = prepareToolkitFor(*display.platform, claim);
    char* arguments[] = {programName, platformOption, platformName.data(), nullptr};
    int argumentCount = 3;
    QApplication application(argumentCount, arguments);
    // Hiding the panel or the About box must not end the program; closing the strip does.
    QApplication::setQuitOnLastWindowClosed(false);

    const std::unique_ptr<WindowSystem> windows = makeWindowSystem(*display.platform);
    LinuxPlatform platform(*windows);
    ProgramForms forms(platform, *windows);
    // The "Command:" list's applications are read while the program rests,
    // not at the first key.
    forms.whenStarted([] { InstalledApplications::instance().preload(); });
    // The channel's requests reach the forms; until the panel exists they are
    // answered as busy.
    const InstanceServer server(std::move(claim.socket), instanceRequests(platform, *windows));
    // A session's end (SIGTERM), Ctrl+C or a closed terminal end it as --quit does.
    const EndSignalWatch endWatch(std::move(*endSignals), [&platform] { platform.requestEnd(); });
    return QApplication::exec();
}
