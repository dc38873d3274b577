#pragma once
// A desktop's installed applications for a test: XDG desktop entries in
// folders of the test's own (the system's XDG_DATA_DIRS, which keeps the
// system's file types and icons, the user's XDG_DATA_HOME, the user's
// mimeapps.list), each program a small script that
// leaves a mark when it runs, so a test sees which program a menu row started.
//
//   DesktopFixture desktop(dir.path());
//   desktop.installAll(everyRolePrograms());
//   desktop.setDefault("text/plain", "editor.desktop");
//   ... the program runs with desktop.environment() ...
//   EXPECT_TRUE(desktop.waitUntilRan("calculator.desktop"));

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace quorel::test {

struct FixtureProgram {
    std::string id;          // the desktop file id: "calculator.desktop"
    std::string name;        // Name=
    std::string categories;  // Categories=, a ";" list
    std::string more;        // further lines of the entry, each ending in "\n"
};

class DesktopFixture {
public:
    // The folders go under root; the user's configuration (mimeapps.list)
    // under configHome, root/config when it is empty.
    explicit DesktopFixture(std::string root, std::string configHome = {});

    std::string systemApplications() const;  // <XDG_DATA_DIRS>/applications
    std::string userApplications() const;    // <XDG_DATA_HOME>/applications
    // XDG_DATA_DIRS, XDG_DATA_HOME, XDG_CONFIG_HOME, XDG_CONFIG_DIRS and
    // XDG_CURRENT_DESKTOP (XFCE) for a program that is to see these entries alone.
    std::vector<std::pair<std::string, std::string>> environment() const;
    // The same, set in this process (for a child forked to read them).
    void applyToThisProcess() const;

    // An entry in the system folder whose Exec runs the program's script
    // (with a field code the launcher drops). Returns the command line the
    // launcher writes for it: the script's path.
    std::string install(const FixtureProgram& program);
    void installAll(const std::vector<FixtureProgram>& programs);
    // The same with the program under its own bare name in programFolder(),
    // which the test puts on PATH, and the entry's Exec naming it so
    // ("foot", "galculator"). Returns that name.
    std::string installOnPath(const FixtureProgram& program, const std::string& name);
    // Where installOnPath() puts the programs: <root>/path.
    std::string programFolder() const;
    // A desktop file of exactly these bytes, relative to the system folder.
    void writeEntry(const std::string& relativePath, const std::string& bytes);
    // The user's default application for a type, in mimeapps.list.
    void setDefault(const std::string& type, const std::string& id);

    // The script the entry `id` runs, and whether it has run.
    std::string script(const std::string& id) const;
    bool ran(const std::string& id) const;
    bool waitUntilRan(const std::string& id, std::chrono::milliseconds bound) const;
    // Forgets the marks left so far, for a program that is to run again.
    void forgetRuns() const;
    // Every program that left a mark, by desktop file id, sorted.
    std::vector<std::string> programsThatRan() const;
    // A script that leaves the mark of `id` when it runs (for a TryExec or
    // an Exec that must never run while entries are read).
    std::string markingScript(const std::string& id);

private:
    void writeMarkingScript(const std::string& path, const std::string& id) const;

    std::string root_;
    std::string configHome_;
    std::vector<std::pair<std::string, std::string>> defaults_;
};

// One program for each job of a new menu file's rows: a terminal, a software
// manager, a file manager, printer settings, a calculator, a paint program,
// a word processor, a text editor, the machine's setup, the desktop's
// settings, a system monitor.
const std::vector<FixtureProgram>& everyRolePrograms();
// Those of them whose id is listed.
std::vector<FixtureProgram> rolePrograms(const std::vector<std::string>& ids);

}  // namespace quorel::test
