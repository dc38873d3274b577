// The first menu file of a desktop: the default text's lines, each row's
// command mapped to the application serving its job here, the rows nothing
// serves left out with the separators that would then stand alone.

#include "menufile/first_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "support/fake_platform.h"
#include "support/param_name.h"

namespace quorel {
namespace {

using R = DesktopRole;

// Compares the text firstMenuText builds from a set of found roles with the exact bytes expected,
// then sends awkward commands through a real file and back. The table rows fix which lines
// survive, their order, the CRLF line ends and the placing of separators. The last test leaves the
// written form open and checks only what loadMenu returns, so together they cover both the layout
// and its reading.
struct FirstMenuCase {
    const char* rule;
    RoleCommands found;
    std::string file;  // the bytes of QUOREL.INI
};

// Every expected file starts with this, whatever roles were found. It stops inside [MENU1], so a
// row continues either with the MS-DOS line or, when no terminal was found, with the blank line
// that ends an empty section.
const std::string kHead = "[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\n";

class FirstMenu : public ::testing::TestWithParam<FirstMenuCase> {};

TEST_P(FirstMenu, KeepsTheDefaultLinesOfTheRolesFound) {
    EXPECT_EQ(firstMenuText(GetParam().found), GetParam().file);
}

// The full menu has three groups, each followed by a "_=" separator, and then Edit Quorel, which
// needs no role. With only a terminal, the first and third groups are empty: the separator above
// MS-Dos goes, and the two below it fold into one. The terminal role serves two lines, MS-DOS in
// [MENU1] and MS-Dos in [MENU3].
INSTANTIATE_TEST_SUITE_P(
    Desktops, FirstMenu,
    ::testing::Values(
        FirstMenuCase{
            "every role served, every line stays with its text", test::FakePlatform::everyRole(),
            kHead + "MS-DOS=xterm\r\n\r\n[MENU3]\r\nProgrammabeheer=synaptic\r\n"
                    "Bestandsbeheer=thunar\r\nAfdrukbeheer=system-config-printer\r\n_=\r\n"
                    "MS-Dos=xterm\r\nRekenmachine=galculator\r\nPaintbrush=mtpaint\r\n"
                    "Write=abiword\r\nKladblok=mousepad\r\n_=\r\n"
                    "Windows Setup=xfce4-display-settings\r\n"
                    "Configuratiescherm=xfce4-settings-manager\r\n"
                    "Taakoverzicht=xfce4-taskmanager\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"},
        FirstMenuCase{"no role served, only Edit Quorel stays",
                      {},
                      kHead + "\r\n[MENU3]\r\nEdit Quorel=EDITQUOREL\r\n"},
        FirstMenuCase{"a terminal alone, the separators around it fold into one",
                      {{R::Terminal, "xterm"}},
                      kHead + "MS-DOS=xterm\r\n\r\n[MENU3]\r\nMS-Dos=xterm\r\n_=\r\n"
                              "Edit Quorel=EDITQUOREL\r\n"},
        FirstMenuCase{"nothing above the first separator, it goes",
                      {{R::Calculator, "galculator"}, {R::SystemMonitor, "htop-gui"}},
                      kHead + "\r\n[MENU3]\r\nRekenmachine=galculator\r\n_=\r\n"
                              "Taakoverzicht=htop-gui\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"},
        FirstMenuCase{"the settings centre alone, the setup row goes",
                      {{R::DesktopSettings, "gnome-control-center"}},
                      kHead + "\r\n[MENU3]\r\nConfiguratiescherm=gnome-control-center\r\n_=\r\n"
                              "Edit Quorel=EDITQUOREL\r\n"},
        FirstMenuCase{"the file manager and the editor, a separator between them",
                      {{R::FileManager, "nautilus --new-window"}, {R::TextEditor, "gedit"}},
                      kHead + "\r\n[MENU3]\r\nBestandsbeheer=nautilus --new-window\r\n_=\r\n"
                              "Kladblok=gedit\r\n_=\r\nEdit Quorel=EDITQUOREL\r\n"}),
    [](const auto& row) { return test::paramName(row.param.rule); });

// A command that the profile format would read otherwise (its outer quotes
// taken, its end blanks trimmed) is written so that it reads back as found.
TEST(FirstMenuFile, ACommandInQuotesReadsBackAsFound) {
    test::TempDir dir;
    // This one opens with a quote but does not end with one, while the next is enclosed as a
    // whole, the shape whose outer quotes a profile reader takes away.
    const std::string command = "'/opt/My Editor/edit' --new";
    const std::string quoted = "'/opt/My Editor/edit'";
    // The editor is listed first here, yet the calculator is expected first below: the order of
    // rows comes from the default text, not from this list.
    test::writeFile(dir.file(kMenuFileName),
                    firstMenuText({{R::TextEditor, quoted}, {R::Calculator, command}}));
    const IniFile file(dir.path(), kMenuFileName);
    const MenuLists menu = loadMenu(file, 3);
    // Both rows belong to the same group, so no separator stands between them. The one before Edit
    // Quorel reads back as an empty text with an empty command, which keeps the two lists equally
    // long and matched by index.
    EXPECT_EQ(menu.texts,
              (std::vector<std::string>{"Rekenmachine", "Kladblok", "", "Edit Quorel"}));
    EXPECT_EQ(menu.commands, (std::vector<std::string>{command, quoted, "", "EDITQUOREL"}));
}

}  // namespace
}  // namespace quorel
