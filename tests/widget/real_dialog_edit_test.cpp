// The edit keys through the program's real input dialog, answered with keys:
// texts and commands the user leaves as they were keep their bytes, whatever
// their encoding, and rows that are not UTF-8 show readably; a program picked
// with the real picker is stored as its file, or refused.
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QString>
#include <QTest>
#include <QTimer>

#include "platform/qt/input_query_dialog.h"
#include "platform/qt/linux_platform.h"
#include "platform/qt/program_file_dialog.h"
#include "widget/support/dialog_driver.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

const std::string kOptions = "[OPTIONS]\r\nAbout=0\r\nSpeed=1000\r\n";
// Written by another editor in Latin-1; a section after it shows any rewrite.
const std::string kLatin1Menu = "[MENU1]\r\nCaf\xe9=edit r\xe9sum\xe9.txt\r\nTea=tea\r\n";
// A section that is edited is written anew at the end of the file. An edit that writes therefore
// leaves [MENU1] after this section, as in kOptions + kAfter + "[MENU1]...", while the order set
// by open() means nothing was written.
const std::string kAfter = "[MENU3]\r\nThree=3\r\n";

// Only the input dialogs go to the real platform. Messages and failures are still collected by the
// fixture's own platform, where the tests read them.
class RealDialogEditTest : public FormFixture {
protected:
    RealDialogEditTest() { platform.inputDialogs = &real; }

    // Row 0 is the Latin-1 entry and row 1 is Tea. The menu file must be written before the menu
    // is shown, and the slide must have ended before a row is chosen and keys are typed.
    void open(int row) {
        writeIni(kOptions + kLatin1Menu + kAfter);
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        panel().ListBox1->setItemIndex(row);
    }
    // The script has to match exactly: an answer left over and a dialog without an answer both
    // fail the test.
    void TearDown() override {
        EXPECT_EQ(driver.stepsLeft(), 0u) << "a dialog never came";
        EXPECT_EQ(driver.unexpected(), 0) << "a dialog came that no step was for";
        // What follows << is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
    }

    LinuxPlatform real{windows};
    DialogDriver driver;
};

TEST_F(RealDialogEditTest, ARowThatIsNotUtf8ShowsAsLatin1AndKeepsItsBytes) {
    open(0);
    EXPECT_EQ(panel().ListBox1->item(0)->text(), QString::fromUtf8("Caf\u00e9"));
    // The item's text is what the user sees, decoded for display; text() gives the stored bytes,
    // here the single byte E9, which is not valid UTF-8 on its own.
    EXPECT_EQ(panel().ListBox1->text(0), "Caf\xe9");
    EXPECT_EQ(panel().ListBox2->text(0), "edit r\xe9sum\xe9.txt");
}

TEST_F(RealDialogEditTest, MinusThenReturnDeletesALatin1Entry) {
    open(0);
    // Answers are queued before the key is typed, because the dialogs open and close within
    // typeChar.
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
    // "=" asks twice, first for the entry's text and then for its command, so seen()[1] is the
    // command.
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
    // 12 characters before the run of x, 400 in it and the closing quote make 413, enough to show
    // a command cut short on its way.
    const QString command =
        QStringLiteral("sh -c 'echo ") + QString(400, 'x') + QStringLiteral("'");
    driver.then(DialogDriver::replaceAndReturn("Long"))
        .then(DialogDriver::replaceAndReturn(command));
    typeChar('_');
    EXPECT_EQ(panel().ListBox2->text(2), command.toStdString());
    EXPECT_EQ(readIni(),
              kOptions + kAfter + kLatin1Menu + "Long=" + command.toStdString() + "\r\n");
}

