#include "platform/qt/linux_platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include <cstdio>

#include "platform/posix/launcher.h"
#include "platform/posix/system_services.h"
#include "platform/qt/focus_return.h"
#include "platform/qt/input_query_dialog.h"
#include "platform/qt/local_stamp.h"
#include "platform/qt/program_file_dialog.h"

namespace quorel {

namespace {

void messageBox(QMessageBox::Icon icon, const std::string& text) {
    FocusReturningDialog<QMessageBox> box(icon, QStringLiteral("Quorel"), QString::fromStdString(text), QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

}  // namespace

LinuxPlatform::LinuxPlatform() = default;
LinuxPlatform::~LinuxPlatform() = default;

std::string LinuxPlatform::windowsDirectory() { return posix::windowsDirectory(); }

void LinuxPlatform::setCurrentDirectory(const std::string& directory) {
    posix::setCurrentDirectory(directory);
}

bool LinuxPlatform::fileExists(const std::string& name) { return posix::fileExists(name); }
std::string LinuxPlatform::programPath() { return posix::programPath(); }
std::string LinuxPlatform::autostartDirectory() { return posix::autostartDirectory(); }

int LinuxPlatform::winExec(const std::string& commandLine, int /*showCommand*/) {
    return posix::launchDetached(commandLine);
}

void LinuxPlatform::writeLog(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

std::string LinuxPlatform::homeDirectory() { return posix::ProcessEnvironment().homeDirectory(); }

std::optional<std::string> LinuxPlatform::environmentVariable(const std::string& name) {
    return posix::ProcessEnvironment().environmentVariable(name);
}

std::optional<std::string> LinuxPlatform::homeOfUser(const std::string& user) {
    return posix::ProcessEnvironment().homeOfUser(user);
}

LocalStamp LinuxPlatform::now() {
    return localStamp(QDateTime::currentDateTime(), QLocale::system());
}

int LinuxPlatform::screenWidth() {
    if (!screenWidth_) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        screenWidth_ = screen != nullptr ? screen->geometry().width() : 0;
    }
    return *screenWidth_;
}

void LinuxPlatform::requestEnd() {
    QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                              Qt::QueuedConnection);
}

bool LinuxPlatform::inputQuery(const std::string& caption, const std::string& prompt,
                               std::string& value) {
    FocusReturningDialog<InputQueryDialog> dialog(QString::fromStdString(caption), QString::fromStdString(prompt),
                            QString::fromStdString(value));
    if (dialog.exec() != QDialog::Accepted) return false;
    value = dialog.text().toStdString();
    return true;
}

std::optional<std::string> LinuxPlatform::openProgramFile() {
    if (!programDialog_) programDialog_ = std::make_unique<ProgramFileDialog>();
    return programDialog_->choose();
}

void LinuxPlatform::showMessage(const std::string& text) {
    messageBox(QMessageBox::Information, text);
}

void LinuxPlatform::showFailure(const std::string& message) {
    messageBox(QMessageBox::Critical, message);
}

}  // namespace quorel
