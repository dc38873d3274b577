/*
 * Builds a private desktop under one root folder, with application entries, default programs and
 * shell scripts standing in for real programs. Installing a program writes a script and an entry
 * whose Exec line names it; when launched, the script leaves a mark file named after the program's
 * id, and the query methods look only at those marks. Code under test sees this desktop once the
 * variables from environment() are in force, either passed to a child process or set in this one.
 */
#include "support/desktop_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "support/files.h"
#include "support/wait.h"

namespace quorel::test {

namespace {

std::string stem(const std::string& id) {
    return id.ends_with(".desktop") ? id.substr(0, id.size() - 8) : id;
}

}  // namespace

// An empty configHome falls back to a folder under the root. The folders are made before the links
// below, because the links go into root/data, which exists only as the parent of the applications
// folder.
DesktopFixture::DesktopFixture(std::string root, std::string configHome)
    : root_(std::move(root)), configHome_(configHome.empty() ? root_ + "/config" : configHome) {
    for (const std::string& dir : {systemApplications(), userApplications(), configHome_,
                                   root_ + "/config-dirs", root_ + "/bin", root_ + "/marks"})
        std::filesystem::create_directories(dir);
    // The system's file types and icons stay; only its applications are the
    // test's own (the file dialog completes paths with the types).
    for (const char* shared : {"mime", "icons"}) {
        const std::filesystem::path system = std::filesystem::path("/usr/share") / shared;
        const std::filesystem::path link = root_ + "/data/" + shared;
        // The link itself is tested, not its target, so a second fixture on the same root keeps
        // the existing link; creating it again would throw.
        if (std::filesystem::exists(system) && !std::filesystem::is_symlink(link))
            std::filesystem::create_directory_symlink(system, link);
    }
}

std::string DesktopFixture::systemApplications() const { return root_ + "/data/applications"; }
std::string DesktopFixture::userApplications() const { return root_ + "/data-home/applications"; }

std::vector<std::pair<std::string, std::string>> DesktopFixture::environment() const {
    return {{"XDG_DATA_DIRS", root_ + "/data"},
            {"XDG_DATA_HOME", root_ + "/data-home"},
            {"XDG_CONFIG_HOME", configHome_},
            {"XDG_CONFIG_DIRS", root_ + "/config-dirs"},
            {"XDG_CURRENT_DESKTOP", "XFCE"}};
}

// Overwrites existing values for the whole process, and they stay set after the fixture is gone.
void DesktopFixture::applyToThisProcess() const {
    for (const auto& [name, value] : environment()) ::setenv(name.c_str(), value.c_str(), 1);
}

std::string DesktopFixture::markingScript(const std::string& id) {
    const std::string path = script(id);
    writeMarkingScript(path, id);
    return path;
}

// The script writes its arguments one per line to a ".part" file and then renames it within the
// same folder, so a mark under its final name is complete. Run without arguments, it still leaves
// a mark, holding one empty line.
void DesktopFixture::writeMarkingScript(const std::string& path, const std::string& id) const {
    const std::string mark = root_ + "/marks/" + id;
    writeFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + mark + ".part' && mv '" + mark +
                        ".part' '" + mark + "'\n");
    ::chmod(path.c_str(), 0755);
}

// Exec holds the script's full path, so the launch does not depend on PATH. The program's extra
// text goes last and can add further keys.
std::string DesktopFixture::install(const FixtureProgram& program) {
    const std::string path = markingScript(program.id);
    writeEntry(program.id, "[Desktop Entry]\nType=Application\nName=" + program.name +
                               "\nExec=" + path + " %U\nIcon=utilities-terminal\nCategories=" +
                               program.categories + "\n" + program.more);
    return path;
}

std::string DesktopFixture::programFolder() const { return root_ + "/path"; }

