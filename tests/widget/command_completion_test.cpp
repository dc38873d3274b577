// The list under "Command:" through the program's real dialog, driven with
// keys: what typing offers, what choosing puts into the field, what OK
// stores in the menu file, and the program the new entry runs.
#include <stdlib.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

#include <string>
#include <vector>

#include "platform/linux/launcher.h"
#include "platform/qt/application_completer.h"
#include "platform/qt/child_reaper.h"
#include "platform/qt/input_query_dialog.h"
#include "platform/qt/linux_platform.h"
#include "support/desktop_fixture.h"
#include "widget/support/dialog_driver.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

// The longest wait for the list's answer, in milliseconds; qWaitFor returns as soon as its
// condition holds.
constexpr int kBoundMs = 10000;

// The desktop this test program sees, set before GLib reads its folders
// (it keeps those of its first call): a calculator, a clock, and a
// calculator hidden from the menus.
struct TestDesktop {
    TestDesktop() : desktop(dir.path()) {
        desktop.install({"calculator.desktop", "Fixture Calculator", "Utility;Calculator;", ""});
        desktop.install({"clock.desktop", "Fixture Clock", "Utility;", "Keywords=time;\n"});
        desktop.install({"hidden.desktop", "Hidden Calculator", "Calculator;", "NoDisplay=true\n"});
        desktop.applyToThisProcess();
    }
    // Must stay above desktop: members are built in the order they are declared, and desktop is
    // constructed from this folder's path.
    TempDir dir;
    DesktopFixture desktop;
};
const TestDesktop& testDesktop() {
    static const TestDesktop instance;
    return instance;
}
// Calls testDesktop() while this file's statics are set up, before any test body runs. Without it
// the first call would come from a fixture's desktop member, after the base fixture was already
// built.
const TestDesktop& kDesktopFirst = testDesktop();

// Where a key goes on a desktop: to the open popup list, else to the field.
QWidget* keyTarget(InputQueryDialog& dialog) {
    QWidget* popup = QApplication::activePopupWidget();
    return popup != nullptr ? popup : dialog.field();
}

ApplicationCompleter& completerOf(InputQueryDialog& dialog) {
    return *dialog.field()->findChild<ApplicationCompleter*>();
}

// Types into the field key by key and waits until the list has answered
// the last key.
void typeAndWaitForTheList(InputQueryDialog& dialog, const QString& typed) {
    ApplicationCompleter& completer = completerOf(dialog);
    QString answeredFor;
    // Connected before the first key so that no answer is missed. The lambda holds a reference to
    // a local, so the connection has to be cut before this function returns.
    const auto connection = QObject::connect(&completer, &ApplicationCompleter::offersChanged,
                                             [&](const QString& t) { answeredFor = t; });
    // The target is looked up afresh for each key, because the popup may open or close between two
    // of them. toLatin1() yields 0 for other characters, so the typed text must be Latin-1.
    for (const QChar c : typed) QTest::keyClick(keyTarget(dialog), c.toLatin1());
    // Compares with the whole field, not with typed: after "time", a call with " --utc" waits for
    // the answer to "time --utc". Answers to the shorter texts on the way do not end the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answeredFor == dialog.field()->text(); }, kBoundMs))
        << "the list never answered " << dialog.field()->text().toStdString();
    QObject::disconnect(connection);
}

// Reads the completion model, which holds the rows left after matching, in list order. A hidden
// popup gives an empty result even if that model still has rows.
std::vector<std::string> namesShown(InputQueryDialog& dialog) {
    std::vector<std::string> names;
    QCompleter* completer = completerOf(dialog).completer();
    if (!completer->popup()->isVisible()) return names;
    for (int row = 0; row < completer->completionModel()->rowCount(); ++row)
        names.push_back(
            completer->completionModel()->index(row, 0).data().toString().toStdString());
    return names;
}

