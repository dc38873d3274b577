// The real program native on KWin (kwin_wayland --virtual, one output of
// 1024 x 768) with another program's window open and focused first:
// `quorel --menu N` drops the panel with the keyboard its own, Enter runs its
// entry, Esc gives the keyboard back to the other window; the key 1 on the
// strip and a click on it (KWin's fake-input pointer) drop menu 1, on each of
// two outputs; a click on a row runs it with the user's environment; the edit
// keys and the context menu ask in their dialogs and store the menu file;
// Shift+drag moves an entry; a click on the other window slides the panel
// away. KWin here offers no picture of the screen (kwin_session.h): the tests
// read back what the program ran and stored, what the other window received,
// and the program's own Wayland traffic (WAYLAND_DEBUG): where it places the
// panel, and when its dialog has the keyboard.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "e2e/support/artifacts.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "support/wait.h"
#include "wayland/support/kwin_session.h"
#include "wayland/support/other_window_log.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The third entry tells what the program's environment left to what it runs.
const std::string kThirdEntry =
    "Three=echo \"${QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT-unset} $PWD\" "
    "\"${XDG_ACTIVATION_TOKEN-unset}|${DESKTOP_STARTUP_ID-unset}\" > ran-three\r\n";
const std::string kMenuFile =
    "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=touch ran-one\r\nTwo=touch ran-two\r\n" + kThirdEntry;

// With one output the panel of menu 1 (200 wide, three rows of 16 with its
// list 6 pixels inside) lies below the strip in the output's middle for a key
// or --menu, centred on the click for a click on the strip.
constexpr int kMiddleLeft = (1024 - 200) / 2;
constexpr int rowY(int row) { return 1 + 6 + 8 + 16 * row; }
// The other program's window: KWin places it over the output's middle (the
// set-up's click there gives it the keyboard).
constexpr int kOtherX = 512;
constexpr int kOtherY = 500;

class OnKwin : public ::testing::Test {
protected:
    void SetUp() override {
        kwin_ = std::make_unique<KwinSession>(outputs_);
        otherLog_ = kwin_->makeUserFolder("other") + "/keys.log";
        other_ = std::make_unique<e2e::Child>(kwin_->startClient(
            {kwin_->otherWindowBinary(), otherLog_}, kwin_->makeUserFolder("other-home"), {}));
        ASSERT_TRUE(waitFor([&] { return otherHasKeyboard(); }, 20s))
            << "the other program's window did not get the keyboard";
        home_ = kwin_->makeUserFolder("quorel-home");
        fs::create_directories(home_ + "/.config/quorel");
        std::ofstream(menuFilePath(), std::ios::binary) << kMenuFile;
        kwin_->giveToUser(home_);
        log_ = kwin_->makeUserFolder("quorel-log") + "/quorel.log";
        // The program's Wayland traffic tells when its dialog has the keyboard.
        quorel_ = std::make_unique<e2e::Child>(kwin_->startClient(
            {"env", "WAYLAND_DEBUG=client", kwin_->quorelBinary()}, home_, log_));
        const std::string socket = kwin_->runtimeFolder() + "/quorel-kwin-test-0.socket";
        ASSERT_TRUE(waitFor([&] { return fs::exists(socket); }, 20s)) << tail();
        // The strip takes no keyboard at start: the window the user types
        // in keeps it.
        ASSERT_FALSE(waitFor([&] { return !otherHasKeyboard(); }, 3s))
            << "the start took the keyboard from the other program; " << tail();
        if (!backToOtherProgram_) return;
        // The user goes back to the other program's window and works there.
        kwin_->click(kOtherX, kOtherY, "left");
        ASSERT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
            << "a click on the other program's window left the keyboard with the strip";
    }
    void TearDown() override {
        // Every scenario ends as a user ends the program, and none may have
        // met a protocol error on the way.
        if (quorel_) kwin_->quitAndCheck(*quorel_, home_, log_);
        if (e2e::currentTestFailed()) {
            e2e::keepArtifact(log_, e2e::currentTestName() + "-quorel.log");
            e2e::keepArtifact(otherLog_, e2e::currentTestName() + "-other.log");
        }
        quorel_.reset();
        other_.reset();
        kwin_.reset();
    }

