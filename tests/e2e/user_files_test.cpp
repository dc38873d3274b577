// The user's own files around the real program: files beside the menu file
// that merely look like the writer's temporary files, a menu file linked into
// a dotfiles folder (also one that does not hold it yet), a relative
// XDG_CONFIG_HOME, a menu file that cannot be written, texts in Latin-1, and
// the start-up files that are only written when they change.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "strip/rules/autostart_entry.h"
#include "support/files.h"
#include "support/immutable_file.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string options = "[OPTIONS]\r\nAbout=0\r\n";
// Strip clicked at x = 500: the panel rests at 400, 1; rows are 16 high.
WindowGeometry restingPanel(int rows) { return {400, 1, 200, rows * 16 + 12}; }
int rowCentreY(int row) { return 1 + 6 + row * 16 + 8; }

std::optional<WindowId> inputDialog(const XSession& x) {
    for (const WindowId window : findWindows(x, "Quorel", Visibility::Viewable)) {
        const auto types = propertyList(x, window, "_NET_WM_WINDOW_TYPE");
        if (std::find(types.begin(), types.end(), "_NET_WM_WINDOW_TYPE_DIALOG") != types.end())
            return window;
    }
    return std::nullopt;
}

struct Stamp {
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const Stamp& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

std::optional<Stamp> stampOf(const std::string& path) {
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return Stamp{st.st_ino, st.st_mtim};
}

void setOldStamp(const std::string& path) {
    const struct timespec times[2] = {{978307200, 0}, {978307200, 0}};  // 2001-01-01
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

class UserFiles : public SessionTest {
protected:
    void start(QuorelOptions startOptions) {
        quorel_ = std::make_unique<QuorelProcess>(x(), std::move(startOptions));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }
    std::string home() const { return quorel_->home(); }

    // The windows titled "Quorel" besides the strip: dialogs and failure boxes.
    std::vector<WindowId> boxes() const {
        std::vector<WindowId> found;
        for (const WindowId window : findWindows(x(), "Quorel"))
            if (geometryOf(x(), window) != WindowGeometry{0, 0, 1024, 1}) found.push_back(window);
        return found;
    }

    std::string panelState() const {
        const auto geometry = shownGeometry(x(), panelTitle);
        std::ostringstream text;
        if (geometry)
            text << "the panel is shown at " << *geometry;
        else
            text << "the panel is not shown";
        text << "; " << boxes().size() << " box(es) shown";
        return text.str();
    }

    // Drops a menu with a click at x = 500 and waits for it at rest with the
    // keyboard focus, so that keys reach it.
    void dropMenu(Button button, int rows) {
        click(x(), 500, 0, button);
        std::optional<WindowId> panel;
        ASSERT_TRUE(waitFor([&] {
            panel = findWindow(x(), panelTitle);
            return panel && geometryOf(x(), *panel) == restingPanel(rows) &&
                   focusedWindow(x()) == *panel;
        })) << "expected the panel at rest with the focus, "
            << restingPanel(rows) << "; " << panelState() << "\n"
            << quorel_->log();
    }

    // A start on a new menu file shows the About box; a click on it closes it.
    void closeAboutBox() {
        if (!waitFor([&] { return findWindow(x(), "About Quorel").has_value(); }, 3s)) return;
        click(x(), 512, 384, Button::Left);
        ASSERT_TRUE(waitFor([&] { return !findWindow(x(), "About Quorel"); }))
            << "the About box stays after a click on it";
    }

    void expectPanelGone() {
        EXPECT_TRUE(waitFor([&] { return !findWindow(x(), panelTitle); })) << panelState();
    }

    // Waits for an input dialog other than `previous` holding the focus.
    WindowId waitForDialog(WindowId previous = 0) {
        std::optional<WindowId> dialog;
        if (!waitFor([&] {
                dialog = inputDialog(x());
                return dialog && *dialog != previous && isActiveAndFocused(x(), *dialog);
            })) {
            ADD_FAILURE() << "no input dialog with the focus; " << panelState() << "\n"
                          << quorel_->log();
            return 0;
        }
        return *dialog;
    }

    // Types into the dialog (nothing: leaves its text as it is) and confirms
    // it with Return; returns once it has gone.
    void answer(WindowId dialog, const std::string& text) {
        if (!text.empty()) typeText(x(), text);
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return !isViewable(x(), dialog); }))
            << "the dialog " << hex(dialog) << " is still shown after Return";
    }

    // A failure box: shown, answered with Return, gone.
    void answerOneFailureBox(const std::string& when) {
        ASSERT_TRUE(waitFor([&] { return boxes().size() == 1; }))
            << when << ": no failure box; " << panelState() << "\n"
            << quorel_->log();
        const WindowId box = boxes().front();
        ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), box); })) << when;
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return !isViewable(x(), box); })) << when << ": the box stays";
    }

    void expectNoBox(const std::string& when, std::chrono::milliseconds watch = 1500ms) {
        EXPECT_FALSE(waitFor([&] { return !boxes().empty(); }, watch)) << when << ": a box came up";
    }
};

