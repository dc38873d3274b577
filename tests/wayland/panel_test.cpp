// The real program native on headless sway, two outputs side by side, with
// another program's window open and focused first: the strip on each
// output's top edge, a click on it drops the panel at its place, which takes
// the keyboard (Esc, Enter, the edit keys with their dialogs, --menu), gives
// it back when it goes, runs the picked command with the user's environment,
// and slides away when the user clicks elsewhere.
#include <gtest/gtest.h>

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/files.h"
#include "support/wait.h"
#include "wayland/support/other_window_log.h"
#include "wayland/support/quorel_on_sway.h"
#include "wayland/support/sway_session.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;

// Anchored to the top (1), left (4) and right (8) edges; the panel to the top and left.
constexpr unsigned kStripAnchor = 13;
constexpr unsigned kPanelAnchor = 5;
constexpr int kOverlay = 3;
const QRect kSecondOutput(kOutputWidth, 0, kOutputWidth, kOutputHeight);
const QRect kFirstOutput(0, 0, kOutputWidth, kOutputHeight);
constexpr int kThreeRows = 3 * 16 + 12;

std::string menuFile() {
    return "[OPTIONS]\r\nAbout=0\r\n"
           "[MENU1]\r\n"
           "Env=echo \"${QT_WAYLAND_USE_BYPASSWINDOWMANAGERHINT-unset} $PWD\" "
           "\"${XDG_ACTIVATION_TOKEN-unset}|${DESKTOP_STARTUP_ID-unset}\" > ran-env.txt\r\n"
           "Second=touch ran-second\r\n"
           "Third=touch ran-third\r\n";
}

class PanelOnSway : public ::testing::Test {
protected:
    void SetUp() override {
        sway_ = std::make_unique<SwaySession>();
        otherLog_ = sway_->makeUserFolder("other") + "/keys.log";
        other_ =
            std::make_unique<Child>(sway_->startClient({sway_->otherWindowBinary(), otherLog_}));
        ASSERT_TRUE(waitFor([&] { return otherHas("focus in"); }))
            << "the other program's window did not get the keyboard";
        quorel_ = std::make_unique<QuorelOnSway>(*sway_, menuFile());
        ASSERT_TRUE(sway_->waitForLayerSurfaces("quorel-strip", 2))
            << "expected a strip on each output; " << quorel_->log();
        // The strip takes no keyboard at start: the window the user types
        // in keeps it.
        ASSERT_FALSE(waitFor([&] { return !otherHasKeyboard(); }, 1500ms))
            << "the start took the keyboard from the other program; " << quorel_->log();
        if (!backToOtherProgram_) return;
        // The user goes back to the other program's window (it fills the
        // first output) and works there.
        sway_->click(500, 400, "left");
        ASSERT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
            << "a click on the other program's window left the keyboard with the strip";
    }
    void TearDown() override {
        quorel_.reset();
        other_.reset();
        sway_.reset();
    }