class CommandCompletion : public FormFixture {
protected:
    CommandCompletion() {
        platform.inputDialogs = &real;
        platform.launcher = [this](const CommandReading& command, const std::string& folder) {
            os::Launch launch = os::launchDetached(command, folder);
            if (launch.exitWatch.get() >= 0) children_.watch(std::move(launch.exitWatch));
            return LaunchResult{launch.code, launch.reason};
        };
        // The tests compare the complete menu file, so each expected text repeats this one and
        // adds the new entry's line. A change here has to be made there too.
        writeIni("[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nTea=tea\r\n");
        showMenu(1, 500);
        EXPECT_TRUE(slideToRest());
        panel().ListBox1->setItemIndex(0);
    }
    void TearDown() override {
        EXPECT_EQ(driver.stepsLeft(), 0u) << "a dialog never came";
        EXPECT_EQ(driver.unexpected(), 0) << "a dialog came that no step was for";
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
    }
    // "_" adds an entry at the end: its text typed, then the command dialog's step.
    void addEntry(const QString& text, DialogDriver::Step command) {
        // Both steps are queued before the key is typed, because '_' is what brings up the
        // dialogs.
        driver.then(DialogDriver::replaceAndReturn(text)).then(std::move(command));
        typeChar('_');
    }

    const DesktopFixture& desktop = testDesktop().desktop;
    LinuxPlatform real{windows};
    DialogDriver driver;
    ChildReaper children_;
    std::vector<std::string> offered;
    QString field;
};

TEST_F(CommandCompletion, ChoosingAnApplicationStoresItsCommandLineWhichRunsIt) {
    addEntry("Sums", [this](InputQueryDialog& dialog) {
        typeAndWaitForTheList(dialog, "calc");
        offered = namesShown(dialog);
        QTest::keyClick(keyTarget(dialog), Qt::Key_Down);
        // This Return takes the highlighted row into the field and closes the list; keyTarget()
        // then gives the field, so the second Return means OK. The field is read in between, while
        // the dialog is still there.
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
        field = dialog.field()->text();
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(offered, std::vector<std::string>{"Fixture Calculator"}) << "the hidden one too?";
    const std::string command = desktop.script("calculator.desktop");
    EXPECT_EQ(field.toStdString(), command);
    EXPECT_EQ(readIni(), "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nTea=tea\r\nSums=" +
                             command + "\r\n");

    // The new entry, picked, starts the application.
    typeChar(13);
    ASSERT_TRUE(slideOut());
    EXPECT_TRUE(desktop.waitUntilRan("calculator.desktop", std::chrono::seconds(10)));
}

// "time" is in the clock's Keywords line and not in its name, so the offer comes from the keyword.
// Down is never pressed, hence Return stores "time --utc" and not the clock's command line.
TEST_F(CommandCompletion, TypingOnWithoutChoosingKeepsWhatWasTyped) {
    addEntry("Clock", [this](InputQueryDialog& dialog) {
        typeAndWaitForTheList(dialog, "time");
        offered = namesShown(dialog);
        typeAndWaitForTheList(dialog, " --utc");
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(offered, std::vector<std::string>{"Fixture Clock"}) << "found by its keyword";
    EXPECT_EQ(readIni(),
              "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nTea=tea\r\nClock=time --utc\r\n");
}

// Without Down no row is current, so a single Return closes the dialog and stores the typed
// "calc", although the list offers a match.
TEST_F(CommandCompletion, ReturnWithTheListOpenAndNoRowChosenIsOk) {
    addEntry("Calc", [this](InputQueryDialog& dialog) {
        typeAndWaitForTheList(dialog, "calc");
        offered = namesShown(dialog);
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(offered, std::vector<std::string>{"Fixture Calculator"});
    EXPECT_EQ(readIni(),
              "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nTea=tea\r\nCalc=calc\r\n");
}

// The wait ends here too, because the completer also reports an answer for a text with no matches;
// namesShown() then finds the popup hidden.
TEST_F(CommandCompletion, ATextThatMatchesNothingShowsNoList) {
    addEntry("Odd", [this](InputQueryDialog& dialog) {
        typeAndWaitForTheList(dialog, "zzqq");
        offered = namesShown(dialog);
        QTest::keyClick(keyTarget(dialog), Qt::Key_Return);
    });
    EXPECT_EQ(offered, std::vector<std::string>{});
    EXPECT_EQ(readIni(),
              "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n[MENU1]\r\nTea=tea\r\nOdd=zzqq\r\n");
}

}  // namespace
}  // namespace quorel::test