    std::string menuFilePath() const { return home_ + "/.config/quorel/QUOREL.INI"; }
    std::string menuFile() const { return test::readFile(menuFilePath()); }
    bool ran(const std::string& name) const { return fs::exists(home_ + "/ran-" + name); }
    std::string tail() const {
        const std::string log = test::readFile(log_);
        return log.size() > 4000 ? log.substr(log.size() - 4000) : log;
    }
    bool otherHas(const std::string& line) const { return otherWindowLogged(otherLog_, line); }
    bool otherHasKeyboard() const { return otherWindowHasKeyboard(otherLog_); }
    // The newest panel as the program last placed it (its layer surface's
    // margins: top, left), and whether it has gone; nothing before the first.
    struct PanelPlace {
        int outputLeft = -1;  // the left edge of the panel's output on the desktop
        int top = 0;
        int left = 0;
        bool gone = false;
    };
    std::optional<PanelPlace> panel() const {
        const std::string log = readKwinTraffic(log_);
        const size_t made = log.rfind(", \"quorel-menu\")");
        if (made == std::string::npos) return std::nullopt;
        const std::string idMarker = "new id zwlr_layer_surface_v1@";
        const size_t id = log.rfind(idMarker, made);
        if (id == std::string::npos) return std::nullopt;
        const std::string self =
            "zwlr_layer_surface_v1@" +
            log.substr(id + idMarker.size(), log.find(',', id) - id - idMarker.size());
        PanelPlace place;
        const size_t output = log.rfind("wl_output@", made);
        if (output != std::string::npos && output > id) {
            const std::string name = log.substr(output, log.find(',', output) - output);
            const size_t geometry = log.find(name + ".geometry(");
            if (geometry != std::string::npos)
                std::sscanf(log.c_str() + geometry + name.size(), ".geometry(%d",
                            &place.outputLeft);
        }
        const size_t margin = log.rfind(self + ".set_margin(");
        if (margin == std::string::npos || margin < made) return std::nullopt;
        int right = 0, bottom = 0;
        if (std::sscanf(log.c_str() + margin + self.size(), ".set_margin(%d, %d, %d, %d)",
                        &place.top, &right, &bottom, &place.left) != 4)
            return std::nullopt;
        place.gone = log.find(self + ".destroy()", made) != std::string::npos;
        return place;
    }
    // The panel at rest below the strip with the keyboard its own, where a
    // user sees it and goes on; its left edge.
    bool waitForPanelAtRest(int& left) {
        return waitFor([&] {
            const std::optional<PanelPlace> place = panel();
            if (!place || place->gone || place->top != 1 || otherHasKeyboard()) return false;
            left = place->left;
            return true;
        });
    }
    // Whether the newest panel has the keyboard now: the program's last
    // keyboard enter or leave since it was made is an enter on its surface.
    bool panelHasKeyboard() const {
        const std::string log = readKwinTraffic(log_);
        const size_t made = log.rfind(", \"quorel-menu\")");
        if (made == std::string::npos) return false;
        const size_t surface = log.rfind("wl_surface@", made);
        if (surface == std::string::npos) return false;
        const std::string panelSurface = log.substr(surface, log.find(',', surface) - surface);
        std::istringstream lines(log.substr(made));
        bool has = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.find(" wl_keyboard@") == std::string::npos) continue;
            if (line.find(".enter(") != std::string::npos)
                has = line.find(panelSurface + ",") != std::string::npos;
            else if (line.find(".leave(") != std::string::npos)
                has = false;
        }
        return has;
    }
    bool waitForPanelGone() {
        return waitFor([&] {
            const std::optional<PanelPlace> place = panel();
            return place && place->gone;
        });
    }
    void dropMenuByCommand() {
        const e2e::CommandResult sent =
            kwin_->runClient({kwin_->quorelBinary(), "--menu", "1"}, home_);
        ASSERT_TRUE(sent.ok()) << sent.errors;
        int left = -1;
        ASSERT_TRUE(waitForPanelAtRest(left)) << "no panel with the keyboard; " << tail();
        EXPECT_EQ(left, kMiddleLeft) << "not in the output's middle";
    }
    // A click on the strip at x drops the panel centred on it.
    void dropMenuAt(int x) {
        kwin_->click(x, 0, "left");
        int left = -1;
        ASSERT_TRUE(waitForPanelAtRest(left))
            << "a click on the strip dropped no panel; " << tail();
        EXPECT_EQ(left, x - 100) << "not centred on the click";
    }
    // How often one of the program's toplevels titled "Quorel" (its dialogs)
    // got the keyboard: a keyboard entering after the title was set, before
    // the next such toplevel.
    int dialogsWithKeyboard() const {
        std::istringstream log(readKwinTraffic(log_));
        int count = 0;
        bool titled = false;
        for (std::string line; std::getline(log, line);) {
            if (line.find("set_title(\"Quorel\")") != std::string::npos) {
                titled = true;
            } else if (titled && line.find(" wl_keyboard@") != std::string::npos &&
                       line.find(".enter(") != std::string::npos) {
                ++count;
                titled = false;
            }
        }
        return count;
    }
    int subsurfacesMade() const {
        const std::string log = readKwinTraffic(log_);
        int count = 0;
        for (size_t at = log.find(".get_subsurface("); at != std::string::npos;
             at = log.find(".get_subsurface(", at + 1))
            ++count;
        return count;
    }
    bool waitForDialog(int count) {
        return waitFor([&] { return dialogsWithKeyboard() >= count; }, 10s, 50ms);
    }
    // Letters, digits, space and the few signs the tests type, unshifted.
    void type(const std::string& text) {
        for (const char c : text) {
            kwin_->key(keyCode(c));
            std::this_thread::sleep_for(30ms);  // a typist's pace
        }
    }
    static unsigned keyCode(char c) {
        static const std::string rows[] = {"1234567890-=", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
        static const unsigned firsts[] = {KEY_1, KEY_Q, KEY_A, KEY_Z};
        for (int r = 0; r < 4; ++r)
            if (const size_t at = rows[r].find(c); at != std::string::npos)
                return firsts[r] + static_cast<unsigned>(at);
        if (c == ' ') return KEY_SPACE;
        ADD_FAILURE() << "no key for " << c;
        return KEY_RESERVED;
    }

    bool backToOtherProgram_ = true;
    int outputs_ = 1;
    std::unique_ptr<KwinSession> kwin_;
    std::string otherLog_;
    std::unique_ptr<e2e::Child> other_;
    std::string home_;
    std::string log_;
    std::unique_ptr<e2e::Child> quorel_;
};

