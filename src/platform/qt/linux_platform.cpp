/*
 * Carries out the launcher's requests by passing them to the os functions, to Qt or to helper
 * classes, many as plain forwards. What lasts between calls is the screen callback with its
 * pending flag, the reaper holding the exit watches of started programs, and two objects built at
 * first need: the colour scheme and the file picker. Screen signals of every kind meet in
 * reportScreens(), which calls the callback later from the event loop. The dialogs run modally, so
 * their callers wait for the user while events go on being handled.
 */
#include "platform/qt/linux_platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <cstring>

#include "platform/gio/gio_module.h"
#include "platform/linux/launcher.h"
#include "platform/linux/program_path.h"
#include "platform/linux/system_services.h"
#include "platform/qt/application_completer.h"
#include "platform/qt/child_reaper.h"
#include "platform/qt/desktop_colour_scheme.h"
#include "platform/qt/dialog_place.h"
#include "platform/qt/focus_returning_dialog.h"
#include "platform/qt/input_query_dialog.h"
#include "platform/qt/local_stamp.h"
#include "platform/qt/notification.h"
#include "platform/qt/program_file_dialog.h"
#include "platform/start_folder.h"

namespace quorel {

namespace {

void messageBox(WindowSystem& windows, QMessageBox::Icon icon, const std::string& text) {
    FocusReturningDialog<QMessageBox> box(windows, icon, QStringLiteral("Quorel"),
                                          QString::fromStdString(text), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    placeDialog(box, &windows);
    box.exec();
}

}  // namespace

LinuxPlatform::LinuxPlatform(WindowSystem& windows) : windows_(windows) {}
LinuxPlatform::~LinuxPlatform() = default;

std::string LinuxPlatform::windowsDirectory() { return os::windowsDirectory(); }

void LinuxPlatform::setCurrentDirectory(const std::string& directory) {
    os::setCurrentDirectory(directory);
}

std::optional<std::string> LinuxPlatform::startFolderFault(const std::string& directory) {
    return quorel::startFolderFault(directory);
}

bool LinuxPlatform::fileExists(const std::string& name) { return os::fileExists(name); }
std::string LinuxPlatform::programPath() { return os::programPath(); }
std::string LinuxPlatform::autostartDirectory() { return os::autostartDirectory(); }

// A code above 31 means the program was started: 33 reports true to the activation callback, 2
// reports false. The callback runs before the exit watch is handed over, and the show command has
// no effect here.
LaunchResult LinuxPlatform::winExec(const CommandReading& command, int /*showCommand*/,
                                    const std::string& startFolder,
                                    const LaunchActivation& activation) {
    os::Launch launch = os::launchDetached(command, startFolder, activation.environment);
    if (activation.launched) activation.launched(launch.code > 31);
    // Moving the watch gives it to the reaper, which outlives this call. A started program without
    // a watch is only logged; a failed launch logs nothing here, since its reason goes back to the
    // caller.
    if (launch.exitWatch.get() >= 0) {
        children_.watch(std::move(launch.exitWatch));
    } else if (launch.code > 31) {
        writeLog("quorel: the program of \"" + command.line + "\" (process " +
                 std::to_string(launch.pid) + ") cannot be watched: " +
                 std::strerror(launch.watchError) + "; it stays a zombie once it ends");
    }
    return {launch.code, std::move(launch.reason)};
}

void LinuxPlatform::writeLog(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void LinuxPlatform::notify(const std::string& summary, const std::string& body) {
    sendNotification(QString::fromStdString(summary), QString::fromStdString(body));
}

std::string LinuxPlatform::homeDirectory() { return os::ProcessEnvironment().homeDirectory(); }

std::optional<std::string> LinuxPlatform::environmentVariable(const std::string& name) {
    return os::ProcessEnvironment().environmentVariable(name);
}

std::optional<std::string> LinuxPlatform::homeOfUser(const std::string& user) {
    return os::ProcessEnvironment().homeOfUser(user);
}

LocalStamp LinuxPlatform::now() {
    return localStamp(QDateTime::currentDateTime(), QLocale::system());
}

std::vector<ScreenArea> LinuxPlatform::screens() {
    std::vector<ScreenArea> areas;
    const auto area = [](const QScreen* screen) {
        const QRect g = screen->geometry();
        return ScreenArea{g.x(), g.y(), g.width(), g.height()};
    };
    // The primary screen goes first because screenAt() falls back to the front entry when no
    // screen holds the point. The loop below then skips it, so it is not listed twice.
    const QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) areas.push_back(area(primary));
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen != primary) areas.push_back(area(screen));
    // Keeps the list from being empty, which screenAt() requires, even while Qt reports no screen
    // at all.
    if (areas.empty()) areas.push_back(ScreenArea{});
    return areas;
}

void LinuxPlatform::watchScreens(std::function<void()> changed) {
    // Must be read before the assignment below. Once a callback is stored, a later call only
    // replaces it; connecting again would run the handlers twice for each signal.
    const bool first = !screensChanged_;
    screensChanged_ = std::move(changed);
    if (!first) return;
    auto* app = qGuiApp;
    // These connections end with the application, not with this object, yet their lambdas use this
    // object. It therefore has to live as long as screen signals can arrive.
    QObject::connect(app, &QGuiApplication::screenAdded, app, [this](QScreen* screen) {
        // A new screen's later geometry changes would go unnoticed if it were not connected here.
        followScreen(screen);
        reportScreens();
    });
    QObject::connect(app, &QGuiApplication::screenRemoved, app, [this] { reportScreens(); });
    QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [this] { reportScreens(); });
    // Screens already present send no screenAdded, so they are connected by hand.
    for (QScreen* screen : QGuiApplication::screens()) followScreen(screen);
}

