// Editing a menu from the open panel of the real program: the first entry of
// an empty menu, the context menu's "Change", and another program activated
// while a dialog is open. What is checked is what a user sees (windows and
// their places) and the bytes of QUOREL.INI.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const std::string options = "[OPTIONS]\r\nAbout=0\r\n";
const std::string oneEntryInMenu2 = options + "[MENU2]\r\nHello=xmessage hello\r\n";

// Strip clicked at x = 500: the panel rests at 400, 1.
const WindowGeometry oneRowAtX500{400, 1, 200, 28};
const int row0CentreY = 1 + 6 + 8;

bool contains(const std::vector<std::string>& items, const std::string& item) {
    return std::find(items.begin(), items.end(), item) != items.end();
}

std::string described(const std::optional<WindowGeometry>& geometry) {
    if (!geometry) return "nowhere";
    std::ostringstream text;
    text << *geometry;
    return text.str();
}

// The program's input dialog: captioned "Quorel" like the strip, but a
// managed dialog window.
std::optional<WindowId> inputDialog(const XSession& x) {
    for (const WindowId window : findWindows(x, "Quorel", Visibility::Viewable))
        if (contains(propertyList(x, window, "_NET_WM_WINDOW_TYPE"), "_NET_WM_WINDOW_TYPE_DIALOG"))
            return window;
    return std::nullopt;
}

// The panel's context menu: a shown window of the program that is transient
// for the panel.
std::optional<WindowId> contextMenu(const XSession& x, WindowId panel) {
    for (const WindowId window : programWindows(x)) {
        const auto owner = propertyList(x, window, "WM_TRANSIENT_FOR");
        if (owner.size() == 1 && std::stoul(owner.front(), nullptr, 0) == panel) return window;
    }
    return std::nullopt;
}

// The whole window as the window manager draws it, decoration included.
std::optional<WindowGeometry> frameOf(const XSession& x, WindowId window) {
    const auto client = geometryOf(x, window);
    const auto extents = propertyList(x, window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (!client || extents.size() != 4) return std::nullopt;
    const int left = std::stoi(extents[0]), right = std::stoi(extents[1]);
    const int top = std::stoi(extents[2]), bottom = std::stoi(extents[3]);
    return WindowGeometry{client->x - left, client->y - top, client->width + left + right,
                          client->height + top + bottom};
}

class EditKeysSession : public SessionTest {
protected:
    void start(const std::string& quorelIni) {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(quorelIni));
        ASSERT_TRUE(quorel_->waitForStrip()) << "no strip within 20 s\n" << quorel_->log();
    }

    // Waits for an input dialog other than `previous` to be shown and to hold
    // the keyboard focus, so that typing goes into its field.
    WindowId waitForDialog(WindowId previous = 0) {
        std::optional<WindowId> dialog;
        const bool found = waitFor([&] {
            dialog = inputDialog(x());
            return dialog && *dialog != previous && isActiveAndFocused(x(), *dialog);
        });
        if (!found) {
            ADD_FAILURE() << "no input dialog with the focus; "
                          << (dialog ? "one is shown, " + hex(*dialog) : "none is shown")
                          << ", focus on " << hex(focusedWindow(x()).value_or(0)) << "\n"
                          << quorel_->log();
            return 0;
        }
        return *dialog;
    }

    // Types into the focused dialog and confirms it with Return; returns once
    // that dialog has gone.
    void answer(WindowId dialog, const std::string& text) {
        typeText(x(), text);
        key(x(), "Return");
        ASSERT_TRUE(waitFor([&] { return !isViewable(x(), dialog); }))
            << "the dialog " << hex(dialog) << " is still shown after Return";
    }

    // After its dialogs the panel has the keyboard focus again, so that the
    // keys reach it.
    void expectFocusOnThePanel() {
        std::optional<WindowId> panel;
        EXPECT_TRUE(waitFor([&] {
            panel = findWindow(x(), panelTitle, Visibility::Viewable);
            return panel && focusedWindow(x()) == *panel;
        })) << "the focus is on "
            << hex(focusedWindow(x()).value_or(0)) << ", the panel is " << hex(panel.value_or(0));
    }

    void expectFile(const std::string& expected) {
        waitFor([&] { return quorel_->readConfigFile("QUOREL.INI") == expected; });
        const std::string written = quorel_->readConfigFile("QUOREL.INI");
        EXPECT_EQ(written, expected) << "QUOREL.INI:\n" << shown(written);
    }

    // Opens menu 2 (middle click at x = 500) and waits for it at rest.
    WindowId openMenu2() {
        click(x(), 500, 0, Button::Middle);
        std::optional<WindowId> panel;
        const bool atRest = waitFor([&] {
            panel = findWindow(x(), panelTitle, Visibility::Viewable);
            return panel && geometryOf(x(), *panel) == oneRowAtX500;
        });
        if (!atRest) {
            ADD_FAILURE() << "expected the panel at rest, " << oneRowAtX500 << "; "
                          << panelState(x());
            return 0;
        }
        return *panel;
    }

    // A right click on the first row; waits for the context menu and checks
    // that it opened 6 pixels left of and above the pointer.
    WindowId openContextMenu(WindowId panel) {
        const int pointerX = 500, pointerY = row0CentreY;
        click(x(), pointerX, pointerY, Button::Right);
        std::optional<WindowId> menu;
        if (!waitFor([&] { return (menu = contextMenu(x(), panel)).has_value(); })) {
            ADD_FAILURE() << "no context menu after a right click on the row";
            return 0;
        }
        const auto place = geometryOf(x(), *menu);
        EXPECT_TRUE(place && place->x == pointerX - 6 && place->y == pointerY - 6)
            << "the context menu is at " << described(place) << ", the pointer at (" << pointerX
            << ", " << pointerY << ")";
        return *menu;
    }
};

