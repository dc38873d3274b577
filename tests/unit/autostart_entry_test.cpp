// The autostart entry: the desktop session must find, and run, the program's
// own path, whatever characters the path holds.

#include "strip/rules/autostart_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using test::TempDir;

struct CommandResult {
    int status = -1;
    std::string output;
};

CommandResult runCommand(const std::string& command) {
    CommandResult result;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return result;
    char buffer[512];
    while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) {
        result.output.append(buffer, n);
    }
    result.status = ::pclose(pipe);
    return result;
}

bool toolInstalled(const std::string& tool) {
    return runCommand("command -v " + tool + " >/dev/null").status == 0;
}

std::string execLine(const std::string& entry) {
    const auto start = entry.find("\nExec=");
    if (start == std::string::npos) return {};
    return entry.substr(start + 1, entry.find('\n', start + 1) - start - 1);
}

// The bytes of the Exec line as the Desktop Entry spec has them written
// (quoting, then the string escapes that double each backslash, then %%).
struct ExecCase {
    std::string path;
    std::string execLine;
};

const std::vector<ExecCase>& execCases() {
    static const std::vector<ExecCase> cases = {
        {"/opt/tools/QUOREL.EXE", R"(Exec=/opt/tools/QUOREL.EXE)"},
        {"/opt/my tools/quorel", R"(Exec="/opt/my tools/quorel")"},
        {"/opt/say \"hi\"/quorel", R"(Exec="/opt/say \\"hi\\"/quorel")"},
        {"/opt/$HOME/quorel", R"(Exec="/opt/\\$HOME/quorel")"},
        {"/opt/tick`/quorel", R"(Exec="/opt/tick\\`/quorel")"},
        {"/opt/back\\slash/quorel", R"(Exec="/opt/back\\\\slash/quorel")"},
        {"/opt/it's/quorel", R"(Exec="/opt/it's/quorel")"},
        {"/opt/a&b;c|d/quorel", R"(Exec="/opt/a&b;c|d/quorel")"},
        {"/opt/100%/quorel", R"(Exec=/opt/100%%/quorel)"},
        {"/opt/100% off/quorel", R"(Exec="/opt/100%% off/quorel")"},
        {"/opt/tab\there/quorel", R"(Exec="/opt/tab\there/quorel")"},
        {"/opt/l\u00e9o/quorel", "Exec=/opt/l\u00e9o/quorel"},
    };
    return cases;
}

TEST(AutostartEntry, ExecNamesThePathQuotedAsTheDesktopEntryFormatRequires) {
    for (const auto& c : execCases()) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(execLine(autostartEntryText(c.path)), c.execLine);
    }
}

TEST(AutostartEntry, EveryEntryPassesDesktopFileValidate) {
    if (!toolInstalled("desktop-file-validate")) {
        GTEST_SKIP() << "desktop-file-validate is not installed (package desktop-file-utils)";
    }
    const TempDir dir;
    const std::string file = dir.file(kAutostartFileName);
    for (const auto& c : execCases()) {
        SCOPED_TRACE(c.path);
        test::writeFile(file, autostartEntryText(c.path));
        const CommandResult r = runCommand("desktop-file-validate '" + file + "'");
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(r.output, "") << "warnings or hints for\n" << test::readFile(file);
    }
}

// A real launcher reads the entry and starts the program: a script at the
// path records that it ran. (GLib looks a program up before expanding %%,
// so paths holding % are covered by the exact Exec lines above only.)
TEST(AutostartEntry, ALauncherRunsTheProgramAtThePath) {
    if (!toolInstalled("gio")) GTEST_SKIP() << "gio is not installed (package libglib2.0-bin)";
    const TempDir dir;
    const std::vector<std::string> folders = {"plain",     "my tools",    "say \"hi\"", "$HOME",
                                              "tick`",     "back\\slash", "it's",       "a&b;c|d",
                                              "tab\there", "l\u00e9o"};
    for (const auto& folder : folders) {
        SCOPED_TRACE(folder);
        const std::string programDir = dir.file(folder);
        std::filesystem::create_directory(programDir);
        const std::string program = programDir + "/quorel";
        const std::string marker = programDir + "/ran";
        test::writeFile(program, "#!/bin/sh\nprintf '%s' \"$0\" > \"$(dirname \"$0\")/ran\"\n");
        ::chmod(program.c_str(), 0755);
        const std::string entry = dir.file("entry.desktop");
        test::writeFile(entry, autostartEntryText(program));

        const CommandResult r = runCommand("gio launch '" + entry + "'");
        ASSERT_EQ(r.status, 0) << r.output;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!test::exists(marker) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The script writes $0 in one printf; wait until it is all there.
        while (test::readFile(marker) != program && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_EQ(test::readFile(marker), program);
    }
}

}  // namespace
}  // namespace quorel
