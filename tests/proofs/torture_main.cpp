// The torture driver: saves menus and records launches in QUOREL.INI in an
// endless loop, one commit per iteration, so that a test can kill it at any
// moment and judge what the kill left behind.
//
//   quorel_torture DIR PROGRESS_FILE [ITERATIONS]
//
// DIR holds the menu file (the default file is written when it is missing,
// as at the launcher's start). PROGRESS_FILE is the shared progress page.
// With ITERATIONS the driver stops after that many iterations and exits 0;
// any failure exits 3 with its message on stderr.

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "menufile/menu_file.h"
#include "platform/failure.h"
#include "platform/platform.h"
#include "progress_page.h"
#include "torture_steps.h"

namespace {

// Just the file services the menu file's creation asks for.
class FilesOnlyPlatform : public quorel::Platform {
public:
    explicit FilesOnlyPlatform(std::string directory) : directory_(std::move(directory)) {}

    std::string windowsDirectory() override { return directory_; }
    void setCurrentDirectory(const std::string& directory) override {
        if (::chdir(directory.c_str()) != 0)
            throw quorel::EInOutError(quorel::inOutCodeForErrno(errno));
    }
    bool fileExists(const std::string& name) override {
        struct stat st = {};
        return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    }
    std::string programPath() override { unused(); }
    std::string autostartDirectory() override { unused(); }
    std::optional<std::string> startFolderFault(const std::string&) override { unused(); }
    quorel::LaunchResult winExec(const quorel::CommandReading&, int, const std::string&,
                                 const quorel::LaunchActivation&) override {
        unused();
    }
    void writeLog(const std::string&) override { unused(); }
    void notify(const std::string&, const std::string&) override { unused(); }
    std::string homeDirectory() override { unused(); }
    std::optional<std::string> environmentVariable(const std::string&) override { unused(); }
    std::optional<std::string> homeOfUser(const std::string&) override { unused(); }
    quorel::LocalStamp now() override { unused(); }
    std::vector<quorel::ScreenArea> screens() override { unused(); }
    void watchScreens(std::function<void()>) override { unused(); }
    void requestEnd() override { unused(); }
    quorel::ColourScheme colourScheme() override { unused(); }
    void watchColourScheme(std::function<void(quorel::ColourScheme)>) override { unused(); }
    // A desktop with no applications: a new menu file keeps Edit Quorel alone.
    quorel::RoleCommands desktopRoleCommands() override { return {}; }
    bool inputQuery(const std::string&, const std::string&, std::string&) override { unused(); }
    bool inputCommandQuery(const std::string&, const std::string&, std::string&) override {
        unused();
    }
    std::optional<std::string> openProgramFile() override { unused(); }
    void showMessage(const std::string&) override { unused(); }
    void showFailure(const std::string&) override { unused(); }

private:
    [[noreturn]] static void unused() { throw std::logic_error("not a service of the driver"); }
    std::string directory_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: " << argv[0] << " DIR PROGRESS_FILE [ITERATIONS]\n";
        return 2;
    }
    try {
        const quorel::proofs::ProgressPage progress(argv[2]);
        progress->started = 1;
        const long limit = argc == 4 ? std::stol(argv[3]) : -1;

        FilesOnlyPlatform platform(argv[1]);
        std::string winDir;
        quorel::checkIniFile(platform, winDir);

        for (long done = 0; limit < 0 || done < limit; ++done) {
            quorel::IniFile ini(winDir, quorel::kMenuFileName);
            const long n = quorel::proofs::storedIteration(ini) + 1;
            quorel::proofs::applyIteration(ini, n);
            progress->attempted = static_cast<std::uint64_t>(n);
            ini.commit();
            progress->committed = static_cast<std::uint64_t>(n);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "torture driver: " << e.what() << "\n";
        return 3;
    }
}