    bool otherHas(const std::string& line) const { return otherWindowLogged(otherLog_, line); }
    bool otherHasKeyboard() const { return otherWindowHasKeyboard(otherLog_); }
    // The desktop now, the pointer already where the next click goes.
    QImage shot(const std::string& name = {}) {
        std::optional<QImage> image = sway_->screenshot(name);
        EXPECT_TRUE(image.has_value()) << "grim took no picture";
        return image.value_or(QImage());
    }
    // Waits until what differs from `before` within `area` (`seen`) is `enough`.
    bool waitForDifference(const QImage& before, const QRect& area, QRect& seen,
                           const std::function<bool(const QRect&)>& enough) {
        return waitFor(
            [&] {
                const std::optional<QImage> now = sway_->screenshot();
                if (!now) return false;
                seen = differenceBelowStrip(before, *now, area);
                return enough(seen);
            },
            10s, 50ms);
    }
    // Waits until what differs from `before` on `output` is `expected`.
    bool waitForChange(const QImage& before, const QRect& output, const QRect& expected,
                       QRect& seen) {
        return waitForDifference(before, output, seen,
                                 [&](const QRect& difference) { return difference == expected; });
    }
    // Clicks the strip at x and waits for the panel of three rows at rest.
    void dropMenuAt(int x, const QRect& output, const QRect& expected) {
        sway_->movePointer(x, 0);
        beforePointer_ = QPoint(x, 0);
        before_ = shot();
        sway_->click(x, 0, "left");
        QRect seen;
        ASSERT_TRUE(waitForChange(before_, output, expected, seen))
            << "expected the panel at " << describe(expected) << ", saw " << describe(seen);
    }
    // `quorel --menu 1` with the pointer resting at `pointer`, never over Quorel.
    void dropMenuByCommand(QPoint pointer, const QRect& output, const QRect& expected) {
        sway_->movePointer(pointer.x(), pointer.y());
        beforePointer_ = pointer;
        before_ = shot();
        const e2e::CommandResult sent = quorel_->menuCommand(1);
        ASSERT_TRUE(sent.ok()) << sent.errors;
        QRect seen;
        ASSERT_TRUE(waitForChange(before_, output, expected, seen))
            << "expected the panel at " << describe(expected) << ", saw " << describe(seen);
    }
    static std::string describe(const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    }
    // The desktop as before the panel, the cursor's picture left out: under
    // sway 1.10 (Qt 6.8, cursor shapes) the panel asks for its arrow as it
    // shows, the pointer still on the strip, and the strip asks for its own
    // again only when the pointer next enters it. A theme's cursor is at
    // most 32 pixels square, its hot spot inside it.
    bool panelGone(const QRect& output) {
        // The pointer back where it was in the picture before the panel.
        sway_->movePointer(beforePointer_.x(), beforePointer_.y());
        const QRect cursor(beforePointer_ - QPoint(32, 32), QSize(64, 64));
        const auto withoutCursor = [&cursor](QImage image) {
            image.convertTo(QImage::Format_RGB32);
            QPainter(&image).fillRect(cursor, Qt::magenta);
            return image;
        };
        const QImage before = withoutCursor(before_);
        const bool gone = waitFor(
            [&] {
                const std::optional<QImage> now = sway_->screenshot();
                if (!now) return false;
                seen_ = differenceBelowStrip(before, withoutCursor(*now), output);
                return seen_.isEmpty();
            },
            10s, 50ms);
        if (!gone) shot("not-gone");
        return gone;
    }
    // How many windows of that title sway's tree has held so far: each
    // showing of a dialog is a window of its own (sway 1.10 logs a new
    // window before its title).
    int dialogsShown(const std::string& title = "Quorel") {
        const e2e::CommandResult tree = sway_->swaymsg({"-t", "get_tree"});
        std::set<qint64>& seen = dialogIds_[title];
        if (!tree.ok()) return static_cast<int>(seen.size());
        const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value("name").toString().toStdString() == title &&
                node.value("type").toString() != "workspace")
                seen.insert(node.value("id").toInteger());
            for (const char* children : {"nodes", "floating_nodes"})
                for (const QJsonValue child : node.value(children).toArray())
                    walk(child.toObject());
        };
        walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree.output)).object());
        return static_cast<int>(seen.size());
    }
    bool waitForDialog(int count, const std::string& title = "Quorel") {
        return waitFor([&] { return dialogsShown(title) >= count; });
    }

    // The set-up ends with a click on the other program's window.
    bool backToOtherProgram_ = true;
    // The program's dialog as sway's tree has it: whether it floats, and
    // where its window lies on the desktop; nothing while there is none.
    struct TreeWindow {
        bool floating = false;
        QRect rect;
    };
    std::optional<TreeWindow> dialogInTree(const std::string& title = "Quorel") {
        const e2e::CommandResult tree = sway_->swaymsg({"-t", "get_tree"});
        if (!tree.ok()) return std::nullopt;
        std::optional<TreeWindow> found;
        const std::function<void(const QJsonObject&, bool)> walk = [&](const QJsonObject& node,
                                                                       bool floating) {
            if (node.value("name").toString().toStdString() == title &&
                node.value("type").toString() != "workspace") {
                const QJsonObject r = node.value("rect").toObject();
                found = TreeWindow{floating,
                                   QRect(r.value("x").toInt(), r.value("y").toInt(),
                                         r.value("width").toInt(), r.value("height").toInt())};
            }
            for (const QJsonValue child : node.value("nodes").toArray())
                walk(child.toObject(), floating);
            for (const QJsonValue child : node.value("floating_nodes").toArray())
                walk(child.toObject(), true);
        };
        walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree.output)).object(), false);
        return found;
    }

    // The name of what sway's tree has focused (a window's title, or a
    // workspace's name); empty while a layer surface has the keyboard.
    std::string focusedInTree() {
        const e2e::CommandResult tree = sway_->swaymsg({"-t", "get_tree"});
        if (!tree.ok()) return {};
        std::string found;
        const std::function<void(const QJsonObject&)> walk = [&](const QJsonObject& node) {
            if (node.value("focused").toBool()) found = node.value("name").toString().toStdString();
            for (const char* children : {"nodes", "floating_nodes"})
                for (const QJsonValue child : node.value(children).toArray())
                    walk(child.toObject());
        };
        walk(QJsonDocument::fromJson(QByteArray::fromStdString(tree.output)).object());
        return found;
    }

    std::map<std::string, std::set<qint64>> dialogIds_;  // dialogsShown's windows
    std::unique_ptr<SwaySession> sway_;
    std::string otherLog_;
    std::unique_ptr<Child> other_;
    std::unique_ptr<QuorelOnSway> quorel_;
    QImage before_;
    QPoint beforePointer_;
    QRect seen_;  // what differed when panelGone last looked
};