TEST_F(OnKwin, MenuCommandDropsThePanelWithTheKeyboardAndEnterRuns) {
    ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
    kwin_->key(KEY_DOWN);
    kwin_->key(KEY_ENTER);
    EXPECT_TRUE(waitFor([&] { return ran("two"); })) << tail();
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
        << "the keyboard did not go back to the other program";
    type("m");
    EXPECT_TRUE(waitFor([&] { return otherHas("key m"); }));
    EXPECT_FALSE(ran("one"));
    EXPECT_TRUE(quorel_->running()) << tail();
}

TEST_F(OnKwin, EscGivesTheKeyboardBackAndRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
    kwin_->key(KEY_ESC);
    ASSERT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
        << "Esc left the keyboard with the panel; " << tail();
    kwin_->key(KEY_ENTER);
    type("k");
    ASSERT_TRUE(waitFor([&] { return otherHas("key k"); }))
        << "the keyboard did not go back to the other program";
    EXPECT_NE(test::readFile(otherLog_).find("key \r\nkey k\n"), std::string::npos)
        << "Enter after Esc did not reach the other program: " << test::readFile(otherLog_);
    EXPECT_FALSE(ran("one")) << "Esc ran a command";
    EXPECT_EQ(menuFile(), kMenuFile);
}

// A click on the strip through KWin's fake input drops menu 1, whose first
// entry Enter runs.
TEST_F(OnKwin, ClickOnTheStripDropsMenuOneAndEnterRuns) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(300));
    kwin_->key(KEY_ENTER);
    EXPECT_TRUE(waitFor([&] { return ran("one"); })) << tail();
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }));
}

