// The installed applications, read through GIO from a desktop of the test's
// own (tests/support/desktop_fixture.h): which one serves each job of a new
// menu file, what the list under "Command:" offers, and entries that are
// broken or hidden. Each case reads in a child of its own, since GLib keeps
// the XDG folders of its first call for the whole process.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "menufile/menu_file.h"
#include "menufile/menu_file_names.h"
#include "platform/gio/application_search.h"
#include "platform/gio/desktop_role_lookup.h"
#include "support/desktop_fixture.h"
#include "support/fake_platform.h"
#include "support/in_child.h"
#include "support/param_name.h"

namespace quorel {
namespace {

using test::DesktopFixture;
using test::FixtureProgram;

// Checks what gio::findRoleCommands and gio::searchApplications make of desktop entries laid out
// in a temporary folder, and what checkIniFile then writes from the roles found. The fixture holds
// that folder, the entries and the language. A test first puts its entries, defaults and links on
// disk, then calls roles(), offered() or inChild(), which set the environment in a child process
// and bring the result back as one string. Whatever the child should see must therefore be in
// place before that call. The tables of rows feed shared test bodies, and the expected text is
// built from the fixture's own script paths or from bare program names.
const char* roleName(DesktopRole role) {
    switch (role) {
        case DesktopRole::Terminal:
            return "terminal";
        case DesktopRole::SoftwareManager:
            return "software manager";
        case DesktopRole::FileManager:
            return "file manager";
        case DesktopRole::PrinterSettings:
            return "printer settings";
        case DesktopRole::Calculator:
            return "calculator";
        case DesktopRole::PaintProgram:
            return "paint program";
        case DesktopRole::WordProcessor:
            return "word processor";
        case DesktopRole::TextEditor:
            return "text editor";
        case DesktopRole::SystemSetup:
            return "system setup";
        case DesktopRole::DesktopSettings:
            return "desktop settings";
        case DesktopRole::SystemMonitor:
            return "system monitor";
    }
    // The switch has no default label, so a compiler that checks enums can point out a role added
    // without a name. This line is reached just for a value that has no case above.
    return "?";
}

// State and helpers shared by the tests below. GoogleTest builds a new object for each test and
// each row, so entries installed for one do not reach the next.
class Desktop : public ::testing::Test {
protected:
    // PATH in the child is this folder alone, so it has to exist, even if empty, before a test
    // puts programs or links into it.
    Desktop() { std::filesystem::create_directories(pathDir()); }

    std::string pathDir() const { return dir.file("path"); }
    // Debian's terminal wrapper, on PATH.
    void installDebianTerminal() {
        // A lookup on PATH passes over a file without the execute bit, so the script needs its
        // mode set as well as its content. What the script does is of no matter, since it is meant
        // to be found and not run.
        test::writeFile(pathDir() + "/x-terminal-emulator", "#!/bin/sh\n");
        ::chmod((pathDir() + "/x-terminal-emulator").c_str(), 0755);
    }

    // Runs body in a child that sees the fixture's desktop alone, with the
    // variables given (DISPLAY, WAYLAND_DISPLAY, XDG_CURRENT_DESKTOP ...).
    std::string inChild(const std::function<std::string()>& body,
                        const std::vector<std::pair<std::string, std::string>>& variables = {}) {
        // The environment is changed inside the child, so the test process keeps its own and the
        // next call starts from it again. PATH, LANGUAGE and TERMINAL are set after
        // applyToThisProcess, so they hold over anything it sets for the same names.
        return test::resultInChild([&] {
            desktop.applyToThisProcess();
            ::setenv("PATH", pathDir().c_str(), 1);
            ::setenv("LANGUAGE", language.c_str(), 1);
            ::unsetenv("TERMINAL");
            // This comes last so that a row can replace a value set above: {"TERMINAL", "foot"}
            // has effect although TERMINAL was just removed.
            for (const auto& [name, value] : variables) ::setenv(name.c_str(), value.c_str(), 1);
            // The first call into GLib must come after the variables are complete, as later
            // changes to the XDG folders would go unnoticed.
            return body();
        });
    }
    // "role=command" per role found, in the order of the roles.
    std::string roles() {
        // The map is turned into text inside the child because a string is what inChild carries
        // back. A role that nothing serves has no line, which is how ServingRole tells that a job
        // is left open.
        return inChild([] {
            std::string text;
            for (const auto& [role, command] : gio::findRoleCommands())
                text += std::string(roleName(role)) + "=" + command + "\n";
            return text;
        });
    }
    // Has to keep the same form as the lines of roles(). The line break at the end makes a search
    // match the whole command: "calculator=/x/calc\n" is not found in "calculator=/x/calc
    // --more\n". No role name ends in another one, so "terminal=" cannot match inside another
    // role's name.
    std::string roleLine(DesktopRole role, const std::string& command) const {
        return std::string(roleName(role)) + "=" + command + "\n";
    }
    // "name|command line|icon" per application offered, best first.
    std::string offered(const std::string& typed) {
        // A search without a match gives the empty string, and an entry without an icon gives a
        // line that ends in "|".
        return inChild([typed] {
            std::string text;
            for (const gio::DesktopApplication& app : gio::searchApplications(typed))
                text += app.name + "|" + app.commandLine + "|" + app.icon + "\n";
            return text;
        });
    }