TEST_F(PanelOnSway, StripIsAOnePixelOverlaySurfaceOnEachOutput) {
    int strips = 0;
    for (const AskedLayerSurface& surface : quorel_->layerSurfaces()) {
        if (surface.nameSpace != "quorel-strip") continue;
        ++strips;
        EXPECT_EQ(surface.layer, kOverlay);
        EXPECT_EQ(surface.anchor, kStripAnchor);
        EXPECT_EQ(surface.height, 1);
        EXPECT_EQ(surface.width, 0) << "the strip spans its output";
        EXPECT_EQ(surface.marginTop, 0);
        EXPECT_EQ(surface.marginLeft, 0);
    }
    EXPECT_EQ(strips, 2);
    sway_->movePointer(1000, 700);
    ASSERT_TRUE(waitFor([&] {
        const std::optional<QImage> image = sway_->screenshot();
        if (!image) return false;
        for (const int x : {0, 500, 1023, 1024, 1500, 2047})
            if (image->pixel(x, 0) != qRgb(0, 0, 0)) return false;
        return image->pixel(2047, 1) != qRgb(0, 0, 0);
    })) << "expected a black top row on both outputs";
    shot("strips");
}

TEST_F(PanelOnSway, ClickOnEachOutputDropsThePanelThereAndEscGivesTheKeyboardBack) {
    // On the second output, centred on the click.
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    shot("panel-second-output");
    int menus = 0;
    for (const AskedLayerSurface& surface : quorel_->layerSurfaces()) {
        if (surface.nameSpace != "quorel-menu") continue;
        ++menus;
        EXPECT_EQ(surface.layer, kOverlay);
        EXPECT_EQ(surface.anchor, kPanelAnchor);
        EXPECT_EQ(surface.width, 200);
        EXPECT_EQ(surface.marginLeft, 1400 - kOutputWidth) << "counted from its output's edge";
    }
    EXPECT_EQ(menus, 1);
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kSecondOutput)) << "Esc did not reach the panel: " << describe(seen_);
    sway_->type("k");
    EXPECT_TRUE(waitFor([&] { return otherHas("key k"); }))
        << "the keyboard did not go back to the other program";

    // On the first output, over the other program's window, kept on the output.
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(30, kFirstOutput, QRect(0, 1, 200, kThreeRows)));
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kFirstOutput)) << "Esc did not reach the panel: " << describe(seen_);
    EXPECT_FALSE(std::filesystem::exists(quorel_->home() + "/ran-env.txt")) << "Esc ran a command";
}