// --- files beside the menu file ----------------------------------------------

const std::vector<std::string> kNearMissNames = {
    ".QUOREL.INI.backup",
    ".QUOREL.INI.before",
    ".QUOREL.INI.k1ll3d",
    ".QUOREL.INI.quorel-tmp-abc12",
    ".QUOREL.INI.quorel-tmp-ABC123",
    ".QUOREL.INI.quorel-tmp-abc1234",
    ".QUOREL.INI.quorel-tmp-abc123.bak",
    "QUOREL.INI.quorel-tmp-abc123",
    ".quorel.ini.quorel-tmp-abc123",
    "QUOREL.INI~",
    "QUOREL.INI.bak",
    ".WIN.INI.backup",
    ".WIN.INI.quorel-tmp-abc12",
    "WIN.INI~",
    ".quorel.desktop.backup",
    ".quorel.desktop.before",
};

class NearMissFiles : public UserFiles, public ::testing::WithParamInterface<bool> {};

// Starts, showings, saves and a launch leave every file of the user beside
// the menu file, WIN.INI and the autostart entry, also in a dotfiles folder
// the menu file links into; only the writer's own leftover goes.
TEST_P(NearMissFiles, AreLeftByteForByteThroughStartsShowingsSavesAndLaunches) {
    const bool linked = GetParam();
    const std::string menu = options + "[MENU1]\r\nHello=true\r\n";
    std::vector<std::string> folders;
    const auto prepare = [&](const std::string& homeDir) {
        const std::string config = homeDir + "/.config/quorel";
        const std::string dotfiles = homeDir + "/dotfiles";
        std::filesystem::create_directories(dotfiles);
        std::filesystem::create_directories(homeDir + "/.config/autostart");
        folders = {config, dotfiles, homeDir + "/.config/autostart"};
        if (linked) {
            test::writeFile(dotfiles + "/QUOREL.INI", menu);
            ::symlink("../../dotfiles/QUOREL.INI", (config + "/QUOREL.INI").c_str());
        } else {
            test::writeFile(config + "/QUOREL.INI", menu);
        }
        for (const std::string& folder : folders)
            for (const std::string& name : kNearMissNames)
                test::writeFile(folder + "/" + name, "mine: " + name);
        // What a writer killed between its link and its rename leaves.
        test::writeFile((linked ? dotfiles : config) + "/.QUOREL.INI.quorel-tmp-k1ll3d", "half");
    };
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().preparedBy(prepare)));
    OtherProgram other(x());

    // A showing, and a save: a new entry at the end.
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
    key(x(), "underscore");
    const WindowId text = waitForDialog();
    ASSERT_NE(text, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(text, "Touch"));
    const WindowId command = waitForDialog(text);
    ASSERT_NE(command, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(command, "touch " + home() + "/launched"));
    const std::string menuFile =
        linked ? home() + "/dotfiles/QUOREL.INI" : quorel_->configFile("QUOREL.INI");
    ASSERT_TRUE(waitFor([&] {
        return test::readFile(menuFile).find("Touch=") != std::string::npos;
    })) << test::readFile(menuFile);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == restingPanel(2); }))
        << panelState();

    // A launch, recorded in the menu file.
    click(x(), 500, rowCentreY(1), Button::Left);
    ASSERT_TRUE(waitFor([&] { return test::exists(home() + "/launched"); })) << quorel_->log();
    ASSERT_TRUE(waitFor(
        [&] { return test::readFile(menuFile).find("[LASTACTIONS]") != std::string::npos; }));
    expectPanelGone();

    // The next login: a start, a showing, Esc.
    quorel_->restart();
    ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    activate(x(), other.window());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 2));
    key(x(), "Escape");
    expectPanelGone();

    for (const std::string& folder : folders) {
        for (const std::string& name : kNearMissNames) {
            const std::string path = folder + "/" + name;
            EXPECT_TRUE(test::exists(path)) << path << " is gone";
            EXPECT_EQ(test::readFile(path), "mine: " + name) << path;
        }
        EXPECT_FALSE(test::exists(folder + "/.QUOREL.INI.quorel-tmp-k1ll3d"))
            << "the leftover stays";
    }
    EXPECT_TRUE(std::filesystem::is_symlink(home() + "/.config/quorel/QUOREL.INI") == linked);
}