class EditKeys : public UnderEachWindowManager<EditKeysSession> {};

TEST_P(EditKeys, MiddleClickOnAnEmptyMenu2AsksForTheFirstEntryAndStoresIt) {
    ASSERT_NO_FATAL_FAILURE(start(options));
    click(x(), 500, 0, Button::Middle);

    const WindowId textDialog = waitForDialog();
    ASSERT_NE(textDialog, 0u);
    // Centred on the screen (1024 x 768); the window manager's title bar may
    // be counted in or not, so the centre lies between that of the dialog's
    // own area and that of the whole frame.
    const auto client = geometryOf(x(), textDialog);
    const auto frame = frameOf(x(), textDialog);
    ASSERT_TRUE(client && frame);
    const int clientCentreX = client->x + client->width / 2,
              clientCentreY = client->y + client->height / 2;
    const int frameCentreY = frame->y + frame->height / 2;
    EXPECT_NEAR(clientCentreX, 512, 2) << "dialog " << *client << ", frame " << *frame;
    EXPECT_TRUE(std::min(clientCentreY, frameCentreY) - 2 <= 384 &&
                384 <= std::max(clientCentreY, frameCentreY) + 2)
        << "dialog " << *client << ", frame " << *frame << ": not centred vertically on 384";
    // The menu is empty, so the panel is not shown yet.
    EXPECT_FALSE(findWindow(x(), panelTitle, Visibility::Viewable)) << panelState(x());

    ASSERT_NO_FATAL_FAILURE(answer(textDialog, "Hello"));
    const WindowId commandDialog = waitForDialog(textDialog);
    ASSERT_NE(commandDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(commandDialog, "xmessage hello world"));

    expectFile(options + "[MENU2]\r\nHello=xmessage hello world\r\n");
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == oneRowAtX500; }))
        << "expected the panel with its one row at rest, " << oneRowAtX500 << "; "
        << panelState(x());
    expectFocusOnThePanel();
}

TEST_P(EditKeys, ContextMenuChangeClickedChangesTheRowInTheFile) {
    ASSERT_NO_FATAL_FAILURE(start(oneEntryInMenu2));
    const WindowId panel = openMenu2();
    ASSERT_NE(panel, 0u);
    const WindowId menu = openContextMenu(panel);
    ASSERT_NE(menu, 0u);

    // "&Change [ = ]" is the first of the five items.
    const auto place = geometryOf(x(), menu);
    ASSERT_TRUE(place);
    click(x(), place->x + place->width / 2, place->y + place->height / 10, Button::Left);

    const WindowId textDialog = waitForDialog();
    ASSERT_NE(textDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(textDialog, "Greeting"));  // replaces the selected "Hello"
    const WindowId commandDialog = waitForDialog(textDialog);
    ASSERT_NE(commandDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(commandDialog, "xmessage hi"));

    expectFile(options + "[MENU2]\r\nGreeting=xmessage hi\r\n");
    EXPECT_EQ(shownGeometry(x(), panelTitle), oneRowAtX500) << panelState(x());
    expectFocusOnThePanel();
}