void LinuxPlatform::followScreen(QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, qGuiApp, [this] { reportScreens(); });
}

// One change of the desktop comes as several signals; the watcher hears of
// it once, when they are all in.
void LinuxPlatform::reportScreens() {
    if (reportPending_) return;
    reportPending_ = true;
    // The zero timer fires once control is back in the event loop. If a new monitor brings
    // screenAdded, primaryScreenChanged and geometryChanged in a row, the first arms the timer and
    // the other two return at the flag.
    QTimer::singleShot(0, qGuiApp, [this] {
        // Cleared before the callback runs, so that a change arriving during it arms a new report
        // instead of being lost.
        reportPending_ = false;
        if (screensChanged_) screensChanged_();
    });
}

void LinuxPlatform::requestEnd() {
    // Queued, so the caller finishes its work before the loop ends. A request made before the loop
    // has started also waits in the queue, where a direct quit() would have no effect.
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

// Reading and watching the scheme both come through here, so they share one object whichever is
// called first.
DesktopColourScheme& LinuxPlatform::desktopScheme() {
    if (!scheme_) scheme_ = std::make_unique<DesktopColourScheme>();
    return *scheme_;
}

ColourScheme LinuxPlatform::colourScheme() { return desktopScheme().current(); }

void LinuxPlatform::watchColourScheme(std::function<void(ColourScheme)> changed) {
    desktopScheme().watch(std::move(changed));
}

bool LinuxPlatform::inputQuery(const std::string& caption, const std::string& prompt,
                               std::string& value) {
    FocusReturningDialog<InputQueryDialog> dialog(windows_, QString::fromStdString(caption),
                                                  QString::fromStdString(prompt), value);
    placeDialog(dialog, &windows_);
    if (dialog.exec() != QDialog::Accepted) return false;
    // Assigned only after acceptance, so a cancelled dialog does not reach this line and the
    // caller gets false.
    value = dialog.answer();
    return true;
}

bool LinuxPlatform::inputCommandQuery(const std::string& caption, const std::string& prompt,
                                      std::string& value) {
    FocusReturningDialog<InputQueryDialog> dialog(windows_, QString::fromStdString(caption),
                                                  QString::fromStdString(prompt), value);
    placeDialog(dialog, &windows_);
    // Has to be attached before exec(), which does not return until the dialog has ended.
    new ApplicationCompleter(dialog.field());
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.answer();
    return true;
}

RoleCommands LinuxPlatform::desktopRoleCommands() { return gio::loadedModule().findRoleCommands(); }

std::optional<std::string> LinuxPlatform::openProgramFile() {
    // The home folder is looked up for the first pick only; later picks reuse the dialog and its
    // state.
    if (!programDialog_)
        programDialog_ = std::make_unique<ProgramFileDialog>(&windows_, homeDirectory());
    return programDialog_->choose();
}

void LinuxPlatform::showMessage(const std::string& text) {
    messageBox(windows_, QMessageBox::Information, text);
}

void LinuxPlatform::showFailure(const std::string& message) {
    messageBox(windows_, QMessageBox::Critical, message);
}

}  // namespace quorel