TEST_F(PanelOnSway, PickedEntryRunsWithTheUsersEnvironment) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    // The first row, by the mouse: the list lies 6 pixels inside the panel.
    sway_->click(1450, 1 + 6 + 8, "left");
    ASSERT_TRUE(waitFor([&] { return !test::readFile(quorel_->home() + "/ran-env.txt").empty(); }))
        << quorel_->configFile("QUOREL.INI") << quorel_->log();
    // What the program set for Qt stays out; the click is passed on as an
    // activation token, under both names.
    const std::string recorded = test::readFile(quorel_->home() + "/ran-env.txt");
    std::smatch token;
    ASSERT_TRUE(std::regex_match(recorded, token, std::regex("unset (\\S+) ([^|\\s]+)\\|(\\S+)\n")))
        << recorded;
    EXPECT_EQ(token[1].str(), quorel_->home());
    EXPECT_NE(token[2].str(), "unset") << "no activation token";
    EXPECT_EQ(token[2].str(), token[3].str()) << "DESKTOP_STARTUP_ID is not the token";
    EXPECT_TRUE(panelGone(kSecondOutput));
}

// A Wayland program sees the pointer only over its own surfaces: the menu
// drops in the middle of the output the user works on, that of the focused
// window (the first), whatever the pointer did.
TEST_F(PanelOnSway, MenuCommandDropsThePanelWithTheKeyboard) {
    ASSERT_NO_FATAL_FAILURE(
        dropMenuByCommand({1800, 600}, kFirstOutput, QRect(412, 1, 200, kThreeRows)));
    sway_->key("Down");
    sway_->key("Return");
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(quorel_->home() + "/ran-second"); }))
        << "Down and Enter did not reach the panel";
    EXPECT_TRUE(panelGone(kFirstOutput));
    sway_->type("m");
    EXPECT_TRUE(waitFor([&] { return otherHas("key m"); }))
        << "the keyboard did not go back to the other program";
}

// The user moves to the second output (an empty workspace there), the
// pointer never over Quorel: the menu drops in the middle of that output.
TEST_F(PanelOnSway, MenuCommandDropsOnTheOutputTheUserWorksOn) {
    ASSERT_TRUE(sway_->swaymsg({"focus", "output", "HEADLESS-2"}).ok());
    ASSERT_TRUE(waitFor([&] { return !otherHasKeyboard(); }));
    // sway puts the pointer in the middle of the output it focuses; it goes
    // back over the first one.
    sway_->movePointer(300, 601);
    ASSERT_NO_FATAL_FAILURE(
        dropMenuByCommand({300, 600}, kSecondOutput, QRect(1436, 1, 200, kThreeRows)));
    EXPECT_TRUE(differenceBelowStrip(before_, shot(), kFirstOutput).isEmpty())
        << "the first output changed too";
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kSecondOutput)) << "Esc did not reach the panel: " << describe(seen_);
}

// A key binding held down sends --menu again and again, some of them
// while the program still waits for sway to name the output: the panel
// drops once, in the middle of that output.
TEST_F(PanelOnSway, MenuCommandsInQuickSuccessionDropOnePanel) {
    ASSERT_TRUE(sway_->swaymsg({"focus", "output", "HEADLESS-2"}).ok());
    ASSERT_TRUE(waitFor([&] { return !otherHasKeyboard(); }));
    sway_->movePointer(300, 601);
    beforePointer_ = QPoint(300, 601);
    before_ = shot();
    std::vector<Child> commands;
    const std::string said = sway_->makeUserFolder("commands") + "/said.log";
    // As many at once as the program takes connections at once.
    for (int sent = 0; sent < 8; ++sent)
        commands.push_back(
            sway_->startClient({sway_->quorelBinary(), "--menu", "1"}, quorel_->home(), said));
    for (Child& command : commands) {
        const std::optional<e2e::ExitStatus> status = command.waitForExit(10s);
        ASSERT_TRUE(status.has_value()) << "quorel --menu 1 did not end";
        EXPECT_TRUE(status->exitedWith(0)) << status->describe() << ": " << test::readFile(said);
    }
    QRect seen;
    ASSERT_TRUE(waitForChange(before_, kSecondOutput, QRect(1436, 1, 200, kThreeRows), seen))
        << "expected the panel in the middle of the second output, saw " << describe(seen) << "; "
        << quorel_->log();
    std::this_thread::sleep_for(300ms);  // a second showing would have begun by now
    const std::vector<LoggedLayerSurface> surfaces = sway_->layerSurfaces();
    EXPECT_EQ(
        std::count_if(surfaces.begin(), surfaces.end(),
                      [](const LoggedLayerSurface& s) { return s.nameSpace == "quorel-menu"; }),
        1)
        << "the panel was shown more than once";
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kSecondOutput));
}

