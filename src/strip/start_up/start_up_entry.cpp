#include "strip/start_up/start_up_entry.h"

#include <sys/stat.h>

#include <exception>
#include <string>

#include "menufile/atomic_file.h"
#include "menufile/file_snapshot.h"
#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "platform/exception_guard.h"
#include "platform/failure.h"
#include "platform/linux/system_services.h"
#include "platform/platform.h"
#include "strip/rules/autostart_entry.h"
#include "strip/rules/load_line.h"

namespace quorel {

namespace {

bool switchedOn(Platform& platform) {
    const std::string dir = platform.windowsDirectory();
    if (!IniFile(dir, kMenuFileName).readBool(kOptionsSection, kAutoLoadKey, true)) return false;
    return IniFile(dir, kWinIniName).readBool(kQuorelSection, kAutoLoadKey, true);
}

void writeLoadLine(const std::string& windowsDir, const std::string& programPath) {
    IniFile winIni(windowsDir, kWinIniName);
    const std::string line = winIni.readString(kWindowsSection, kLoadKey, "");
    winIni.writeString(kWindowsSection, kLoadKey, updatedLoadLine(line, programPath));
    winIni.commit();
}

// The entry is the launcher's, but the user's "don't start this" in it, set
// through the desktop's start-up settings, is kept. An entry that cannot be
// read may hold just that, so it is never replaced; one that would come out
// the same is not written.
//
// An entry that is a symbolic link (to the installed quorel.desktop, say) is
// the user's own way of starting the program: it is left as it is, and
// nothing is written through it.
void writeAutostartEntry(const std::string& autostartDir, const std::string& programPath) {
    const std::string path = autostartDir + "/" + kAutostartFileName;
    struct stat link = {};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return;
    try {
        os::makeDirectories(autostartDir);
    } catch (const Failure&) {
        throw WriteFailure(kAutostartFileName);
    }
    const FileSnapshot existing = readSnapshot(path);
    if (existing.unreadable) throw WriteFailure(kAutostartFileName);
    const std::string text = autostartEntryText(programPath, autostartSwitchesOf(existing.bytes));
    if (existing.stamp.regular && existing.bytes == text) return;
    replaceFileAtomically(path, text, kAutostartFileName);
}

}  // namespace

void updateLoadLine(Platform& platform) {
    if (!switchedOn(platform)) return;
    const std::string programPath = platform.programPath();

    // The two entries are independent: a WIN.INI that cannot be written must
    // not keep the session from starting the launcher.
    std::exception_ptr loadLineFailure;
    try {
        writeLoadLine(platform.windowsDirectory(), programPath);
    } catch (const Failure&) {
        loadLineFailure = std::current_exception();
    }
    try {
        writeAutostartEntry(platform.autostartDirectory(), programPath);
    } catch (const Failure& autostartFailure) {
        if (!loadLineFailure) throw;
        // Both failed: one box that names both, each with its own message.
        try {
            std::rethrow_exception(loadLineFailure);
        } catch (const Failure& first) {
            throw Failure(withFullStop(first.what()) + "\n" + autostartFailure.what());
        }
    }
    if (loadLineFailure) std::rethrow_exception(loadLineFailure);
}

}  // namespace quorel
