// Quorel: the program's start. The title, the three forms in their order,
// then the event loop. The program reads no command-line arguments.
#include <QApplication>

#include "platform/qt/linux_platform.h"
#include "strip/program_forms.h"

int main(int /*argc*/, char** /*argv*/) {
    using namespace quorel;
    // X11 unless the user has chosen another platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    // The title, and with the instance name below the window class quorel / Quorel.
    QApplication::setApplicationName(QStringLiteral("Quorel"));
    // Qt is shown no arguments: the program name alone, which names the instance.
    char programName[] = "quorel";
    char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    QApplication application(argumentCount, arguments);
    // Hiding the panel or the About box must not end the program; closing the strip does.
    QApplication::setQuitOnLastWindowClosed(false);

    LinuxPlatform platform;
    const ProgramForms forms(platform);
    return QApplication::exec();
}