// Another writer (a script, an editor, the program on another display with
// the same home) adds a line to the open menu's section; an edit made in the
// panel afterwards keeps that line, and the panel shows both.
TEST_P(EditKeys, ALineAnotherWriterAddedToTheOpenMenuStaysAfterAnEdit) {
    ASSERT_NO_FATAL_FAILURE(start(oneEntryInMenu2));
    const WindowId panel = openMenu2();
    ASSERT_NE(panel, 0u);
    expectFocusOnThePanel();
    test::writeFile(quorel_->configFile("QUOREL.INI"),
                    oneEntryInMenu2 + "Theirs = xmessage theirs\r\n");

    key(x(), "underscore");
    const WindowId textDialog = waitForDialog();
    ASSERT_NE(textDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(textDialog, "Mine"));
    const WindowId commandDialog = waitForDialog(textDialog);
    ASSERT_NE(commandDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(commandDialog, "xmessage mine"));

    expectFile(options +
               "[MENU2]\r\nHello=xmessage hello\r\nTheirs=xmessage theirs\r\n"
               "Mine=xmessage mine\r\n");
    const WindowGeometry threeRowsAtX500{400, 1, 200, 60};
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == threeRowsAtX500; }))
        << "expected the panel with the three rows, " << threeRowsAtX500 << "; " << panelState(x());
    expectFocusOnThePanel();
}

// While a dialog of an edit is open, another program taking the activation
// does not roll the panel up; the edit goes on when the user comes back.
TEST_P(EditKeys, AnotherProgramActivatedDuringTheChangeDialogLeavesThePanelInPlace) {
    ASSERT_NO_FATAL_FAILURE(start(oneEntryInMenu2));
    OtherProgram other(x());
    const WindowId panel = openMenu2();
    ASSERT_NE(panel, 0u);
    ASSERT_NE(openContextMenu(panel), 0u);
    key(x(), "c");  // the accelerator of "&Change [ = ]"

    const WindowId textDialog = waitForDialog();
    ASSERT_NE(textDialog, 0u);
    activate(x(), other.window());
    // The panel would be gone within a few milliseconds of the program's
    // deactivation (which arrives some 0.2 s after the focus left); watch it
    // for well beyond that.
    EXPECT_FALSE(waitFor([&] { return shownGeometry(x(), panelTitle) != oneRowAtX500; }, 2s))
        << "the panel left its resting place while the dialog was open; " << panelState(x());
    EXPECT_TRUE(isViewable(x(), textDialog));

    activate(x(), textDialog);
    ASSERT_NO_FATAL_FAILURE(answer(textDialog, "World"));
    const WindowId commandDialog = waitForDialog(textDialog);
    ASSERT_NE(commandDialog, 0u);
    ASSERT_NO_FATAL_FAILURE(answer(commandDialog, "xmessage world"));

    expectFile(options + "[MENU2]\r\nWorld=xmessage world\r\n");
    EXPECT_EQ(shownGeometry(x(), panelTitle), oneRowAtX500) << panelState(x());
    expectFocusOnThePanel();
}

// The keyboard after the dialogs of an edit, as on a desktop where the user
// works in another program and drops the menu from there: the other
// program's window is focused before the click, and each window manager
// hands the focus somewhere when a dialog closes. The panel has the keys
// again: the next key edits it, the next Esc closes it.
struct DialogRun {
    const char* name;
    const char* key;                   // typed into the panel, as xdotool names it
    std::vector<std::string> answers;  // typed into each input dialog, then Return
    bool pickerCancelled;              // the command "?" opened "Program to run"
    std::string file;                  // QUOREL.INI afterwards
    WindowGeometry panelAfter;
    friend void PrintTo(const DialogRun& run, std::ostream* out) { *out << run.name; }
};

const WindowGeometry twoRowsAtX500{400, 1, 200, 44};