INSTANTIATE_TEST_SUITE_P(, NearMissFiles, ::testing::Bool(), [](const auto& testCase) {
    return testCase.param ? "MenuFileLinkedIntoDotfiles" : "MenuFileInPlace";
});

// --- where the files are -------------------------------------------------------

// The XDG rule: a relative XDG_CONFIG_HOME counts as unset. Taken from the
// current folder it would lead one folder deeper at every showing.
TEST_F(UserFiles, ARelativeXdgConfigHomeCountsAsUnset) {
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withoutConfigDirectory().withXdgConfigHome("cfg")));
    ASSERT_TRUE(quorel_->waitForConfigFile("QUOREL.INI")) << quorel_->log();
    ASSERT_NO_FATAL_FAILURE(closeAboutBox());
    OtherProgram other(x());
    for (const int round : {1, 2, 3}) {
        SCOPED_TRACE(round);
        activate(x(), other.window());
        ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Right, 15));  // the default menu 3
        key(x(), "Escape");
        expectPanelGone();
    }
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI").substr(0, 11), "[OPTIONS]\r\n");
    EXPECT_TRUE(test::exists(home() + "/.config/autostart/quorel.desktop"));
    std::vector<std::string> made;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home(), ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->path().filename() == "cfg" || it->path().filename() == "quorel")
            made.push_back(std::filesystem::relative(it->path(), home()).string());
    EXPECT_EQ(made, std::vector<std::string>{".config/quorel"});
}