    // Must stay above desktop: members are built in the order they are declared, and desktop is
    // built from dir.path().
    test::TempDir dir;
    DesktopFixture desktop{dir.path()};
    // Read when inChild runs and passed on as LANGUAGE, so a test that wants another language sets
    // it before it calls offered().
    std::string language = "en";
};

// --- which application serves a job ---

struct RoleCase {
    // Also becomes the name of the test by way of test::paramName, so two rows of one table need
    // rules that still differ after that conversion.
    const char* rule;
    std::vector<FixtureProgram> installed;
    std::vector<std::pair<std::string, std::string>> defaults;  // type, id
    bool debianTerminal;
    // The one role the row judges. Other roles that the same entries happen to serve are not
    // looked at.
    DesktopRole role;
    std::string servedBy;  // the id whose script the command runs; "" for none
    // A leading "terminal.desktop" stands for that entry's script, whose path depends on the
    // temporary folder and so cannot be written in the table.
    std::string inFront;   // the words before the script: a terminal's
};

class ServingRole : public Desktop, public ::testing::WithParamInterface<RoleCase> {};

TEST_P(ServingRole, IsTheApplicationTheDesktopKeepsForIt) {
    const RoleCase& c = GetParam();
    // Entries, defaults and the wrapper go to disk before roles() starts the child that reads
    // them.
    desktop.installAll(c.installed);
    for (const auto& [type, id] : c.defaults) desktop.setDefault(type, id);
    if (c.debianTerminal) installDebianTerminal();
    std::string inFront = c.inFront;
    // 16 is the length of "terminal.desktop", so "terminal.desktop -e " becomes the script's path
    // followed by " -e ". The prefix "x-terminal-emulator -e " does not start that way and stays
    // as it is, since that program is found by its bare name.
    if (inFront.starts_with("terminal.desktop"))
        inFront.replace(0, 16, desktop.script("terminal.desktop"));
    const std::string found = roles();
    const std::string expected =
        c.servedBy.empty() ? "" : roleLine(c.role, inFront + desktop.script(c.servedBy));
    if (expected.empty()) {
        // A row with nothing in servedBy asks that the role has no line at all, with whatever
        // command. Comparing with an empty text would not do, because other roles may have lines.
        EXPECT_EQ(found.find(std::string(roleName(c.role)) + "="), std::string::npos) << found;
    } else {
        EXPECT_NE(found.find(expected), std::string::npos) << found;
    }
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{}) << "reading ran a program";
}

// Its name sorts after "Another Editor", so it can win against that entry through the user's
// default but not through the order of names.
const FixtureProgram kEditor{"editor.desktop", "Fixture Editor", "Utility;TextEditor;", ""};
const FixtureProgram kOtherEditor{"another.desktop", "Another Editor", "TextEditor;", ""};
// Claims text/plain, so it can be made the default for that type, yet its categories hold no
// TextEditor. That makes it the default of another kind which the text editor's role must pass
// over.
const FixtureProgram kWriter{"writer.desktop", "Fixture Writer", "Office;WordProcessor;",
                             "MimeType=text/plain;\n"};
const FixtureProgram kCalculator{"calculator.desktop", "Fixture Calculator", "Calculator;", ""};

// In several rows the wrong entry sorts first, so order by name cannot give the right answer by
// luck: "A Browser" before "Fixture Files", "A Terminal" before "Xfce Terminal", "An Image Viewer"
// before "Paint", "A Print Queue" before "Printers". The five hidden calculators have one reason
// each to be left out, so a single reason that is not honoured makes the row fail. The OnlyShowIn
// and NotShowIn lines count on the fixture's desktop being XFCE.
INSTANTIATE_TEST_SUITE_P(
    Desktops, ServingRole,
    ::testing::Values(
        RoleCase{"the one calculator",
                 {kCalculator},
                 {},
                 false,
                 DesktopRole::Calculator,
                 "calculator.desktop",
                 ""},
        RoleCase{"without a default, the first by name",
                 {kEditor, kOtherEditor},
                 {},
                 false,
                 DesktopRole::TextEditor,
                 "another.desktop",
                 ""},
        RoleCase{"the user's default for text/plain before the others",
                 {kEditor, kOtherEditor},
                 {{"text/plain", "editor.desktop"}},
                 false,
                 DesktopRole::TextEditor,
                 "editor.desktop",
                 ""},
        RoleCase{"a default of another kind is passed over",
                 {kEditor, kWriter},
                 {{"text/plain", "writer.desktop"}},
                 false,
                 DesktopRole::TextEditor,
                 "editor.desktop",
                 ""},
        RoleCase{"the user's default file manager",
                 {{"files.desktop", "Fixture Files", "FileManager;", ""},
                  {"browser.desktop", "A Browser", "FileManager;", ""}},
                 {{"inode/directory", "files.desktop"}},
                 false,
                 DesktopRole::FileManager,
                 "files.desktop",
                 ""},
        RoleCase{"the terminal made for this desktop before the others",
                 {{"aterm.desktop", "A Terminal", "TerminalEmulator;", ""},
                  {"xfterm.desktop", "Xfce Terminal", "TerminalEmulator;", "OnlyShowIn=XFCE;\n"}},
                 {},
                 false,
                 DesktopRole::Terminal,
                 "xfterm.desktop",
                 ""},
        RoleCase{"a calculator hidden from the menus serves nothing",
                 {{"a.desktop", "A", "Calculator;", "NoDisplay=true\n"},
                  {"b.desktop", "B", "Calculator;", "Hidden=true\n"},
                  {"c.desktop", "C", "Calculator;", "TryExec=/nowhere/calc\n"},
                  {"d.desktop", "D", "Calculator;", "OnlyShowIn=KDE;\n"},
                  {"e.desktop", "E", "Calculator;", "NotShowIn=XFCE;\n"}},
                 {},
                 false,
                 DesktopRole::Calculator,
                 "",
                 ""},
        RoleCase{"an image viewer paints nothing",
                 {{"viewer.desktop", "An Image Viewer", "Graphics;RasterGraphics;Viewer;", ""},
                  {"paint.desktop", "Paint", "Graphics;2DGraphics;RasterGraphics;", ""}},
                 {},
                 false,
                 DesktopRole::PaintProgram,
                 "paint.desktop",
                 ""},
        RoleCase{"a print queue is no printer settings",
                 {{"queue.desktop", "A Print Queue", "Printing;", ""},
                  {"printers.desktop", "Printers", "Settings;HardwareSettings;Printing;", ""}},
                 {},
                 false,
                 DesktopRole::PrinterSettings,
                 "printers.desktop",
                 ""},
        RoleCase{"a terminal program runs in x-terminal-emulator",
                 {{"top.desktop", "Fixture Monitor", "System;Monitor;", "Terminal=true\n"}},
                 {},
                 true,
                 DesktopRole::SystemMonitor,
                 "top.desktop",
                 "x-terminal-emulator -e "},
        RoleCase{"a terminal program without x-terminal-emulator runs in the desktop's terminal",
                 {{"top.desktop", "Fixture Monitor", "System;Monitor;", "Terminal=true\n"},
                  {"terminal.desktop", "Fixture Terminal", "TerminalEmulator;", ""}},
                 {},
                 false,
                 DesktopRole::SystemMonitor,
                 "top.desktop",
                 "terminal.desktop -e "},
        RoleCase{"a terminal program without any terminal serves nothing",
                 {{"top.desktop", "Fixture Monitor", "System;Monitor;", "Terminal=true\n"}},
                 {},
                 false,
                 DesktopRole::SystemMonitor,
                 "",
                 ""}),
    [](const auto& row) { return test::paramName(row.param.rule); });

// The whole first start's step: the menu file a desktop with some of the
// jobs served gets, byte for byte, with the commands of its own programs.
TEST_F(Desktop, TheFirstMenuFileRunsThisDesktopsPrograms) {
    // Two jobs are served here and the others are left open, so the file also shows that an open
    // job gets no row. "Another Editor" sorts first, which means the editor's row can be right
    // only if the default for text/plain was followed.
    desktop.installAll(test::rolePrograms({"terminal.desktop", "editor.desktop"}));
    desktop.install({"another.desktop", "Another Editor", "TextEditor;", ""});
    desktop.setDefault("text/plain", "editor.desktop");
    // Roles are looked up and handed to the platform before checkIniFile, which takes the commands
    // for the new file from there. The file is read back inside the child too, so its whole
    // content is the result.
    const std::string file = inChild([this] {
        test::FakePlatform platform(dir.path());
        platform.desktopRoles = gio::findRoleCommands();
        std::string winDir;
        checkIniFile(platform, winDir);
        return test::readFile(dir.file(kMenuFileName));
    });
    const std::string terminal = desktop.script("terminal.desktop");
    // The terminal's command stands in two menus, the editor's in one. Lines end in CR LF, and the
    // text is compared whole, so an extra row or a missing blank line fails as well.
    EXPECT_EQ(file, "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nMS-DOS=" + terminal +
                        "\r\n\r\n[MENU3]\r\nMS-Dos=" + terminal + "\r\nKladblok=" +
                        desktop.script("editor.desktop") + "\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n");
}

// --- the first menus, by the session they run in and the desktop ---

// A program installed under its own name on PATH, with its entry.
struct Installed {
    // The file name on PATH. The expected menus show this bare name, such as "foot", where entries
    // put in by install() show the full path of their script.
    std::string name;
    FixtureProgram entry;
};

struct SessionCase {
    const char* rule;
    std::vector<Installed> installed;
    // Set last in the child, so a value here replaces the fixture's own, for instance for
    // XDG_CURRENT_DESKTOP.
    std::vector<std::pair<std::string, std::string>> variables;
    // May be left empty. It runs in the test process after the programs are installed and before
    // the child starts.
    std::function<void(const test::TempDir&)> prepare;  // files beside the entries
    std::string menus;                                  // QUOREL.INI from [MENU1] on
};

// GoogleTest finds this overload through the namespace of SessionCase and uses it in its messages.
// Without it a failed row would be shown as the raw bytes of the struct.
void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.rule; }

