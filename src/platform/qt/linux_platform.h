#pragma once
// The launcher's services on a Linux desktop: the system services without Qt
// (platform/linux), and Qt's dialogs, screen, clock, locale and event loop.
// Create it after the QApplication. Its dialogs hand the focus on through the
// window system's backend.

#include <memory>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "platform/qt/child_reaper.h"
#include "platform/window_system.h"

class QScreen;

namespace quorel {

class DesktopColourScheme;
class ProgramFileDialog;

class LinuxPlatform : public Platform {
public:
    explicit LinuxPlatform(WindowSystem& windows);
    ~LinuxPlatform() override;
    LinuxPlatform(const LinuxPlatform&) = delete;
    LinuxPlatform& operator=(const LinuxPlatform&) = delete;

    std::string windowsDirectory() override;
    void setCurrentDirectory(const std::string& directory) override;
    std::optional<std::string> startFolderFault(const std::string& directory) override;
    bool fileExists(const std::string& name) override;
    std::string programPath() override;
    std::string autostartDirectory() override;
    LaunchResult winExec(const CommandReading& command, int showCommand,
                         const std::string& startFolder,
                         const LaunchActivation& activation) override;
    void writeLog(const std::string& line) override;
    void notify(const std::string& summary, const std::string& body) override;
    std::string homeDirectory() override;
    std::optional<std::string> environmentVariable(const std::string& name) override;
    std::optional<std::string> homeOfUser(const std::string& user) override;
    LocalStamp now() override;
    std::vector<ScreenArea> screens() override;
    void watchScreens(std::function<void()> changed) override;
    void requestEnd() override;
    ColourScheme colourScheme() override;
    void watchColourScheme(std::function<void(ColourScheme)> changed) override;
    bool inputQuery(const std::string& caption, const std::string& prompt,
                    std::string& value) override;
    bool inputCommandQuery(const std::string& caption, const std::string& prompt,
                           std::string& value) override;
    RoleCommands desktopRoleCommands() override;
    std::optional<std::string> openProgramFile() override;
    void showMessage(const std::string& text) override;
    void showFailure(const std::string& message) override;

private:
    void followScreen(QScreen* screen);
    void reportScreens();
    std::function<void()> screensChanged_;
    bool reportPending_ = false;
    WindowSystem& windows_;
    // One picker for the whole run, so it keeps its last file and filter.
    std::unique_ptr<ProgramFileDialog> programDialog_;
    ChildReaper children_;
    // Asked at the first need: the portal's answer comes later.
    DesktopColourScheme& desktopScheme();
    std::unique_ptr<DesktopColourScheme> scheme_;
};

}  // namespace quorel