// A dotfiles manager linked the files into a folder that does not hold them
// yet: they are created there, through the links, without a failure.
TEST_F(UserFiles, DanglingLinksInPlaceOfTheFilesAreCreatedThrough) {
    const auto prepare = [](const std::string& homeDir) {
        std::filesystem::create_directories(homeDir + "/dotfiles/quorel");
        const std::string config = homeDir + "/.config/quorel";
        ::symlink("../../dotfiles/quorel/QUOREL.INI", (config + "/QUOREL.INI").c_str());
        ::symlink((homeDir + "/dotfiles/quorel/WIN.INI").c_str(), (config + "/WIN.INI").c_str());
    };
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().preparedBy(prepare)));
    const std::string target = home() + "/dotfiles/quorel/QUOREL.INI";
    ASSERT_TRUE(waitFor([&] { return test::exists(target); })) << quorel_->log();
    ASSERT_NO_FATAL_FAILURE(closeAboutBox());
    expectNoBox("at start");
    OtherProgram other(x());
    activate(x(), other.window());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
    key(x(), "Escape");
    expectPanelGone();
    expectNoBox("after a showing", 500ms);
    EXPECT_TRUE(std::filesystem::is_symlink(quorel_->configFile("QUOREL.INI")));
    EXPECT_TRUE(std::filesystem::is_symlink(quorel_->configFile("WIN.INI")));
    EXPECT_EQ(test::readFile(target).substr(0, 11), "[OPTIONS]\r\n");
    EXPECT_NE(test::readFile(home() + "/dotfiles/quorel/WIN.INI").find("Load="), std::string::npos);
}

// --- the start-up files --------------------------------------------------------

// A start finds its entries right and writes nothing; a user's "don't start
// this" in the autostart entry (the desktop's start-up settings) is kept
// when the entry is rewritten for a new place of the program.
TEST_F(UserFiles, StartUpFilesAreWrittenOnlyWhenTheyChangeAndKeepTheUsersDisable) {
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni(options + "[MENU1]\r\nHello=true\r\n")));
    const std::string winIni = quorel_->configFile("WIN.INI");
    const std::string entry = home() + "/.config/autostart/quorel.desktop";
    // Once a menu has dropped and gone, the start-up steps are done.
    const auto startedAgain = [&] {
        quorel_->restart();
        ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
        ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
        key(x(), "Escape");
        expectPanelGone();
    };
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
    key(x(), "Escape");
    expectPanelGone();
    const std::string program = std::filesystem::canonical(QUOREL_BINARY).string();
    ASSERT_EQ(test::readFile(entry), autostartEntryText(program));

    setOldStamp(winIni);
    setOldStamp(entry);
    const auto winIniStamp = stampOf(winIni), entryStamp = stampOf(entry);
    ASSERT_NO_FATAL_FAILURE(startedAgain());
    EXPECT_EQ(stampOf(winIni), winIniStamp) << "WIN.INI was written again";
    EXPECT_EQ(stampOf(entry), entryStamp) << "the autostart entry was written again";

    // Switched off in the desktop's settings, and the program moved since.
    std::string disabled = test::readFile(entry);
    disabled.replace(disabled.find("Exec="), 5 + program.size(), "Exec=/old/place/quorel");
    disabled += "Hidden=true\n";
    test::writeFile(entry, disabled);
    ASSERT_NO_FATAL_FAILURE(startedAgain());
    EXPECT_EQ(test::readFile(entry),
              autostartEntryText(program, AutostartSwitches{.hidden = true}));
    setOldStamp(entry);
    const auto disabledStamp = stampOf(entry);
    ASSERT_NO_FATAL_FAILURE(startedAgain());
    EXPECT_EQ(stampOf(entry), disabledStamp) << "the entry was written again";
}

// --- keys on the strip while a menu shows ----------------------------------------

// Under a focus-follows-mouse window manager keys can reach the strip while
// a menu shows. One other than 1 to 3 changes nothing there, and the next
// edit in the open panel is saved into the menu it shows.
TEST_F(UserFiles, AnotherKeyOnTheStripLeavesTheShownMenusNumber) {
    const std::string menus =
        options + "[MENU1]\r\nOne=true\r\n[MENU2]\r\nTwo=true\r\nToo=true\r\n";
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(menus)));
    const auto strip = quorel_->waitForStrip();
    ASSERT_TRUE(strip);
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Middle, 2));
    for (const char* typed : {"a", "4", "0", "space"})
        x().toolOutput({"xdotool", "key", "--window", hex(*strip), typed});
    EXPECT_FALSE(waitFor([&] { return shownGeometry(x(), panelTitle) != restingPanel(2); }, 500ms))
        << panelState();
    key(x(), "underscore");
    const WindowId text = waitForDialog();
    ASSERT_NE(text, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(text, "New"));
    const WindowId command = waitForDialog(text);
    ASSERT_NE(command, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(command, "true"));
    const std::string expected =
        options + "[MENU1]\r\nOne=true\r\n[MENU2]\r\nTwo=true\r\nToo=true\r\nNew=true\r\n";
    EXPECT_TRUE(waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; }))
        << shown(quorel_->readConfigFile("QUOREL.INI"));
}