class FirstMenusOfASession : public Desktop, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(FirstMenusOfASession, HaveRowsThatRunHere) {
    const SessionCase& c = GetParam();
    for (const Installed& program : c.installed) desktop.installOnPath(program.entry, program.name);
    // Rows that need no further files leave this empty, and calling an empty std::function would
    // throw.
    if (c.prepare) c.prepare(dir);
    const std::string file = inChild(
        [this] {
            test::FakePlatform platform(dir.path());
            platform.desktopRoles = gio::findRoleCommands();
            std::string winDir;
            checkIniFile(platform, winDir);
            return test::readFile(dir.file(kMenuFileName));
        },
        c.variables);
    // The part that is the same for the rows is written here, so menus starts right behind
    // "[MENU1]\r\n". A row without a terminal therefore begins with "\r\n[MENU3]", an empty first
    // menu.
    EXPECT_EQ(file, "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\n" + c.menus);
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{}) << "reading ran a program";
}

// Plays the terminal that needs Wayland. "Foot" sorts before "XTerm", so the X11 row would pick it
// if names alone decided.
const Installed kFoot{"foot", {"foot.desktop", "Foot", "System;TerminalEmulator;", ""}};
const Installed kXTerm{"xterm", {"xterm.desktop", "XTerm", "System;TerminalEmulator;", ""}};
// Plays the terminal that needs X11. "Aterm" sorts before "Foot", so the row without XWayland
// would pick it if names alone decided.
const Installed kAterm{"aterm", {"aterm.desktop", "Aterm", "System;TerminalEmulator;", ""}};
const Installed kLXTerm{"lxterm", {"lxterm.desktop", "LXTerm", "System;TerminalEmulator;", ""}};
// The id of the entry and the name of the program differ here. kdeglobals names the program,
// konsole, so a choice made there has to be matched by more than the id.
const Installed kKonsole{
    "konsole", {"org.kde.konsole.desktop", "Konsole", "KDE;System;TerminalEmulator;", ""}};