// At start the strip takes no keyboard from the window the user types in
// (a Wayland program cannot see whether one has it): what the user types,
// the key 1 too, reaches that window and drops no menu.
class StripAtStartOnSway : public PanelOnSway {
protected:
    StripAtStartOnSway() { backToOtherProgram_ = false; }
};

TEST_F(StripAtStartOnSway, TheWindowTypedInKeepsTheKeyboardAndThe1DropsNoMenu) {
    sway_->movePointer(500, 600);  // over the other program's window
    before_ = shot();
    sway_->type("1");
    EXPECT_TRUE(waitFor([&] { return otherHas("key 1"); }))
        << "the key 1 did not reach the other program; " << quorel_->log();
    std::this_thread::sleep_for(300ms);  // a panel would have begun to slide in
    EXPECT_EQ(differenceBelowStrip(before_, shot(), kFirstOutput), QRect())
        << "the key dropped a menu";
    EXPECT_TRUE(otherHasKeyboard());
}

TEST_F(PanelOnSway, EditKeyAsksInDialogsAndThePanelTakesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    const int dialogs = dialogsShown();
    sway_->type("=");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "no \"Text in menu:\" dialog";
    shot("text-in-menu-dialog");
    sway_->type("Renamed");
    sway_->key("Return");
    ASSERT_TRUE(waitForDialog(dialogs + 2)) << "no \"Command:\" dialog";
    sway_->key("Return");
    EXPECT_TRUE(waitFor([&] {
        return quorel_->configFile("QUOREL.INI").find("\r\nRenamed=echo") != std::string::npos;
    })) << quorel_->configFile("QUOREL.INI");
    // The panel kept its place behind the dialogs and has the keyboard again.
    QRect seen;
    EXPECT_TRUE(waitForChange(before_, kSecondOutput, QRect(1400, 1, 200, kThreeRows), seen))
        << describe(seen);
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kSecondOutput)) << "the panel did not get the keyboard back";
}

// The user goes to the other program while the panel's dialog asks: the
// panel stays where it is (its key handler runs), and once the dialog is
// answered the panel has the keyboard again.
TEST_F(PanelOnSway, PanelKeepsItsPlaceWhileItsDialogIsOpen) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    const int dialogs = dialogsShown();
    sway_->type("=");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "no \"Text in menu:\" dialog";
    // sway floats the dialog in the middle of the output it works on, the
    // first (the other program's window fills it).
    std::optional<TreeWindow> dialog;
    ASSERT_TRUE(waitFor([&] {
        dialog = dialogInTree();
        return dialog && dialog->floating && dialog->rect.width() > 0;
    })) << "the dialog does not float";
    EXPECT_LE(std::abs(dialog->rect.center().x() - kFirstOutput.center().x()), 1)
        << describe(dialog->rect);
    EXPECT_LE(std::abs(dialog->rect.center().y() - kFirstOutput.center().y()), 1)
        << describe(dialog->rect);
    shot("dialog-beside-other-program");
    sway_->click(100, 400, "left");
    ASSERT_TRUE(waitFor([&] {
        return test::readFile(otherLog_).rfind("focus in") >
               test::readFile(otherLog_).rfind("focus out");
    })) << "the other program did not get the keyboard";
    QRect seen;
    EXPECT_TRUE(waitForChange(before_, kSecondOutput, QRect(1400, 1, 200, kThreeRows), seen))
        << "the panel left its place while its dialog was open: " << describe(seen);
    const auto catchers = [&] {
        const std::vector<LoggedLayerSurface> surfaces = sway_->layerSurfaces();
        return std::count_if(surfaces.begin(), surfaces.end(), [](const LoggedLayerSurface& s) {
            return s.nameSpace == "quorel-catcher";
        });
    };
    const auto catchersBefore = catchers();
    sway_->click(dialog->rect.center().x(), dialog->rect.top() + 10, "left");
    sway_->key("Escape");  // the dialog is cancelled; nothing changes
    // Once the dialog has gone from the first output, the panel has the
    // keyboard again (its click catchers show again) and slides away at
    // Esc. The pointer leaves the first output only then: a cursor that
    // the window under it sets after the pointer left stays drawn there.
    ASSERT_TRUE(waitFor([&] { return !dialogInTree() && catchers() > catchersBefore; }))
        << "the dialog stayed, or the panel did not take the keyboard back";
    sway_->movePointer(beforePointer_.x(), beforePointer_.y());
    EXPECT_TRUE(waitForChange(before_, kFirstOutput, QRect(), seen))
        << "the dialog stayed: " << describe(seen);
    sway_->key("Escape");
    EXPECT_TRUE(panelGone(kSecondOutput)) << "the panel did not get the keyboard back";
}