// --- a menu file that cannot be written ----------------------------------------

class ReadOnlyMenuFile : public UserFiles, public ::testing::WithParamInterface<bool> {};

// Read-only, or a link into a read-only store: keys that change nothing
// never fail, every launch runs, the failure is shown once (after the
// launch) and written to standard error at every launch; the file keeps
// every byte.
TEST_P(ReadOnlyMenuFile, NeverStopsALaunch) {
    const bool linkedIntoStore = GetParam();
    const std::string menu = options + "[MENU1]\r\nOne=touch %H/one\r\nTwo=touch %H/two\r\n" +
                             "[MENU3]\r\nThree=true\r\n";
    std::string menuFile;
    std::optional<test::ImmutableFile> lock;
    const auto prepare = [&](const std::string& homeDir) {
        std::string bytes = menu;
        for (std::size_t at; (at = bytes.find("%H")) != std::string::npos;)
            bytes.replace(at, 2, homeDir);
        const std::string config = homeDir + "/.config/quorel";
        if (linkedIntoStore) {
            std::filesystem::create_directories(homeDir + "/store");
            menuFile = homeDir + "/store/QUOREL.INI";
            ::symlink(menuFile.c_str(), (config + "/QUOREL.INI").c_str());
        } else {
            menuFile = config + "/QUOREL.INI";
        }
        test::writeFile(menuFile, bytes);
        lock.emplace(linkedIntoStore ? homeDir + "/store" : menuFile);
    };
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().preparedBy(prepare)));
    if (!lock->ok()) GTEST_SKIP() << "this file system has no immutable flag";
    const std::string before = test::readFile(menuFile);
    OtherProgram other(x());

    // Esc, a letter and the arrows change nothing: no failure.
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 2));
    key(x(), "Down Up a");
    expectNoBox("after the arrows and a letter", 700ms);
    key(x(), "Escape");
    expectPanelGone();
    expectNoBox("after Esc", 700ms);

    activate(x(), other.window());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 2));
    click(x(), 500, rowCentreY(0), Button::Left);
    EXPECT_TRUE(waitFor([&] { return test::exists(home() + "/one"); })) << "not launched\n"
                                                                        << quorel_->log();
    ASSERT_NO_FATAL_FAILURE(answerOneFailureBox("after the first launch"));

    activate(x(), other.window());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 2));
    click(x(), 500, rowCentreY(1), Button::Left);
    EXPECT_TRUE(waitFor([&] { return test::exists(home() + "/two"); })) << "not launched\n"
                                                                        << quorel_->log();
    expectNoBox("after the second launch");

    const std::string log = quorel_->log();
    for (const std::string name : {"one", "two"}) {
        EXPECT_NE(log.find("Unable to write to QUOREL.INI: the launch of \"touch " + home() + "/" +
                           name + "\" is not recorded"),
                  std::string::npos)
            << log;
    }
    EXPECT_EQ(test::readFile(menuFile), before);
}

INSTANTIATE_TEST_SUITE_P(, ReadOnlyMenuFile, ::testing::Bool(), [](const auto& testCase) {
    return testCase.param ? "LinkIntoAReadOnlyStore" : "ReadOnlyFile";
});

// --- texts that are not UTF-8 --------------------------------------------------