const Installed kAlacritty{"alacritty",
                           {"Alacritty.desktop", "Alacritty", "System;TerminalEmulator;", ""}};
// Needs a terminal to run in, so its row shows two things: which terminal was chosen and which
// option goes between that terminal and the program. With no usable terminal it must get no row.
const Installed kHtop{"htop", {"htop.desktop", "Htop", "System;Monitor;", "Terminal=true\n"}};
const Installed kPcmanfm{"pcmanfm",
                         {"pcmanfm.desktop", "File Manager PCManFM", "System;FileManager;", ""}};
// DesktopSettings is what earns it the row Configuratiescherm, while the HardwareSettings of the
// next entry earns the row Windows Setup.
const Installed kObconf{
    "obconf",
    {"obconf.desktop", "Openbox Configuration Manager", "GTK;Settings;DesktopSettings;", ""}};
const Installed kMonitors{
    "lxrandr", {"lxrandr.desktop", "Monitor Settings", "GTK;Settings;HardwareSettings;", ""}};

// The rows combine these two: DISPLAY alone is an X11 session, WAYLAND_DISPLAY alone is Wayland
// without XWayland, and both together are Wayland with XWayland.
const std::pair<std::string, std::string> kX11{"DISPLAY", ":9"};
const std::pair<std::string, std::string> kWayland{"WAYLAND_DISPLAY", "wayland-9"};

// The menus with a terminal and nothing else.
std::string terminalMenus(const std::string& terminal) {
    // For "foot" this gives MS-DOS=foot in the first menu, then MS-Dos=foot, a "_=" row and the
    // Edit Quorel row in [MENU3].
    return "MS-DOS=" + terminal + "\r\n\r\n[MENU3]\r\nMS-Dos=" + terminal +
           "\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n";
}
// With no programs to list, [MENU3] also lacks the "_=" row, which stands only behind a group that
// has rows.
const std::string kNoRows = "\r\n[MENU3]\r\nEdit Quorel=EDITQUOREL\r\n";

// The system's terminal, a link by way of an alternatives folder as
// Debian makes it.
std::function<void(const test::TempDir&)> systemTerminal(const std::string& program) {
    // The name is captured by value because the function returned here is called long after the
    // parameter is gone.
    return [program](const test::TempDir& dir) {
        std::filesystem::create_directories(dir.file("alternatives"));
        // The chain is path/x-terminal-emulator, then alternatives/x-terminal-emulator, then
        // path/lxterm. After one step the name is still x-terminal-emulator, so the links must be
        // followed to the end to learn that the terminal is one for X11.
        std::filesystem::create_symlink(dir.file("path/" + program),
                                        dir.file("alternatives/x-terminal-emulator"));
        std::filesystem::create_symlink(dir.file("alternatives/x-terminal-emulator"),
                                        dir.file("path/x-terminal-emulator"));
    };
}