// The key that changes an entry asks for its text and its command in two
// dialogs (toplevels on KWin); once they are answered the menu file holds the
// changed entry and the panel has the keyboard again: Enter runs it.
TEST_F(OnKwin, EditKeyAsksInDialogsAndThePanelTakesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
    const int dialogs = dialogsWithKeyboard();
    type("=");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "no \"Text in menu:\" dialog; " << tail();
    type("first");  // over the old text, which the dialog selects
    kwin_->key(KEY_ENTER);
    ASSERT_TRUE(waitForDialog(dialogs + 2)) << "no \"Command:\" dialog; " << tail();
    // The dialog is counted once it is made, a moment before KWin gives it the
    // keyboard; a user reads its label before typing.
    std::this_thread::sleep_for(300ms);
    type("touch ran-first");
    kwin_->key(KEY_ENTER);
    const std::string changed =
        "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nfirst=touch ran-first\r\nTwo=touch ran-two\r\n" +
        kThirdEntry;
    EXPECT_TRUE(waitFor([&] { return menuFile() == changed; })) << menuFile();
    // When a dialog goes KWin hands the keyboard on in its own order, and the
    // panel asks for it again a turn later: the user presses Enter once it is
    // the panel's.
    EXPECT_TRUE(waitFor([&] { return panelHasKeyboard(); }))
        << "the panel did not get the keyboard back; " << tail();
    std::this_thread::sleep_for(300ms);
    kwin_->key(KEY_ENTER);
    EXPECT_TRUE(waitFor([&] { return ran("first"); }))
        << "the panel did not get the keyboard back; " << tail();
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }));
    EXPECT_EQ(test::readFile(otherLog_).find("key "), std::string::npos)
        << "keys meant for the program reached the other one: " << test::readFile(otherLog_);
}

// A click on the third row runs its entry with the user's environment, not
// what the program set for Qt, in the user's home; the panel slides away.
TEST_F(OnKwin, PickedEntryRunsWithTheUsersEnvironment) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(700));
    kwin_->click(700 - 50, rowY(2), "left");
    ASSERT_TRUE(waitFor([&] { return !test::readFile(home_ + "/ran-three").empty(); })) << tail();
    // What the program set for Qt stays out; the click is passed on as an
    // activation token, under both names.
    const std::string recorded = test::readFile(home_ + "/ran-three");
    std::smatch token;
    ASSERT_TRUE(std::regex_match(recorded, token, std::regex("unset (\\S+) ([^|\\s]+)\\|(\\S+)\n")))
        << recorded;
    EXPECT_EQ(token[1].str(), home_);
    EXPECT_NE(token[2].str(), "unset") << "no activation token";
    EXPECT_EQ(token[2].str(), token[3].str()) << "DESKTOP_STARTUP_ID is not the token";
    EXPECT_TRUE(waitForPanelGone());
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }));
    EXPECT_FALSE(ran("one"));
}

// A right click on a row opens the context menu (a subsurface of the
// panel), whose item "&Change [ = ]" chosen by its letter asks as the key does.
TEST_F(OnKwin, ContextMenuItemAsksAndStoresTheMenuFile) {
    ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
    const int dialogs = dialogsWithKeyboard();
    const int subsurfaces = subsurfacesMade();
    kwin_->click(kMiddleLeft + 50, rowY(1), "right");
    // The menu is a subsurface of the panel.
    ASSERT_TRUE(waitFor([&] { return subsurfacesMade() > subsurfaces; }))
        << "no context menu; " << tail();
    type("c");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "the item asked nothing; " << tail();
    type("second");
    kwin_->key(KEY_ENTER);
    ASSERT_TRUE(waitForDialog(dialogs + 2)) << "no \"Command:\" dialog; " << tail();
    std::this_thread::sleep_for(300ms);  // a user reads the label first
    kwin_->key(KEY_ENTER);               // the command as it was
    const std::string changed =
        "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=touch ran-one\r\nsecond=touch ran-two\r\n" +
        kThirdEntry;
    EXPECT_TRUE(waitFor([&] { return menuFile() == changed; })) << menuFile();
    // The file is written as the dialog goes; the user presses Esc once the
    // panel is theirs again, which KWin may take a while to settle.
    EXPECT_TRUE(waitFor([&] { return panelHasKeyboard(); }))
        << "the panel did not get the keyboard back; " << tail();
    std::this_thread::sleep_for(300ms);
    kwin_->key(KEY_ESC);
    EXPECT_TRUE(waitForPanelGone()) << "the panel did not get the keyboard back; " << tail();
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }));
}