TEST_F(RealDialogEditTest, APastedLineBreakInTheCommandIsRefusedAndAskedAgain) {
    open(1);
    const std::string before = readIni();
    const QString pasted = QStringLiteral("echo one\necho two");
    // Three dialogs come: the text, kept with Return, the command that is refused, and the command
    // again. Escape at the last one gives up the whole edit, so the row and the file stay as they
    // were.
    driver.then(DialogDriver::pressReturn())
        .then([&](InputQueryDialog& dialog) {
            QGuiApplication::clipboard()->setText(pasted);
            QTest::keyClick(dialog.field(), Qt::Key_V, Qt::ControlModifier);  // over "tea"
            QTest::keyClick(dialog.field(), Qt::Key_Return);
        })
        .then(DialogDriver::pressEscape());
    typeChar('=');
    ASSERT_EQ(driver.seen().size(), 3u);
    EXPECT_EQ(driver.seen()[2].prompt, "Command:");
    EXPECT_EQ(driver.seen()[2].field, pasted) << "asked again with what was pasted";
    EXPECT_EQ(platform.messages,
              std::vector<std::string>{
                  "A command line cannot hold a line break, which the menu file cannot store."});
    EXPECT_EQ(panel().ListBox2->text(1), "tea");
    EXPECT_EQ(readIni(), before);
}

// A program picked by "=" and "?" in the real picker, chosen as a user
// chooses it: by the name as the picker shows it.
struct Pick {
    const char* name;
    std::string fileName;
    std::optional<std::string> box;  // the message shown, or nothing: stored
    // Lets GoogleTest print a failing case by its name instead of its raw bytes.
    friend void PrintTo(const Pick& p, std::ostream* out) { *out << p.name; }
};

class PickTest : public RealDialogEditTest, public ::testing::WithParamInterface<Pick> {
protected:
    PickTest() {
        platform.programPicker = &real;
        // The picker is modal and runs inside typeChar, so the test body cannot reach it. This
        // timer fires in the picker's own event loop and answers it from there.
        picker_.setInterval(5);
        QObject::connect(&picker_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<ProgramFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible() || dialog->property("driven").toBool())
                return;
            // Marks the dialog as answered, so that a later tick does not accept it again and
            // picks_ counts dialogs, not ticks.
            dialog->setProperty("driven", true);
            ++picks_;
            dialog->selectFile(QFile::decodeName(QByteArray::fromStdString(file_)));
            dialog->accept();
        });
        picker_.start();
    }

    TempDir programs_;
    // Read when the picker is found, so a test sets it before typing "=".
    std::string file_;
    QTimer picker_;
    int picks_ = 0;
};

TEST_P(PickTest, AFileNameTheMenuFileCannotStoreIsRefusedAndTheFileKeepsItsBytes) {
    const Pick& p = GetParam();
    open(1);
    const std::string before = readIni();
    file_ = programs_.file(p.fileName);
    writeFile(file_, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(file_.c_str(), 0755), 0);

    // Return keeps the text "Tea"; "?" given as the command is what opens the picker.
    driver.then(DialogDriver::pressReturn()).then(DialogDriver::replaceAndReturn("?"));
    typeChar('=');
    EXPECT_EQ(picks_, 1);
    if (p.box) {
        EXPECT_EQ(platform.messages, std::vector<std::string>{*p.box});
        EXPECT_EQ(panel().ListBox2->text(1), "tea") << "the edit is cancelled";
        EXPECT_EQ(readIni(), before);
    } else {
        EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
        // The whole path goes between single quotes, so "my tool" stays one word despite its
        // blank.
        const std::string stored = "'" + file_ + "'";
        EXPECT_EQ(panel().ListBox2->text(1), stored);
        // Quoted once more in the file, so that reading keeps the quotes.
        EXPECT_EQ(readIni(), kOptions + kAfter +
                                 "[MENU1]\r\nCaf\xe9=edit r\xe9sum\xe9.txt\r\nTea=\"" + stored +
                                 "\"\r\n");
    }
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    , PickTest,
    ::testing::Values(
        Pick{"LineBreak", "run\nme",
             "The file name holds a line break, which the menu file cannot store."},
        Pick{"CarriageReturn", "run\rme",
             "The file name holds a carriage return, which the menu file cannot store."},
        Pick{"Latin1", "caf\xe9",
             "The file name holds bytes that are not UTF-8 text, which the menu file cannot "
             "store."},
        // Stored as the one file it is, quoted for its blank.
        Pick{"Blank", "my tool", std::nullopt},
        Pick{"Utf8AndBlank", "caf\xc3\xa9 au lait", std::nullopt}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorel::test