// Used by two rows with opposite results. Under KDE it wins over TERMINAL=xterm and gives konsole;
// under XFCE it must not count, and alacritty is taken.
void writeKdeGlobals(const test::TempDir& dir) {
    test::writeFile(dir.file("config/kdeglobals"),
                    "[General]\nTerminalApplication=konsole\nfixed=Hack,10\n");
}

// GNOME's schema of the default terminal, and the user's choice in it.
void chooseGnomeTerminal(const test::TempDir& dir) {
    const std::string schemas = dir.file("data/glib-2.0/schemas");
    std::filesystem::create_directories(schemas);
    // The defaults differ from the user's values written below, so a reader that stops at the
    // schema gives gnome-terminal and "-x" in place of kgx and "--".
    test::writeFile(schemas + "/org.gnome.desktop.default-applications.gschema.xml",
                    "<schemalist><schema id='org.gnome.desktop.default-applications.terminal' "
                    "path='/org/gnome/desktop/applications/terminal/'>"
                    "<key name='exec' type='s'><default>'gnome-terminal'</default></key>"
                    "<key name='exec-arg' type='s'><default>'-x'</default></key>"
                    "</schema></schemalist>\n");
    // GSettings reads the compiled form of schemas and not the XML. The tool has to run here, in
    // the test process, since the child's PATH holds the fixture's programs alone. A failed ASSERT
    // leaves this function but not the test that called it, so the comparison of the menus still
    // runs.
    ASSERT_EQ(std::system(("glib-compile-schemas '" + schemas + "'").c_str()), 0);
    std::filesystem::create_directories(dir.file("config/glib-2.0/settings"));
    // The keyfile backend takes the schema's path without its outer slashes as the group, and
    // values in GVariant text form, hence the inner quotes. The row selects that backend through
    // GSETTINGS_BACKEND. The option "--" then shows up in "kgx -- htop".
    test::writeFile(dir.file("config/glib-2.0/settings/keyfile"),
                    "[org/gnome/desktop/applications/terminal]\nexec='kgx'\nexec-arg='--'\n");
}