// An entry written in Latin-1 by another editor: "=" confirmed twice as it
// stands changes no byte, "-" then Return deletes it.
TEST_F(UserFiles, ALatin1EntryKeepsItsBytesThroughTheDialogsAndCanBeDeleted) {
    const std::string menu = options + "[MENU1]\r\nCaf\xe9=xmessage r\xe9sum\xe9\r\nTea=true\r\n" +
                             "[MENU3]\r\nThree=true\r\n";
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(menu)));
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 2));

    key(x(), "equal");
    const WindowId text = waitForDialog();
    ASSERT_NE(text, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(text, ""));
    const WindowId command = waitForDialog(text);
    ASSERT_NE(command, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(command, ""));
    ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == findWindow(x(), panelTitle); }))
        << panelState();
    EXPECT_EQ(quorel_->readConfigFile("QUOREL.INI"), menu)
        << shown(quorel_->readConfigFile("QUOREL.INI"));

    key(x(), "minus");
    const WindowId confirm = waitForDialog(command);
    ASSERT_NE(confirm, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(confirm, ""));
    const std::string expected = options + "[MENU3]\r\nThree=true\r\n[MENU1]\r\nTea=true\r\n";
    EXPECT_TRUE(waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; }))
        << shown(quorel_->readConfigFile("QUOREL.INI"));
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == restingPanel(1); }))
        << panelState();
}

// A command longer than the old field's 255 characters, typed into the
// dialog, is stored whole.
TEST_F(UserFiles, ALongCommandTypedIntoTheDialogIsStoredWhole) {
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni(options + "[MENU1]\r\nTea=true\r\n")));
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
    key(x(), "underscore");
    const WindowId text = waitForDialog();
    ASSERT_NE(text, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(text, "Long"));
    const WindowId command = waitForDialog(text);
    ASSERT_NE(command, 0u);
    const std::string longCommand = "echo " + std::string(400, 'x');
    ASSERT_NO_FATAL_FAILURE(answer(command, longCommand));
    const std::string expected = options + "[MENU1]\r\nTea=true\r\nLong=" + longCommand + "\r\n";
    EXPECT_TRUE(waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; }))
        << shown(quorel_->readConfigFile("QUOREL.INI"));
}

// --- any state of the config folder at start ---------------------------------

struct FolderState {
    const char* name;
    // Prepares HOME; the program's path is given for files that are to be right.
    std::function<void(const std::string& home, const std::string& program)> prepare;
    int boxesAtStart;                      // failure boxes the start shows, one for each failure
    std::vector<std::string> lockedPaths;  // relative to HOME, made immutable
};

void PrintTo(const FolderState& state, std::ostream* os) { *os << state.name; }

std::string configOf(const std::string& home) { return home + "/.config/quorel"; }
const std::string kStateMenu = options + "[MENU1]\r\nTea=true\r\n";
void writeRightStartUpFiles(const std::string& home, const std::string& program) {
    test::writeFile(configOf(home) + "/WIN.INI", "[WINDOWS]\r\nLoad=" + program + "\r\n");
    std::filesystem::create_directories(home + "/.config/autostart");
    test::writeFile(home + "/.config/autostart/quorel.desktop", autostartEntryText(program));
}

