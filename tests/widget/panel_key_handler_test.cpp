// The list's key handler frame, its save after every handled key, the
// context menu, and the failure box of a save that cannot be written.
#include <sys/stat.h>

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <filesystem>

#include "support/immutable_file.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

const std::string kOptions = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n";

class KeyHandlerTest : public FormFixture {};

// A key whose save would write the rows the file already holds writes
// nothing: the file keeps its bytes and its layout. A key that changed the
// menu rewrites the section, numbering its separators.
TEST_F(KeyHandlerTest, AKeyThatChangesNothingLeavesTheFileAndAChangeRewritesTheSection) {
    // The default menu 3 has three separator lines, all written "_=".
    strip().Timer1Timer();  // writes the new menu file
    const std::string before = readIni();
    ASSERT_NE(before.find("_=\r\nMS-Dos"), std::string::npos);
    struct stat was = {};
    ASSERT_EQ(::stat(iniPath().c_str(), &was), 0);
    showMenu(3, 500);
    ASSERT_TRUE(slideToRest());
    typeChar('x');
    EXPECT_EQ(readIni(), before);
    struct stat is = {};
    ASSERT_EQ(::stat(iniPath().c_str(), &is), 0);
    EXPECT_EQ(is.st_ino, was.st_ino) << "the file was replaced";
    EXPECT_FALSE(panel().Busy());

    panel().ListBox1->setItemIndex(0);
    platform.answer("Text in menu:", "Programs");
    platform.answer("Command:", "PROGMAN");
    typeChar('=');
    const std::string after = readIni();
    EXPECT_NE(after.find("\r\nPrograms=PROGMAN\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\r\n_3=\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\r\n_9=\r\n"), std::string::npos) << after;
    EXPECT_NE(after.find("\r\n_13=\r\n"), std::string::npos) << after;
    EXPECT_EQ(after.find("\r\n_=\r\n"), std::string::npos) << after;
    EXPECT_FALSE(panel().Busy());
}

TEST_F(KeyHandlerTest, TextsAndCommandsThatAreNotUtf8ComeBackByteForByte) {
    // A menu file written in Latin-1 by another editor: the save that follows
    // an edit must not turn those bytes into replacement characters.
    const std::string menu = "[MENU1]\r\nCaf\xe9=edit r\xe9sum\xe9.txt\r\n\xff\xfe=\x80\r\n";
    writeIni(kOptions + menu);
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    typeChar('x');
    EXPECT_EQ(readIni(), kOptions + menu);
    platform.answer("Text in menu:", "New");
    platform.answer("Command:", "new");
    typeChar('_');
    EXPECT_EQ(readIni(), kOptions + menu.substr(0, menu.size()) + "New=new\r\n");
}

TEST_F(KeyHandlerTest, AKeyWithNoRowSelectedSavesNothing) {
    const std::string file =
        kOptions + "[MENU1]\r\n  Spaced  =  kept as written \r\n;a comment\r\nTwo=two\r\n";
    writeIni(file);
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    panel().ListBox1->setItemIndex(-1);
    for (const char key : {'x', '=', '+', '-', '|', char(13), char(27)}) {
        typeChar(key);
        EXPECT_EQ(readIni(), file) << "key " << int(key);
        EXPECT_FALSE(panel().Busy());
        EXPECT_FALSE(panel().Timer2->isActive()) << "key " << int(key);
    }
    EXPECT_TRUE(platform.dialogs.empty());
}

TEST_F(KeyHandlerTest, EnterPicksTheSelectedRowAndEscLeavesWithNothing) {
    writeIni(kOptions + menuSectionText(1, {{"One", "one"}, {"Two", "two"}}));
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    panel().ListBox1->setItemIndex(1);
    typeChar(13);
    EXPECT_EQ(panel().Command(), "two");
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 1) << "the remembered row is selected again";
    ASSERT_TRUE(slideOut());
    ASSERT_EQ(platform.launches.size(), 1U);
    EXPECT_EQ(platform.launches[0].commandLine, "two");

    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    typeChar(27);
    EXPECT_EQ(panel().Command(), "");
    ASSERT_TRUE(slideOut());
    EXPECT_EQ(platform.launches.size(), 1U);
}

TEST_F(KeyHandlerTest, ALetterStillMovesTheSelectionAfterTheHandler) {
    writeIni(kOptions + menuSectionText(1, {{"One", "1"}, {"Two", "2"}, {"Three", "3"}}));
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    typeChar('T');
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 1);
}

TEST_F(KeyHandlerTest, AFailingSaveIsShownAndTheHandlerEndsNotBusy) {
    const std::string file = kOptions + menuSectionText(1, {{"One", "one"}});
    writeIni(file);
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    const ImmutableFile locked(iniPath());
    ASSERT_TRUE(locked.ok()) << "the file system keeps no immutable flag";
    platform.answer("Text in menu:", "Two");
    platform.answer("Command:", "two");
    typeChar('_');
    ASSERT_EQ(platform.failures, (std::vector<std::string>{"Unable to write to QUOREL.INI."}));
    EXPECT_FALSE(panel().Busy());
    EXPECT_EQ(readIni(), file);

    // Not busy: a loss of activation still rolls the panel away.
    strip().AppDeactivate();
    EXPECT_TRUE(panel().Timer2->isActive());
}

// Esc, Enter and a letter change no row: on a menu file that cannot be
// written they save nothing and so never fail.
TEST_F(KeyHandlerTest, KeysThatChangeNothingNeverFailOnAMenuFileThatCannotBeWritten) {
    // The menu is not the file's last section, so a rewrite would move it.
    const std::string file = kOptions + menuSectionText(1, {{"One", "one"}, {"Two", "two"}}) +
                             menuSectionText(3, {{"Three", "three"}});
    writeIni(file);
    for (const char key : {'x', 'T', char(27)}) {
        SCOPED_TRACE(int(key));
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        {
            const ImmutableFile locked(iniPath());
            ASSERT_TRUE(locked.ok());
            typeChar(key);
        }
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
        EXPECT_EQ(readIni(), file);
        EXPECT_FALSE(panel().Busy());
        EXPECT_EQ(panel().Timer2->isActive(), key == 27);
        panel().Close();
    }
}

TEST_F(KeyHandlerTest, AFailingShowStillShowsThePanelWhereItStands) {
    writeIni(kOptions + menuSectionText(1, {{"One", "one"}}));
    ::chmod(dir.path().c_str(), 0700);
    std::filesystem::remove_all(dir.path());  // the Windows directory is gone
    showMenu(1, 500);
    EXPECT_EQ(platform.failures, (std::vector<std::string>{"File not found."}));
    EXPECT_TRUE(panel().isVisible());
    EXPECT_LT(panel().Top(), 0) << "above the screen";
    EXPECT_FALSE(panel().Timer1->isActive());
}

TEST_F(KeyHandlerTest, TheContextMenuOpensSixPixelsLeftOfAndAboveThePointer) {
    writeIni(kOptions + menuSectionText(1, {{"One", "one"}, {"Two", "two"}}));
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    QWidget* viewport = panel().ListBox1->viewport();
    EXPECT_EQ(viewport->mapTo(&panel(), QPoint(0, 0)), QPoint(6, 6));
    EXPECT_EQ(viewport->height(), 2 * 16) << "the list's client area is exactly its rows";

    clickRow(1, Qt::RightButton);
    ASSERT_TRUE(panel().PopupMenu1->isVisible());
    const QPoint pointer = viewport->mapToGlobal(rowPoint(1));
    EXPECT_EQ(panel().PopupMenu1->pos(), pointer - QPoint(6, 6));
    EXPECT_EQ(panel().ListBox1->ItemIndex(), 1) << "the press selected the row";
    std::vector<std::string> captions;
    for (const QAction* item : panel().PopupMenu1->actions()) {
        captions.push_back(item->text().toStdString());
    }
    EXPECT_EQ(captions, (std::vector<std::string>{"&Change [ = ]", "&Add [ + ]", "&Delete [ - ]",
                                                  "Add &below [ _ ]", "&Workdirectory [ | ]"}));
    panel().PopupMenu1->close();
    EXPECT_FALSE(panel().Timer2->isActive()) << "a right click picks nothing";
}

TEST_F(KeyHandlerTest, AReleaseWithAKeyHeldOrTheMiddleButtonPicksNothing) {
    writeIni(kOptions + menuSectionText(1, {{"One", "one"}}));
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    clickRow(0, Qt::LeftButton, Qt::ControlModifier);
    clickRow(0, Qt::LeftButton, Qt::AltModifier);
    clickRow(0, Qt::RightButton, Qt::ShiftModifier);
    clickRow(0, Qt::MiddleButton);
    EXPECT_FALSE(panel().Timer2->isActive());
    EXPECT_FALSE(panel().PopupMenu1->isVisible());
}

}  // namespace
}  // namespace quorel::test