// The GNOME row gives kgx no TerminalEmulator category and installs Alacritty beside it, so kgx
// can come from the user's setting alone. In the generic name row both entries have just Utility;
// the archive manager is there to show that this category by itself does not make a calculator.
// The rows with XWayland expect x-terminal-emulator as the command, not the name of the program it
// links to, unless TERMINAL or the desktop's own setting comes first.
INSTANTIATE_TEST_SUITE_P(
    Sessions, FirstMenusOfASession,
    ::testing::Values(
        SessionCase{"X11 passes a Wayland-only terminal over",
                    {kFoot, kXTerm},
                    {kX11},
                    {},
                    terminalMenus("xterm")},
        SessionCase{"X11 with a Wayland-only terminal alone has no terminal rows",
                    {kFoot, kHtop},
                    {kX11},
                    {},
                    kNoRows},
        SessionCase{"Wayland without XWayland passes an X11-only terminal over",
                    {kAterm, kFoot},
                    {kWayland},
                    {},
                    terminalMenus("foot")},
        SessionCase{"Wayland without XWayland judges x-terminal-emulator by its target",
                    {kLXTerm, kAterm, kFoot, kHtop},
                    {kWayland},
                    systemTerminal("lxterm"),
                    "MS-DOS=foot\r\n\r\n[MENU3]\r\nMS-Dos=foot\r\n_=\r\n"
                    "Taakoverzicht=foot -e htop\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"},
        SessionCase{"Wayland with XWayland takes the system's terminal",
                    {kLXTerm, kFoot, kHtop},
                    {kWayland, kX11},
                    systemTerminal("lxterm"),
                    "MS-DOS=x-terminal-emulator\r\n\r\n[MENU3]\r\nMS-Dos=x-terminal-emulator\r\n"
                    "_=\r\nTaakoverzicht=x-terminal-emulator -e htop\r\n_=\r\n"
                    "Edit Quorel=EDITQUOREL\r\n"},
        SessionCase{"the user's TERMINAL before the system's",
                    {kXTerm, kFoot},
                    {kWayland, kX11, {"TERMINAL", "foot"}},
                    systemTerminal("xterm"),
                    terminalMenus("foot")},
        SessionCase{"a TERMINAL that cannot open a window here is passed over",
                    {kXTerm, kFoot},
                    {kX11, {"TERMINAL", "foot"}},
                    {},
                    terminalMenus("xterm")},
        SessionCase{"KDE's TerminalApplication before TERMINAL",
                    {kKonsole, kXTerm},
                    {kX11, {"XDG_CURRENT_DESKTOP", "KDE"}, {"TERMINAL", "xterm"}},
                    writeKdeGlobals,
                    terminalMenus("konsole")},
        SessionCase{"kdeglobals is KDE's choice only under KDE",
                    {kKonsole, kAlacritty},
                    {kX11, {"XDG_CURRENT_DESKTOP", "XFCE"}},
                    writeKdeGlobals,
                    terminalMenus("alacritty")},
        SessionCase{
            "GNOME's default terminal, with its option",
            {{"kgx", {"kgx.desktop", "Console", "GNOME;Utility;", ""}}, kAlacritty, kHtop},
            {kWayland, kX11, {"XDG_CURRENT_DESKTOP", "GNOME"}, {"GSETTINGS_BACKEND", "keyfile"}},
            chooseGnomeTerminal,
            "MS-DOS=kgx\r\n\r\n[MENU3]\r\nMS-Dos=kgx\r\n_=\r\n"
            "Taakoverzicht=kgx -- htop\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"},
        SessionCase{"a calculator of Utility alone, by its generic name",
                    {{"galculator",
                      {"galculator.desktop", "Galculator", "Utility;", "GenericName=Calculator\n"}},
                     {"file-roller", {"file-roller.desktop", "Archive Manager", "Utility;", ""}}},
                    {kX11},
                    {},
                    "\r\n[MENU3]\r\nRekenmachine=galculator\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"},
        SessionCase{"the desktop manager's preferences serve no settings row",
                    {kPcmanfm, kObconf, kMonitors},
                    {kX11, {"XDG_CURRENT_DESKTOP", ""}},
                    [](const test::TempDir& dir) {
                        // Written by hand because its Exec carries an argument. NotShowIn does not
                        // cover the empty XDG_CURRENT_DESKTOP of this row, so the entry is
                        // visible, and "Desktop Preferences" sorts before "Openbox Configuration
                        // Manager". It would take the row Configuratiescherm unless it is passed
                        // over for what it is.
                        test::writeFile(dir.file("data/applications/pcmanfm-desktop-pref.desktop"),
                                        "[Desktop Entry]\nType=Application\nName=Desktop "
                                        "Preferences\nCategories=Settings;GTK;DesktopSettings;\n"
                                        "Exec=pcmanfm --desktop-pref\n"
                                        "NotShowIn=GNOME;XFCE;KDE;MATE;\n");
                    },
                    "\r\n[MENU3]\r\nBestandsbeheer=pcmanfm\r\n_=\r\n"
                    "Windows Setup=lxrandr\r\nConfiguratiescherm=obconf\r\n_=\r\n"
                    "Edit Quorel=EDITQUOREL\r\n"},
        SessionCase{"one settings program serves both settings rows",
                    {{"xfce4-settings-manager",
                      {"xfce-settings-manager.desktop", "Settings Manager",
                       "Settings;DesktopSettings;HardwareSettings;", ""}}},
                    {kX11},
                    {},
                    "\r\n[MENU3]\r\nWindows Setup=xfce4-settings-manager\r\n"
                    "Configuratiescherm=xfce4-settings-manager\r\n_=\r\n"
                    "Edit Quorel=EDITQUOREL\r\n"}),
    [](const auto& row) { return test::paramName(row.param.rule); });

// --- what the list under "Command:" offers ---

struct SearchCase {
    const char* rule;
    // The entry under test. Its further lines, in more, carry the key the rule is about.
    FixtureProgram program;
    std::string typed;
    bool offered;
};

class Offering : public Desktop, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Offering, MatchesWhatATypedWordCanMean) {
    const SearchCase& c = GetParam();
    // Set before offered(), which hands it to the child. Entries without a Name[nl] still show
    // their plain name.
    language = "nl";
    desktop.install(c.program);
    // A second entry that none of the typed texts fits. The result is compared whole, so a search
    // that lets everything through fails in the rows with a match too.
    desktop.install({"other.desktop", "Other Thing", "Utility;", ""});
    const std::string found = offered(c.typed);
    if (c.offered) {
        // A translated name must be offered in place of the plain one. The word is fixed here, so
        // a row with another Name[nl] would need this line changed.
        const std::string name =
            c.program.more.find("Name[nl]=") != std::string::npos ? "Rekenmachine" : c.program.name;
        EXPECT_EQ(found, name + "|" + desktop.script(c.program.id) + "|utilities-terminal\n");
    } else {
        EXPECT_EQ(found, "");
    }
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{}) << "reading ran a program";
}