// Every file and folder under HOME's .config, with the bytes of each file.
std::vector<std::string> treeOf(const std::string& home) {
    std::vector<std::string> tree;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(home + "/.config", ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::string entry = std::filesystem::relative(it->path(), home).string();
        if (it->is_symlink())
            entry += " -> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file())
            entry += ": " + test::readFile(it->path().string());
        else if (it->is_directory())
            entry += "/";
        tree.push_back(entry);
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

class ConfigFolderAtStart : public UserFiles, public ::testing::WithParamInterface<FolderState> {};

// The program starts, shows each failure once, keeps running and answering
// the strip, and changes no byte of a file it could not write whole. (With
// everything right already, a start writes nothing at all.)
TEST_P(ConfigFolderAtStart, StartsShowsEachFailureOnceAndKeepsRunning) {
    const FolderState& state = GetParam();
    const std::string program = std::filesystem::canonical(QUOREL_BINARY).string();
    std::vector<std::unique_ptr<test::ImmutableFile>> locks;
    std::vector<std::string> before;
    const auto prepare = [&](const std::string& homeDir) {
        // The start-up files right, but for what the state changes.
        test::writeFile(configOf(homeDir) + "/QUOREL.INI", kStateMenu);
        writeRightStartUpFiles(homeDir, program);
        state.prepare(homeDir, program);
        before = treeOf(homeDir);
        for (const std::string& path : state.lockedPaths)
            locks.push_back(std::make_unique<test::ImmutableFile>(homeDir + "/" + path));
    };
    // A failure of the start may be shown before the strip is.
    quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().preparedBy(prepare));
    for (const auto& lock : locks)
        if (!lock->ok()) GTEST_SKIP() << "this file system has no immutable flag";
    for (int box = 0; box < state.boxesAtStart; ++box)
        ASSERT_NO_FATAL_FAILURE(answerOneFailureBox("at start, box " + std::to_string(box + 1)));
    ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    expectNoBox("after the start's boxes");

    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(dropMenu(Button::Left, 1));
    key(x(), "Escape");
    expectPanelGone();
    expectNoBox("after a showing", 500ms);
    EXPECT_TRUE(quorel_->running()) << quorel_->log();
    locks.clear();
    EXPECT_EQ(treeOf(home()), before);
}

INSTANTIATE_TEST_SUITE_P(
    , ConfigFolderAtStart,
    ::testing::Values(
        FolderState{"EverythingRightAlready", [](const std::string&, const std::string&) {}, 0, {}},
        FolderState{"EverythingRightInAReadOnlyFolder",
                    [](const std::string&, const std::string&) {},
                    0,
                    {".config/quorel", ".config/quorel/QUOREL.INI", ".config/quorel/WIN.INI",
                     ".config/autostart", ".config/autostart/quorel.desktop"}},
        FolderState{"ReadOnlyMenuFile",
                    [](const std::string&, const std::string&) {},
                    0,
                    {".config/quorel/QUOREL.INI"}},
        // These need the start to go on after a failure of the start-up entry.
        FolderState{"WinIniAFolder",
                    [](const std::string& h, const std::string&) {
                        std::filesystem::remove(configOf(h) + "/WIN.INI");
                        std::filesystem::create_directories(configOf(h) + "/WIN.INI/inside");
                    },
                    1,
                    {}},
        FolderState{"ReadOnlyWinIniToBeChanged",
                    [](const std::string& h, const std::string&) {
                        test::writeFile(configOf(h) + "/WIN.INI", "[WINDOWS]\r\nLoad=other\r\n");
                    },
                    1,
                    {".config/quorel/WIN.INI"}},
        FolderState{"AutostartAFile",
                    [](const std::string& h, const std::string&) {
                        std::filesystem::remove_all(h + "/.config/autostart");
                        test::writeFile(h + "/.config/autostart", "a file in the folder's place");
                    },
                    1,
                    {}},
        FolderState{"AutostartEntryAFolder",
                    [](const std::string& h, const std::string&) {
                        std::filesystem::remove(h + "/.config/autostart/quorel.desktop");
                        std::filesystem::create_directories(h +
                                                            "/.config/autostart/quorel.desktop");
                    },
                    1,
                    {}},
        FolderState{"BothStartUpFilesRefused",
                    [](const std::string& h, const std::string&) {
                        std::filesystem::remove(configOf(h) + "/WIN.INI");
                        std::filesystem::create_directories(configOf(h) + "/WIN.INI");
                        std::filesystem::remove_all(h + "/.config/autostart");
                        ::symlink("nowhere/autostart", (h + "/.config/autostart").c_str());
                    },
                    1,
                    {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorel::e2e