const DialogRun dialogRuns[] = {
    {"ChangeByKeys",
     "equal",
     {"Greeting", "xmessage hi"},
     false,
     options + "[MENU2]\r\nGreeting=xmessage hi\r\n",
     oneRowAtX500},
    {"AddBefore",
     "plus",
     {"First", "xmessage first"},
     false,
     options + "[MENU2]\r\nFirst=xmessage first\r\nHello=xmessage hello\r\n",
     twoRowsAtX500},
    {"AddAtTheEnd",
     "underscore",
     {"Last", "xmessage last"},
     false,
     options + "[MENU2]\r\nHello=xmessage hello\r\nLast=xmessage last\r\n",
     twoRowsAtX500},
    // Cancelling the picker cancels the addition.
    {"AddWithTheProgramPickerCancelled",
     "plus",
     {"Picked", "?"},
     true,
     oneEntryInMenu2,
     oneRowAtX500},
    // A text the menu file cannot keep is refused in a message box, then
    // asked for again.
    {"ARefusedTextIsAskedForAgain",
     "plus",
     {"a=b", "", "Good", "xmessage good"},
     false,
     options + "[MENU2]\r\nGood=xmessage good\r\nHello=xmessage hello\r\n",
     twoRowsAtX500},
    // Deleting the only entry asks for a first one at once: three dialogs.
    {"DeleteTheOnlyEntryAndAddAnother",
     "minus",
     {"", "New", "xmessage new"},
     false,
     options + "[MENU2]\r\nNew=xmessage new\r\n",
     oneRowAtX500},
    {"WorkingDirectory",
     "bar",
     {"/tmp"},
     false,
     // The menu itself is unchanged and so not written again: it keeps its place.
     options + "[MENU2]\r\nHello=xmessage hello\r\n[WORKDIRECTORY]\r\nxmessage hello=/tmp\r\n",
     oneRowAtX500},
};

class DialogFocus : public EditKeysSession,
                    public ::testing::WithParamInterface<std::tuple<WindowManager, DialogRun>> {
protected:
    WindowManager windowManager() const override { return std::get<0>(GetParam()); }
};

TEST_P(DialogFocus, ThePanelHasTheKeyboardAgainAfterTheDialogs) {
    const DialogRun& run = std::get<1>(GetParam());
    ASSERT_NO_FATAL_FAILURE(start(oneEntryInMenu2));
    OtherProgram other(x());
    activate(x(), other.window());
    const WindowId panel = openMenu2();
    ASSERT_NE(panel, 0u);
    expectFocusOnThePanel();

    key(x(), run.key);
    WindowId previous = 0;
    for (const std::string& answerText : run.answers) {
        const WindowId dialog = waitForDialog(previous);
        ASSERT_NE(dialog, 0u) << "before the answer \"" << answerText << "\"";
        ASSERT_NO_FATAL_FAILURE(answer(dialog, answerText));
        previous = dialog;
    }
    if (run.pickerCancelled) {
        std::optional<WindowId> picker;
        ASSERT_TRUE(waitFor([&] {
            picker = findWindow(x(), "Program to run", Visibility::Viewable);
            return picker && isActiveAndFocused(x(), *picker);
        })) << "no program picker with the focus";
        key(x(), "Escape");
        ASSERT_TRUE(waitFor([&] { return !isViewable(x(), *picker); })) << "the picker stayed";
    }
    expectFile(run.file);
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == run.panelAfter; }))
        << "expected the panel at " << run.panelAfter << "; " << panelState(x());
    expectFocusOnThePanel();
    // The window manager's own hand-over comes within a moment of the
    // dialog's end; the focus is still on the panel well after it.
    EXPECT_FALSE(waitFor([&] { return focusedWindow(x()) != panel; }, 1500ms))
        << "the focus went to " << hex(focusedWindow(x()).value_or(0)) << " (the other program is "
        << hex(other.window()) << ")";

    // The next key edits the menu: "=" asks for the selected entry's text.
    key(x(), "equal");
    const WindowId again = waitForDialog(previous);
    ASSERT_NE(again, 0u) << "\"=\" after the dialogs opened no dialog";
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return !isViewable(x(), again); }));
    expectFocusOnThePanel();
    // And Esc closes the panel.
    key(x(), "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), panelTitle, Visibility::Viewable); }))
        << "Esc after the dialogs left " << panelState(x());
    expectFile(run.file);
}

INSTANTIATE_TEST_SUITE_P(
    , DialogFocus, ::testing::Combine(eachWindowManager(), ::testing::ValuesIn(dialogRuns)),
    [](const ::testing::TestParamInfo<std::tuple<WindowManager, DialogRun>>& run) {
        return nameOf(std::get<0>(run.param)) + "_" + std::get<1>(run.param).name;
    });

INSTANTIATE_TEST_SUITE_P(, EditKeys, eachWindowManager(), windowManagerName);

}  // namespace
}  // namespace quorel::e2e