// The texts are picked so that one source alone can match: "cruncher" is the second word of the
// generic name, "arith" the start of the second keyword, and "xclock" is longer than the name
// "Clock". In "calculator zzz" the first word does match, so a search content with one word out of
// two would wrongly offer the entry. The entries called Secret differ in a single line, and the
// last row, visible under XFCE, shows that "secret" finds such an entry when nothing hides it.
INSTANTIATE_TEST_SUITE_P(
    Typed, Offering,
    ::testing::Values(
        SearchCase{"the start of its name", kCalculator, "calc", true},
        SearchCase{"its name in the user's language",
                   {"calculator.desktop", "Calculator", "Calculator;", "Name[nl]=Rekenmachine\n"},
                   "reken",
                   true},
        SearchCase{"its generic name",
                   {"calculator.desktop", "Fixture Calculator", "Calculator;",
                    "GenericName=Number Cruncher\n"},
                   "cruncher",
                   true},
        SearchCase{"a keyword",
                   {"calculator.desktop", "Fixture Calculator", "Calculator;",
                    "Keywords=sums;arithmetic;\n"},
                   "arith",
                   true},
        SearchCase{
            "its program's name", {"xclock.desktop", "Clock", "Utility;", ""}, "xclock", true},
        SearchCase{"every word typed must match", kCalculator, "calculator zzz", false},
        SearchCase{"a text that matches nothing", kCalculator, "zzqq", false},
        SearchCase{
            "NoDisplay", {"s.desktop", "Secret", "Utility;", "NoDisplay=true\n"}, "secret", false},
        SearchCase{"Hidden", {"s.desktop", "Secret", "Utility;", "Hidden=true\n"}, "secret", false},
        SearchCase{"OnlyShowIn another desktop",
                   {"s.desktop", "Secret", "Utility;", "OnlyShowIn=KDE;\n"},
                   "secret",
                   false},
        SearchCase{"NotShowIn this desktop",
                   {"s.desktop", "Secret", "Utility;", "NotShowIn=XFCE;\n"},
                   "secret",
                   false},
        SearchCase{"a TryExec that is not there",
                   {"s.desktop", "Secret", "Utility;", "TryExec=/nowhere/secret\n"},
                   "secret",
                   false},
        SearchCase{"OnlyShowIn this desktop",
                   {"s.desktop", "Secret", "Utility;", "OnlyShowIn=GNOME;XFCE;\n"},
                   "secret",
                   true}),
    [](const auto& row) { return test::paramName(row.param.rule); });

TEST_F(Desktop, TheCommandLineDropsFieldCodesAndKeepsTheEntrysWords) {
    const std::string script = desktop.markingScript("quoted.desktop");
    // Covers the quoting rules in one line: a quoted program, a quoted argument with a space, "%%"
    // for a plain percent sign, and %F, which stands for files and has nothing to stand for here.
    desktop.writeEntry("quoted.desktop", "[Desktop Entry]\nType=Application\nName=Quoted\nExec=\"" +
                                             script + "\" --title \"Two words\" --size=100%% %F\n");
    // The words are quoted anew for a shell, so 'Two words' stays one argument and '--size=100%'
    // is quoted because of its percent sign. This entry has no Icon line, so nothing follows the
    // last bar.
    EXPECT_EQ(offered("quoted"), "Quoted|" + script + " --title 'Two words' '--size=100%'|\n");
}

TEST_F(Desktop, ATryExecThatIsThereIsLookedAtNotRun) {
    // The probe is a script of the same marking kind as the programs, so running it to see whether
    // it exists would show in programsThatRan().
    const std::string probe = desktop.markingScript("tryexec.desktop");
    desktop.install({"tool.desktop", "Tool", "Utility;", "TryExec=" + probe + "\n"});
    EXPECT_EQ(offered("tool"), "Tool|" + desktop.script("tool.desktop") + "|utilities-terminal\n");
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{});
}

// --- broken entries ---

// One way a desktop entry can be broken: what it does to the folder.
struct BrokenCase {
    const char* rule;
    // Gets the path of a script that exists, so that an entry can be sound in everything but the
    // one fault. Cases that need no command ignore it.
    std::function<void(DesktopFixture&, const std::string& script)> breakIt;
};

class BrokenEntry : public Desktop, public ::testing::WithParamInterface<BrokenCase> {};

// The category makes the broken entry a rival for the calculator's role as well. "Broken" sorts
// before "Fixture Calculator", so it would win the role if it were let in. The name is left to the
// cases, as one of them breaks it.
const std::string kBrokenHead = "[Desktop Entry]\nType=Application\nCategories=Calculator;\n";