// A command of "?" opens the program picker, a dialog of its own, which
// floats as the other dialogs do; cancelled, it cancels the new entry.
TEST_F(PanelOnSway, ProgramPickerAsksAndGivesTheKeyboardBack) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    const std::string menuFile = quorel_->configFile("QUOREL.INI");
    const int dialogs = dialogsShown();
    sway_->type("_");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "no \"Text in menu:\" dialog";
    sway_->type("Picked");
    sway_->key("Return");
    ASSERT_TRUE(waitForDialog(dialogs + 2)) << "no \"Command:\" dialog";
    sway_->type("?");
    sway_->key("Return");
    ASSERT_TRUE(waitForDialog(1, "Program to run")) << "no program picker";
    std::optional<TreeWindow> picker;
    EXPECT_TRUE(waitFor([&] {
        picker = dialogInTree("Program to run");
        return picker && picker->floating && picker->rect.width() > 0;
    })) << "the picker does not float";
    // The picker takes a moment to read its folder before it has the
    // keyboard: Esc goes again until one has cancelled the picker and the
    // next reaches the panel, which slides away.
    EXPECT_TRUE(waitFor(
        [&] {
            sway_->key("Escape");
            return panelGone(kSecondOutput);
        },
        20s, 1s))
        << "the panel did not get the keyboard back";
    shot("after-program-picker");
    // A cancelled picker cancels the entry: the menu file is as it was.
    EXPECT_EQ(quorel_->configFile("QUOREL.INI"), menuFile);
}

// Shift held (one keyboard holding it while the mouse drags, as a hand
// does), the first entry dragged onto the third goes directly above it.
TEST_F(PanelOnSway, ShiftDragMovesAnEntry) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    const int firstRow = 1 + 6 + 8;
    const int thirdRow = firstRow + 2 * 16;
    sway_->movePointer(1450, firstRow + 1);
    sway_->movePointer(1450, firstRow);
    Child shift = sway_->startClient({"wtype", "-M", "shift", "-s", "2500", "-m", "shift"});
    // The modifier reaches the panel before the button, as a hand's would.
    std::this_thread::sleep_for(300ms);
    sway_->press("left");
    for (int y = firstRow; y <= thirdRow; y += 4) sway_->movePointer(1450, y);
    sway_->release("left");
    EXPECT_TRUE(waitFor([&] {
        const std::string ini = quorel_->configFile("QUOREL.INI");
        const size_t second = ini.find("\r\nSecond=");
        const size_t env = ini.find("\r\nEnv=");
        const size_t third = ini.find("\r\nThird=");
        return second != std::string::npos && second < env && env < third;
    })) << quorel_->configFile("QUOREL.INI");
    EXPECT_TRUE(shift.waitForExit(10s).has_value());
}

TEST_F(PanelOnSway, ContextMenuOpensOnThePanelAndItsItemAsks) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    sway_->click(1450, 1 + 6 + 8, "right");
    QRect seen;
    // The menu reaches past the panel's right edge.
    ASSERT_TRUE(
        waitForDifference(before_, kSecondOutput, seen,
                          [](const QRect& difference) { return difference.right() > 1599; }))
        << "no context menu beside the panel, saw " << describe(seen);
    shot("context-menu");
    const int dialogs = dialogsShown();
    // "&Change [ = ]", the first item, right below the pointer.
    sway_->click(1450 + 20, 1 + 8 + 12, "left");
    ASSERT_TRUE(waitForDialog(dialogs + 1)) << "the item asked nothing";
    sway_->type("FromMenu");
    sway_->key("Return");
    ASSERT_TRUE(waitForDialog(dialogs + 2));
    sway_->key("Return");
    EXPECT_TRUE(waitFor([&] {
        return quorel_->configFile("QUOREL.INI").find("\r\nFromMenu=echo") != std::string::npos;
    })) << quorel_->configFile("QUOREL.INI");
}

