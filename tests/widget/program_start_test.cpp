// The program's start through the owner of its three forms: the strip
// first, the panel after its first frame, the start-up entry, then the
// first tick of Timer1, which makes and shows the About box unless it is
// switched off; a failure box on the way (which runs an event loop of its
// own) never lets a step reach a form that is not there yet.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/program_forms.h"
#include "menufile/first_menu.h"
#include "menufile/menu_file.h"
#include "panel/user_form.h"
#include "strip/about_form.h"
#include "strip/main_form.h"
#include "support/fake_platform.h"
#include "widget/support/scripted_window_system.h"

namespace quorel::test {
namespace {

constexpr int kBoundMs = 10000;

// What the program could see of itself at the moment a failure box came up.
struct AtTheBox {
    std::string message;
    bool formsExist = false;
    bool aboutShown = false;
    bool menuFileWritten = false;
};

// A failure box as the real one behaves: modal, with an event loop of its
// own that runs the program's timers while it is open. It stays open for
// many ticks of a 10 ms timer.
class ModalBoxPlatform : public FakePlatform {
public:
    using FakePlatform::FakePlatform;
    void showFailure(const std::string& message) override {
        FakePlatform::showFailure(message);
        seen.push_back({message, MainForm != nullptr && UserForm != nullptr,
                        AboutForm != nullptr && AboutForm->isVisible(),
                        exists(windowsDirectory() + "/QUOREL.INI")});
        QTest::qWait(100);
    }
    std::vector<AtTheBox> seen;
};

class ProgramStart : public ::testing::Test {
protected:
    ~ProgramStart() override {
        forms.reset();
        std::filesystem::current_path(startDirectory);
    }

    bool startUpStepRan() {
        return QTest::qWaitFor([&] { return forms->started(); }, kBoundMs);
    }

    std::filesystem::path startDirectory = std::filesystem::current_path();
    TempDir dir;
    ModalBoxPlatform platform{dir.path()};
    ScriptedWindowSystem windows;
    std::unique_ptr<ProgramForms> forms;
};

TEST_F(ProgramStart, ShowsTheStripFirstAndTheAboutBoxAtTheFirstTick) {
    forms = std::make_unique<ProgramForms>(platform, windows);
    ASSERT_NE(MainForm, nullptr);
    EXPECT_TRUE(MainForm->isVisible()) << "the strip is shown when the start begins";
    EXPECT_EQ(UserForm, nullptr) << "the panel comes after the strip's first frame";
    EXPECT_EQ(AboutForm, nullptr);

    ASSERT_TRUE(startUpStepRan());
    ASSERT_NE(UserForm, nullptr);
    ASSERT_NE(AboutForm, nullptr);
    EXPECT_FALSE(UserForm->isVisible());
    EXPECT_TRUE(AboutForm->isVisible());
    EXPECT_EQ(readFile(dir.file("QUOREL.INI")), firstMenuText(FakePlatform::everyRole()));
    EXPECT_EQ(readFile(dir.file("WIN.INI")), "[WINDOWS]\r\nLoad=/opt/tools/quorel\r\n");
    EXPECT_TRUE(exists(dir.file("autostart/quorel.desktop")));
    EXPECT_TRUE(platform.failures.empty());
}

// Shown once per run, the About box goes once it is closed; the strip goes
// on dropping its menus.
TEST_F(ProgramStart, TheAboutBoxIsDestroyedOnceClosed) {
    forms = std::make_unique<ProgramForms>(platform, windows);
    ASSERT_TRUE(startUpStepRan());
    ASSERT_NE(AboutForm, nullptr);
    ASSERT_TRUE(AboutForm->isVisible());

    QTest::keyClick(AboutForm, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return AboutForm == nullptr; }, kBoundMs));

    QTest::mouseClick(MainForm, Qt::LeftButton, Qt::NoModifier, QPoint(500, 0));
    EXPECT_TRUE(UserForm->isVisible());
    EXPECT_EQ(UserForm->MenuNo(), 1);
}

// Each way the start-up entry fails: the failure box comes once, while the
// strip and the panel exist and before the start-up step; the step runs
// after it.
struct EntryFailure {
    const char* name;
    const char* inTheWay;  // a folder made where the program writes a file
    const char* message;
};

class FailingEntry : public ProgramStart, public ::testing::WithParamInterface<EntryFailure> {};

