#pragma once
// The forms of the launcher, started as the program starts them (through
// ProgramForms, as main does), on a scripted platform whose Windows
// directory is a fresh temporary folder, and a scripted window system. The start runs whole before
// a test begins: the strip shown, the panel and the About box created, the start-up entry written
// (WIN.INI and autostart/ in that folder), the first tick of the strip's Timer1 run (the default
// QUOREL.INI written), and the About box it showed closed again, as a user closes it.
//
//   class PanelTest : public quorel::test::FormFixture {};
//   TEST_F(PanelTest, ...) {
//       writeIni("[MENU1]\r\nEditor=gedit\r\n");
//       showMenu(1, 500);          // a left click on the strip at x = 500
//       slideToRest();             // the slide-in, stepped by hand
//       typeChar(27);              // Esc, through the list's real key path
//       slideOut();
//   }
//
// Motion is stepped by calling the timer handlers: a test that spins the
// event loop (QTest::qWait, processEvents) lets the 1 ms timers run too.
// strip().Timer1Timer() runs the start-up step once more, on the files the
// test has written.

#include <gtest/gtest.h>

#include <QPoint>
#include <Qt>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/program_forms.h"
#include "panel/user_form.h"
#include "strip/about_form.h"
#include "strip/main_form.h"
#include "support/fake_platform.h"
#include "widget/support/scripted_window_system.h"

namespace quorel::test {

// One menu entry as the file spells it: text and command line.
using Entry = std::pair<std::string, std::string>;

// "[MENUn]" and one "text=command" line per entry, CR LF ended.
std::string menuSectionText(int menuNo, const std::vector<Entry>& entries);

class FormFixture : public ::testing::Test {
protected:
    FormFixture();
    ~FormFixture() override;

    TMainForm& strip() { return *MainForm; }
    TUserForm& panel() { return *UserForm; }
    TAboutForm& about() { return *AboutForm; }

    // QUOREL.INI in the Windows directory.
    std::string iniPath() const { return dir.file("QUOREL.INI"); }
    void writeIni(const std::string& bytes) const { writeFile(iniPath(), bytes); }
    std::string readIni() const { return readFile(iniPath()); }

    // Drops menu menuNo (1 to 3) as a click with its button at strip x does.
    void showMenu(int menuNo, int x);
    // Runs slide-in steps until the slide-in stops (bounded); false if it never does.
    bool slideToRest();
    // Runs slide-out steps until the slide-out stops (bounded); false if it never does.
    bool slideOut();
    // The Tops after each step while a motion runs (the motion's table).
    std::vector<int> slideInTops();
    std::vector<int> slideOutTops();

    // A typed character to the panel's list through its key event path:
    // 13 is Enter, 27 Esc, anything else the character's key with its text.
    void typeChar(char key);
    // The middle of a row, in the list's client coordinates.
    static QPoint rowPoint(int row);
    // A press and release on a row of the panel's list.
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A mouse move over a row of the panel's list (no button held).
    void moveOverRow(int row);

    TempDir dir;
    FakePlatform platform{dir.path()};
    ScriptedWindowSystem windows;

private:
    std::string startDirectory_;
    std::unique_ptr<ProgramForms> forms_;
};

}  // namespace quorel::test