// The panel at the right edge of the second output (kept on it): the
// context menu opens leftwards of the pointer, wholly on the output, not
// cut off by its edge.
TEST_F(PanelOnSway, ContextMenuAtTheOutputsRightEdgeStaysOnTheOutput) {
    const int right = 2 * kOutputWidth;
    ASSERT_NO_FATAL_FAILURE(
        dropMenuAt(right - 10, kSecondOutput, QRect(right - 200, 1, 200, kThreeRows)));
    const int pointerX = right - 30;
    sway_->click(pointerX, 1 + 6 + 8, "right");
    // Below the panel only the menu differs.
    const QRect belowPanel(kOutputWidth, 1 + kThreeRows, kOutputWidth, kOutputHeight);
    QRect seen;
    ASSERT_TRUE(waitForDifference(before_, belowPanel, seen, [](const QRect& difference) {
        return !difference.isEmpty();
    })) << "no context menu below the panel";
    shot("context-menu-at-right-edge");
    EXPECT_LT(seen.left(), pointerX - 100)
        << "the menu runs past the output's edge: " << describe(seen);
    EXPECT_LE(seen.right(), right - 1);
    sway_->key("Escape");
}

// The window the user worked in before the menu has the keyboard again
// once the menu's dialogs are answered and Esc sent the panel away: what
// the user types next reaches it, whatever the dialogs were and however
// they ended.
struct DialogAnswer {
    std::string title;  // of the dialog that asks
    std::string typed;  // typed into it first
    std::string key;    // that ends it: Return (OK) or Escape (Cancel)
};
struct DialogsCase {
    const char* name;
    bool byCommand;                     // the panel dropped by --menu 1, else by a click
    std::string keyOnPanel;             // pressed on the panel; empty: the context menu's item
    std::vector<DialogAnswer> answers;  // one a dialog, in order
    std::string stored;                 // found in QUOREL.INI afterwards; empty: the file unchanged
    friend void PrintTo(const DialogsCase& c, std::ostream* out) { *out << c.name; }
};

const std::string kAsk = "Quorel";
const std::string kPicker = "Program to run";
const DialogsCase kDialogsCases[] = {
    {"ChangeOk",
     false,
     "equal",
     {{kAsk, "Changed", "Return"}, {kAsk, "", "Return"}},
     "\r\nChanged=echo"},
    {"ChangeCancelled", true, "equal", {{kAsk, "", "Escape"}}, ""},
    {"AddOk",
     true,
     "plus",
     {{kAsk, "Added", "Return"}, {kAsk, "touch added", "Return"}},
     "\r\nAdded=touch added\r\n"},
    {"AddCancelledAtItsCommand",
     false,
     "plus",
     {{kAsk, "Added", "Return"}, {kAsk, "", "Escape"}},
     ""},
    {"WorkDirectoryOk", false, "bar", {{kAsk, "/tmp", "Return"}}, "=/tmp\r\n"},
    {"WorkDirectoryCancelled", true, "bar", {{kAsk, "/tmp", "Escape"}}, ""},
    {"DeleteOk", false, "minus", {{kAsk, "", "Return"}}, "[MENU1]\r\nSecond="},
    {"PickerOk",
     false,
     "equal",
     {{kAsk, "", "Return"}, {kAsk, "?", "Return"}, {kPicker, "/usr/bin/true", "Return"}},
     "\r\nEnv=/usr/bin/true\r\n"},
    {"PickerCancelled",
     true,
     "equal",
     {{kAsk, "", "Return"}, {kAsk, "?", "Return"}, {kPicker, "", "Escape"}},
     ""},
    {"ContextMenuItemOk",
     false,
     "",
     {{kAsk, "FromMenu", "Return"}, {kAsk, "", "Return"}},
     "\r\nFromMenu=echo"},
    {"ContextMenuItemCancelled", false, "", {{kAsk, "", "Escape"}}, ""},
};