TEST_P(FailingEntry, IsShownOnceAndTheStartGoesOn) {
    const EntryFailure& c = GetParam();
    std::filesystem::create_directories(dir.file(c.inTheWay));
    forms = std::make_unique<ProgramForms>(platform, windows);

    ASSERT_TRUE(startUpStepRan());
    ASSERT_EQ(platform.seen.size(), 1u);
    EXPECT_EQ(platform.seen[0].message, c.message);
    EXPECT_TRUE(platform.seen[0].formsExist) << "the box came before the strip and the panel";
    EXPECT_FALSE(platform.seen[0].aboutShown) << "the start-up step ran inside the box";
    EXPECT_FALSE(platform.seen[0].menuFileWritten) << "the start-up step ran inside the box";
    EXPECT_EQ(readFile(dir.file("QUOREL.INI")), firstMenuText(FakePlatform::everyRole()));
    EXPECT_TRUE(AboutForm->isVisible());

    // And the strip drops its menus.
    QTest::mouseClick(MainForm, Qt::LeftButton, Qt::NoModifier, QPoint(500, 0));
    EXPECT_TRUE(UserForm->isVisible());
    EXPECT_EQ(UserForm->MenuNo(), 1);
    EXPECT_EQ(UserForm->ListBox1->rows(), std::vector<std::string>{"MS-DOS"});
}

INSTANTIATE_TEST_SUITE_P(
    , FailingEntry,
    ::testing::Values(EntryFailure{"WinIniIsAFolder", "WIN.INI", "Unable to write to WIN.INI."},
                      EntryFailure{"AutostartEntryIsAFolder", "autostart/quorel.desktop",
                                   "Unable to write to quorel.desktop."}),
    [](const auto& test) { return std::string(test.param.name); });

// What reaches the strip before its first frame: the forms it needs are
// made first, and nothing of the start runs twice.
TEST_F(ProgramStart, AClickBeforeTheFirstFrameDropsTheMenu) {
    writeFile(dir.file("QUOREL.INI"), "[OPTIONS]\r\nAbout=0\r\n[MENU3]\r\nThree=3\r\n");
    forms = std::make_unique<ProgramForms>(platform, windows);
    QTest::mouseClick(MainForm, Qt::RightButton, Qt::NoModifier, QPoint(300, 0));
    ASSERT_NE(UserForm, nullptr);
    EXPECT_TRUE(UserForm->isVisible());
    EXPECT_EQ(UserForm->ListBox1->rows(), std::vector<std::string>{"Three"});

    ASSERT_TRUE(startUpStepRan());
    EXPECT_EQ(readFile(dir.file("WIN.INI")), "[WINDOWS]\r\nLoad=/opt/tools/quorel\r\n");
    EXPECT_EQ(AboutForm, nullptr) << "the About box, switched off, was made all the same";
    // The program's windows show its icon all the same.
    EXPECT_EQ(QApplication::windowIcon().pixmap(32, 32).toImage(),
              QPixmap(QStringLiteral(":/quorel/quorel-32.png")).toImage());
    EXPECT_TRUE(platform.failures.empty());
}

TEST_F(ProgramStart, AKeyBeforeTheFirstFrameDropsTheMenu) {
    writeFile(dir.file("QUOREL.INI"), "[OPTIONS]\r\nAbout=0\r\n[MENU2]\r\nTwo=2\r\n");
    forms = std::make_unique<ProgramForms>(platform, windows);
    QTest::keyClick(MainForm, '2');
    ASSERT_NE(UserForm, nullptr);
    EXPECT_TRUE(UserForm->isVisible());
    EXPECT_EQ(UserForm->ListBox1->rows(), std::vector<std::string>{"Two"});
    ASSERT_TRUE(startUpStepRan());
}

TEST_F(ProgramStart, ALossOfActivationBeforeTheFirstFrameTouchesNoMissingForm) {
    forms = std::make_unique<ProgramForms>(platform, windows);
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    ASSERT_TRUE(startUpStepRan());
    EXPECT_TRUE(AboutForm->isVisible());
    EXPECT_TRUE(platform.failures.empty());
}

TEST_F(ProgramStart, TheReferencesAreClearedWithTheForms) {
    forms = std::make_unique<ProgramForms>(platform, windows);
    ASSERT_TRUE(startUpStepRan());
    forms.reset();
    EXPECT_EQ(MainForm, nullptr);
    EXPECT_EQ(UserForm, nullptr);
    EXPECT_EQ(AboutForm, nullptr);
}

}  // namespace
}  // namespace quorel::test