// Shift held while the mouse drags the first entry onto the third: it goes
// directly above it.
TEST_F(OnKwin, ShiftDragMovesAnEntry) {
    ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
    const int x = kMiddleLeft + 50;
    kwin_->movePointer(x, rowY(0) + 1);
    kwin_->movePointer(x, rowY(0));
    kwin_->keyDown(KEY_LEFTSHIFT);
    std::this_thread::sleep_for(300ms);  // the modifier before the button, as a hand does
    kwin_->press("left");
    for (int y = rowY(0); y <= rowY(2); y += 4) {
        kwin_->movePointer(x, y);
        std::this_thread::sleep_for(15ms);  // a hand's drag
    }
    kwin_->release("left");
    kwin_->keyUp(KEY_LEFTSHIFT);
    const std::string moved =
        "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nTwo=touch ran-two\r\nOne=touch ran-one\r\n" +
        kThirdEntry;
    EXPECT_TRUE(waitFor([&] { return menuFile() == moved; })) << menuFile();
    EXPECT_FALSE(ran("one")) << "the drag ran its entry";
}

// A click on the other program's window slides the panel away and runs
// nothing; what the user types then reaches that window.
TEST_F(OnKwin, ClickOnTheOtherWindowSlidesThePanelAwayAndRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(600));
    kwin_->click(kOtherX, kOtherY, "left");
    EXPECT_TRUE(waitForPanelGone()) << "a click elsewhere left the panel; " << tail();
    ASSERT_TRUE(waitFor([&] { return otherHasKeyboard(); }));
    kwin_->key(KEY_ENTER);
    type("k");
    ASSERT_TRUE(waitFor([&] { return otherHas("key k"); }));
    EXPECT_NE(test::readFile(otherLog_).find("key \r\nkey k\n"), std::string::npos)
        << test::readFile(otherLog_);
    EXPECT_FALSE(ran("one"));
    EXPECT_EQ(menuFile(), kMenuFile);
}

// At start the strip takes no keyboard from the window the user types in (a
// Wayland program cannot see whether one has it): the key 1 reaches that
// window and drops no menu.
class StripAtStartOnKwin : public OnKwin {
protected:
    StripAtStartOnKwin() { backToOtherProgram_ = false; }
};

TEST_F(StripAtStartOnKwin, KeyOneGoesToTheWindowTypedIn) {
    type("1");
    ASSERT_TRUE(waitFor([&] { return otherHas("key 1"); }))
        << "the key 1 did not reach the other program; " << tail();
    std::this_thread::sleep_for(300ms);  // a panel would have been made by now
    EXPECT_FALSE(panel().has_value()) << "the key dropped a menu; " << tail();
    EXPECT_TRUE(otherHasKeyboard());
}

// Once the user has clicked the other program's window (the set-up), the key
// 1 is that window's: it reaches it and drops no menu.
TEST_F(OnKwin, KeyOneAfterAClickOnAnotherWindowGoesToThatWindow) {
    type("1");
    ASSERT_TRUE(waitFor([&] { return otherHas("key 1"); }))
        << "the strip kept the keyboard from the window the user clicked";
    std::this_thread::sleep_for(300ms);  // a panel would have been made by now
    EXPECT_FALSE(panel().has_value()) << "the key dropped a menu; " << tail();
    EXPECT_TRUE(otherHasKeyboard());
}

// Two outputs side by side, the other program's window on the first: a
// click on the strip of each drops the panel on that output, centred on the
// click, and Enter runs the entry. When the panel goes, KWin gives the
// keyboard to a window of its choice: KWin 6 (separate screen focus, its
// default) to one on the panel's output, so on the second output to none
// here, KWin 5.27 to the other program's window; the program lets go either
// way.
class TwoOutputsOnKwin : public OnKwin {
protected:
    TwoOutputsOnKwin() { outputs_ = 2; }