class KeyboardAfterDialogsOnSway : public PanelOnSway,
                                   public ::testing::WithParamInterface<DialogsCase> {
protected:
    // Ends the dialog with its key. The picker reads its folder before it
    // has the keyboard, and its completion list may take the first key:
    // the key goes again while the picker stays.
    bool answer(const DialogAnswer& given) {
        if (!given.typed.empty()) sway_->type(given.typed);
        sway_->key(given.key);
        if (given.title != kPicker) return true;
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (waitFor([&] { return !dialogInTree(given.title); }, 2s)) return true;
            sway_->key(given.key);
        }
        return false;
    }
};

TEST_P(KeyboardAfterDialogsOnSway, TheWindowWorkedInGetsWhatIsTypedAfterEsc) {
    const DialogsCase& run = GetParam();
    const std::string before = quorel_->configFile("QUOREL.INI");
    const QRect output = run.byCommand ? kFirstOutput : kSecondOutput;
    if (run.byCommand) {
        ASSERT_NO_FATAL_FAILURE(
            dropMenuByCommand({1800, 600}, kFirstOutput, QRect(412, 1, 200, kThreeRows)));
    } else {
        ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    }
    std::map<std::string, int> shown = {{kAsk, dialogsShown(kAsk)}, {kPicker, 0}};
    if (run.keyOnPanel.empty()) {
        // "&Change [ = ]", the context menu's first item, right below the pointer.
        sway_->click(1450, 1 + 6 + 8, "right");
        QRect seen;
        ASSERT_TRUE(
            waitForDifference(before_, kSecondOutput, seen,
                              [](const QRect& difference) { return difference.right() > 1599; }))
            << "no context menu beside the panel, saw " << describe(seen);
        sway_->click(1450 + 20, 1 + 8 + 12, "left");
    } else {
        sway_->key(run.keyOnPanel);
    }
    for (const DialogAnswer& asked : run.answers) {
        ASSERT_TRUE(waitForDialog(++shown[asked.title], asked.title))
            << "no dialog \"" << asked.title << "\" to answer with " << asked.key;
        ASSERT_TRUE(waitFor([&] { return focusedInTree() == asked.title; }))
            << "the dialog \"" << asked.title << "\" did not get the keyboard";
        ASSERT_TRUE(answer(asked)) << "the dialog \"" << asked.title << "\" stayed";
    }
    ASSERT_TRUE(waitFor([&] { return !dialogInTree(kAsk) && !dialogInTree(kPicker); }))
        << "a dialog stayed after its answer";
    const std::string after = quorel_->configFile("QUOREL.INI");
    if (run.stored.empty())
        EXPECT_EQ(after, before) << "a cancelled dialog changed the menu file";
    else
        EXPECT_NE(after.find(run.stored), std::string::npos) << after;

    sway_->key("Escape");
    ASSERT_TRUE(panelGone(output)) << "Esc did not reach the panel after its dialogs";
    EXPECT_TRUE(waitFor([&] { return otherHasKeyboard(); }))
        << "the window worked in did not get the keyboard back; sway focuses \"" << focusedInTree()
        << "\"";
    sway_->type("z");
    EXPECT_TRUE(waitFor([&] { return otherHas("key z"); }))
        << "what the user typed after the menu did not reach the window worked in";
}

INSTANTIATE_TEST_SUITE_P(EachDialog, KeyboardAfterDialogsOnSway, ::testing::ValuesIn(kDialogsCases),
                         [](const ::testing::TestParamInfo<DialogsCase>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(PanelOnSway, ClickElsewhereSlidesThePanelAwayAndRunsNothing) {
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    sway_->click(1800, 500, "left");
    EXPECT_TRUE(panelGone(kSecondOutput)) << "a click elsewhere left the panel";
    // Clicking the other program's window on the other output does so too.
    ASSERT_NO_FATAL_FAILURE(dropMenuAt(1500, kSecondOutput, QRect(1400, 1, 200, kThreeRows)));
    sway_->click(500, 400, "left");
    EXPECT_TRUE(panelGone(kSecondOutput));
    EXPECT_FALSE(std::filesystem::exists(quorel_->home() + "/ran-env.txt"));
}

}  // namespace
}  // namespace quorel::wayland_test