// Exec holds the bare name here, so a launch has to find it through PATH. environment() does not
// set PATH; the caller has to add programFolder() to it.
std::string DesktopFixture::installOnPath(const FixtureProgram& program, const std::string& name) {
    std::filesystem::create_directories(programFolder());
    writeMarkingScript(programFolder() + "/" + name, program.id);
    writeEntry(program.id, "[Desktop Entry]\nType=Application\nName=" + program.name +
                               "\nExec=" + name + " %U\nIcon=utilities-terminal\nCategories=" +
                               program.categories + "\n" + program.more);
    return name;
}

void DesktopFixture::installAll(const std::vector<FixtureProgram>& programs) {
    for (const FixtureProgram& program : programs) install(program);
}

// The path may contain subfolders, which are created under the system applications folder.
void DesktopFixture::writeEntry(const std::string& relativePath, const std::string& bytes) {
    const std::filesystem::path path = systemApplications() + "/" + relativePath;
    std::filesystem::create_directories(path.parent_path());
    writeFile(path.string(), bytes);
}

// The file is rewritten from all the defaults set so far, so earlier ones survive. Setting a type
// twice leaves two lines for it, in call order.
void DesktopFixture::setDefault(const std::string& type, const std::string& id) {
    defaults_.emplace_back(type, id);
    std::string text = "[Default Applications]\n";
    for (const auto& [t, app] : defaults_) text += t + "=" + app + ";\n";
    writeFile(configHome_ + "/mimeapps.list", text);
}

// For "files.desktop" this is root/bin/files-program.
std::string DesktopFixture::script(const std::string& id) const {
    return root_ + "/bin/" + stem(id) + "-program";
}

bool DesktopFixture::ran(const std::string& id) const { return exists(root_ + "/marks/" + id); }

bool DesktopFixture::waitUntilRan(const std::string& id, std::chrono::milliseconds bound) const {
    return waitFor([&] { return ran(id); }, bound);
}

// Half-written ".part" files go too. A program still starting can leave its mark after this
// returns.
void DesktopFixture::forgetRuns() const {
    for (const std::string& name : entriesOf(root_ + "/marks"))
        std::filesystem::remove(root_ + "/marks/" + name);
}

std::vector<std::string> DesktopFixture::programsThatRan() const {
    std::vector<std::string> ids;
    for (const std::string& name : entriesOf(root_ + "/marks"))
        if (!name.ends_with(".part")) ids.push_back(name);
    return ids;
}

// Some entries differ by one category alone: printers has the two categories of setup plus
// Printing, so code that picks by category must tell them apart by it.
const std::vector<FixtureProgram>& everyRolePrograms() {
    static const std::vector<FixtureProgram> programs = {
        {"terminal.desktop", "Fixture Terminal", "System;TerminalEmulator;", ""},
        {"software.desktop", "Fixture Software", "System;PackageManager;", ""},
        {"files.desktop", "Fixture Files", "System;FileManager;", ""},
        {"printers.desktop", "Fixture Printers", "Settings;HardwareSettings;Printing;", ""},
        {"calculator.desktop", "Fixture Calculator", "Utility;Calculator;", ""},
        {"paint.desktop", "Fixture Paint", "Graphics;2DGraphics;RasterGraphics;", ""},
        {"writer.desktop", "Fixture Writer", "Office;WordProcessor;", ""},
        {"editor.desktop", "Fixture Editor", "Utility;TextEditor;", ""},
        {"setup.desktop", "Fixture Setup", "Settings;HardwareSettings;", ""},
        {"settings.desktop", "Fixture Settings", "Settings;DesktopSettings;", ""},
        {"monitor.desktop", "Fixture Monitor", "System;Monitor;", ""},
    };
    return programs;
}

// The result follows the table's order, not that of ids: asking for editor and then files gives
// files first. Unknown ids are skipped and repeated ones count once.
std::vector<FixtureProgram> rolePrograms(const std::vector<std::string>& ids) {
    std::vector<FixtureProgram> chosen;
    for (const FixtureProgram& program : everyRolePrograms())
        if (std::find(ids.begin(), ids.end(), program.id) != ids.end()) chosen.push_back(program);
    return chosen;
}

}  // namespace quorel::test