    // The panel has gone from `outputLeft`: none of the program's surfaces
    // keeps the keyboard, and from the other window's output the keyboard
    // is back with that window.
    void expectKeyboardLetGo(int outputLeft) {
        ASSERT_TRUE(waitForPanelGone());
        EXPECT_TRUE(waitFor([&] { return !programHasKeyboard(); }))
            << "the program kept the keyboard; " << tail();
        if (outputLeft == 0) {
            EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
                << "the keyboard did not go back to the other program";
        }
    }
    // The compositor's last word to the program's keyboards was an enter.
    bool programHasKeyboard() const {
        std::istringstream log(readKwinTraffic(log_));
        bool entered = false;
        for (std::string line; std::getline(log, line);) {
            if (line.find(" wl_keyboard@") == std::string::npos) continue;
            if (line.find(".enter(") != std::string::npos) entered = true;
            if (line.find(".leave(") != std::string::npos) entered = false;
        }
        return entered;
    }
};

TEST_F(TwoOutputsOnKwin, ClickOnEachOutputsStripDropsThePanelThere) {
    struct Case {
        int x;
        int outputLeft;
        std::string entry;
    };
    for (const Case& c : {Case{1500, 1024, "one"}, Case{300, 0, "two"}}) {
        SCOPED_TRACE(c.x);
        kwin_->click(c.x, 0, "left");
        int left = -1;
        ASSERT_TRUE(waitForPanelAtRest(left)) << "no panel; " << tail();
        EXPECT_EQ(panel()->outputLeft, c.outputLeft) << "on the wrong output";
        EXPECT_EQ(left, c.x - 100 - c.outputLeft) << "not centred on the click";
        if (c.entry == "two") kwin_->key(KEY_DOWN);
        kwin_->key(KEY_ENTER);
        EXPECT_TRUE(waitFor([&] { return ran(c.entry); })) << tail();
        ASSERT_NO_FATAL_FAILURE(expectKeyboardLetGo(c.outputLeft));
    }
}

// --menu drops the panel in the middle of the output the compositor names
// as the user's. KWin names its active output, which by its default follows
// the pointer, not the focused window: with the pointer resting on the
// second output (never over the program) the panel drops there, although the
// other program's window, which has the keyboard, lies on the first.
TEST_F(TwoOutputsOnKwin, MenuCommandDropsOnTheOutputOfThePointer) {
    for (const int pointerX : {1800, 300}) {
        SCOPED_TRACE(pointerX);
        kwin_->movePointer(pointerX, 600);
        ASSERT_NO_FATAL_FAILURE(dropMenuByCommand());
        EXPECT_EQ(panel()->outputLeft, pointerX / 1024 * 1024) << "on the wrong output";
        kwin_->key(KEY_ESC);
        ASSERT_NO_FATAL_FAILURE(expectKeyboardLetGo(pointerX / 1024 * 1024));
    }
}

// The check every scenario ends with: the protocol errors as libwayland
// 1.21 (Debian 12) and 1.23 (Debian 13) write them, and Qt's report; the
// traffic around them is no error, a title with the word in it neither.
TEST(KwinTraffic, ProtocolErrorsAreFoundInEitherFormat) {
    struct Case {
        std::string line;
        bool error;
    };
    const Case cases[] = {
        {"[ 356970.133] {Default Queue}  -> wl_surface#49.commit()", false},
        {"[ 356970.140] {Default Queue}  -> xdg_toplevel#30.set_title(\"Quorel: error 2: log\")",
         false},
        {"[3934125.234] wl_display@1.error(zwlr_layer_surface_v1@59, 0, \"invalid anchor\")", true},
        {"[ 356990.412] {Display Queue} wl_display#1.error(wl_surface#49, 2, \"surface was "
         "destroyed before its role object\")",
         true},
        {"wl_surface#49: error 2: surface was destroyed before its role object", true},
        {"zwlr_layer_surface_v1@59: error 0: invalid anchor", true},
        {"[destroyed object]: error 1: invalid object", true},
        {"The Wayland connection experienced a fatal error: Protocol error", true},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string traffic =
            "[ 1.000] {Default Queue}  -> wl_compositor#4.create_surface("
            "new id wl_surface#49)\n" +
            c.line + "\n";
        test::writeFile(dir.file("log"), traffic);
        const std::string found = protocolErrorIn(readKwinTraffic(dir.file("log")));
        EXPECT_EQ(!found.empty(), c.error) << found;
    }
}

}  // namespace
}  // namespace quorel::wayland_test