TEST_P(BrokenEntry, IsNeverOfferedNorWrittenAndNothingCrashes) {
    // The sound entry next to the broken one shows that reading goes on past the fault, and does
    // not merely end with an empty list.
    desktop.install(kCalculator);
    const std::string script = desktop.markingScript("broken.desktop");
    GetParam().breakIt(desktop, script);
    // The reader is not root, or an unreadable file would read.
    for (const std::string& d : {dir.path(), dir.file("data"), desktop.systemApplications(),
                                 dir.file("bin"), dir.file("marks"), pathDir()})
        ::chmod(d.c_str(), 0777);
    // Root may read a file of mode 0, so the child gives up root before it reads. The folders were
    // opened up above so that the other user can still enter them. The change happens in the child
    // alone, and the test process keeps its rights for the calls that follow.
    const auto asUser = [this](const std::function<std::string()>& body) {
        return inChild([&] {
            // A test that does not run as root skips the setuid. If setuid fails, the text
            // returned matches none of the expected results, so the case fails instead of passing
            // on an empty answer.
            if (::geteuid() == 0 && ::setuid(65534) != 0) return std::string("setuid failed");
            return body();
        });
    };
    const std::string brokenOffered = asUser([] {
        std::string text;
        for (const gio::DesktopApplication& app : gio::searchApplications("broken"))
            text += app.id + "\n";
        return text;
    });
    EXPECT_EQ(brokenOffered, "");
    // With the looping link the same file can also be reached as loop/calculator.desktop,
    // loop/loop/calculator.desktop and so on, and it must still be listed once.
    const std::string calculatorsOffered = asUser([] {
        std::string text;
        for (const gio::DesktopApplication& app : gio::searchApplications("calculator"))
            text += app.name + "\n";
        return text;
    });
    EXPECT_EQ(calculatorsOffered, "Fixture Calculator\n") << "each file once";
    // Asks the role lookup as well as the search, since a broken entry has to be kept out of both.
    // The word "none" tells a role left open from a wrong command when the comparison fails.
    const std::string found = asUser([] {
        const RoleCommands roles = gio::findRoleCommands();
        const auto calculator = roles.find(DesktopRole::Calculator);
        return calculator == roles.end() ? std::string("none") : calculator->second;
    });
    EXPECT_EQ(found, desktop.script("calculator.desktop"));
    EXPECT_EQ(desktop.programsThatRan(), std::vector<std::string>{});
}

// The body has to bring its own Name and end its last line with a line break. The file is always
// broken.desktop, the name the unreadable case relies on for its chmod.
void writeBroken(DesktopFixture& desktop, const std::string& body) {
    desktop.writeEntry("broken.desktop", kBrokenHead + body);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, BrokenEntry,
    ::testing::Values(
        BrokenCase{"no Exec",
                   [](DesktopFixture& d, const std::string&) { writeBroken(d, "Name=Broken\n"); }},
        BrokenCase{"an Exec with an unbalanced quote",
                   [](DesktopFixture& d, const std::string& script) {
                       // The quote opened before the path is not closed on the line, so the
                       // command cannot be split into words.
                       writeBroken(d, "Name=Broken\nExec=\"" + script + "\n");
                   }},
        BrokenCase{"an Exec of field codes alone",
                   [](DesktopFixture& d, const std::string&) {
                       // Once the field codes are dropped no word is left to run.
                       writeBroken(d, "Name=Broken\nExec=%U %i\n");
                   }},
        BrokenCase{"an Exec with a line break in a word",
                   [](DesktopFixture& d, const std::string& script) {
                       // The file holds a backslash and an n, which reading the key turns into a
                       // real line break. A menu file keeps one command to a line, so such a
                       // command would spill into the next row.
                       writeBroken(d, "Name=Broken\nExec=" + script + " \"one\\ntwo\"\n");
                   }},
        BrokenCase{"a name that is not UTF-8",
                   [](DesktopFixture& d, const std::string& script) {
                       // The byte E9 followed by a line break is not a complete UTF-8 sequence.
                       // Exec is sound, so the name alone must keep the entry out.
                       writeBroken(d, "Name=Broken Caf\xe9\nExec=" + script + "\n");
                   }},
        BrokenCase{"an Exec that is not UTF-8",
                   [](DesktopFixture& d, const std::string& script) {
                       // A hex escape in C++ takes in as many hex digits as follow, so the letter
                       // after \xe9 must not be one; the "s" here ends it.
                       writeBroken(d, "Name=Broken\nExec=" + script + " r\xe9sum\xe9\n");
                   }},
        BrokenCase{"a file of megabytes",
                   [](DesktopFixture& d, const std::string& script) {
                       // 3 << 20 is 3,145,728 characters of comment. The entry is well formed, so
                       // its size is the one reason to pass it over.
                       writeBroken(d, "Name=Broken\nExec=" + script +
                                          "\nComment=" + std::string(3 << 20, 'x') + "\n");
                   }},
        BrokenCase{"an unreadable file",
                   [](DesktopFixture& d, const std::string& script) {
                       // Written first and closed to reading afterwards. The content is sound, so
                       // just the mode keeps it out, which is why the reader must not be root.
                       writeBroken(d, "Name=Broken\nExec=" + script + "\n");
                       ::chmod((d.systemApplications() + "/broken.desktop").c_str(), 0);
                   }},
        BrokenCase{"a folder that holds itself through a link",
                   [](DesktopFixture& d, const std::string&) {
                       // The target "." is taken from the folder the link lies in, so loop is the
                       // applications folder itself and a walk through folders has no natural end.
                       // No broken.desktop is written in this case.
                       std::filesystem::create_directory_symlink(".",
                                                                 d.systemApplications() + "/loop");
                   }},
        BrokenCase{"an entry that links to itself",
                   [](DesktopFixture& d, const std::string&) {
                       // The link's target is its own name, so opening it fails with too many
                       // levels of links although a listing of the folder still shows it.
                       std::filesystem::create_symlink("broken.desktop",
                                                       d.systemApplications() + "/broken.desktop");
                   }}),
    [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel
