// The edit keys through the program's real input dialog, answered with keys:
// texts and commands the user leaves as they were keep their bytes, whatever
// their encoding, and rows that are not UTF-8 show readably.
#include <QListWidgetItem>
#include <QString>

#include "platform/qt/linux_platform.h"
#include "widget/support/dialog_driver.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

const std::string kOptions = "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n";
// Written by another editor in Latin-1; a section after it shows any rewrite.
const std::string kLatin1Menu = "[MENU1]\r\nCaf\xe9=edit r\xe9sum\xe9.txt\r\nTea=tea\r\n";
const std::string kAfter = "[MENU3]\r\nThree=3\r\n";

class RealDialogEditTest : public FormFixture {
protected:
    RealDialogEditTest() { platform.inputDialogs = &real; }

    void open(int row) {
        writeIni(kOptions + kLatin1Menu + kAfter);
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        panel().ListBox1->setItemIndex(row);
    }
    void TearDown() override {
        EXPECT_EQ(driver.stepsLeft(), 0u) << "a dialog never came";
        EXPECT_EQ(driver.unexpected(), 0) << "a dialog came that no step was for";
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
    }

    LinuxPlatform real{windows};
    DialogDriver driver;
};

TEST_F(RealDialogEditTest, ARowThatIsNotUtf8ShowsAsLatin1AndKeepsItsBytes) {
    open(0);
    EXPECT_EQ(panel().ListBox1->item(0)->text(), QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(panel().ListBox1->text(0), "Caf\xe9");
    EXPECT_EQ(panel().ListBox2->text(0), "edit r\xe9sum\xe9.txt");
}

TEST_F(RealDialogEditTest, MinusThenReturnDeletesALatin1Entry) {
    open(0);
    driver.then(DialogDriver::pressReturn());
    typeChar('-');
    ASSERT_EQ(driver.seen().size(), 1u);
    EXPECT_EQ(driver.seen()[0].prompt, "Delete:");
    EXPECT_EQ(driver.seen()[0].field, QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(panel().ListBox1->rows(), std::vector<std::string>{"Tea"});
    EXPECT_EQ(readIni(), kOptions + kAfter + "[MENU1]\r\nTea=tea\r\n");
}

TEST_F(RealDialogEditTest, ChangeConfirmedTwiceAsItStandsKeepsTheBytes) {
    open(0);
    driver.then(DialogDriver::pressReturn()).then(DialogDriver::pressReturn());
    typeChar('=');
    ASSERT_EQ(driver.seen().size(), 2u);
    EXPECT_EQ(driver.seen()[1].prompt, "Command:");
    EXPECT_EQ(driver.seen()[1].field, QString::fromUtf8("edit r\u00e9sum\u00e9.txt"));
    EXPECT_EQ(panel().ListBox1->text(0), "Caf\xe9");
    EXPECT_EQ(panel().ListBox2->text(0), "edit r\xe9sum\xe9.txt");
    EXPECT_EQ(readIni(), kOptions + kLatin1Menu + kAfter) << "nothing changed, nothing written";
}

TEST_F(RealDialogEditTest, AChangedTextIsStoredAsUtf8AndTheUnchangedCommandKeepsItsBytes) {
    open(0);
    driver.then(DialogDriver::typeAndReturn("s")).then(DialogDriver::pressReturn());
    typeChar('=');
    EXPECT_EQ(panel().ListBox1->item(0)->text(), QString::fromUtf8("Caf\u00e9s"));
    EXPECT_EQ(readIni(),
              kOptions + kAfter + "[MENU1]\r\nCaf\xc3\xa9s=edit r\xe9sum\xe9.txt\r\nTea=tea\r\n");
}

TEST_F(RealDialogEditTest, ALongCommandTypedIntoTheDialogIsStoredWhole) {
    open(1);
    const QString command =
        QStringLiteral("sh -c 'echo ") + QString(400, 'x') + QStringLiteral("'");
    driver.then(DialogDriver::replaceAndReturn("Long"))
        .then(DialogDriver::replaceAndReturn(command));
    typeChar('_');
    EXPECT_EQ(panel().ListBox2->text(2), command.toStdString());
    EXPECT_EQ(readIni(),
              kOptions + kAfter + kLatin1Menu + "Long=" + command.toStdString() + "\r\n");
}

}  // namespace
}  // namespace quorel::test
