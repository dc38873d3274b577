// The desktop's dialogs as the launcher sets them up.
#include "platform/qt/linux_platform.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractProxyModel>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "platform/qt/input_query_dialog.h"
#include "platform/qt/program_file_dialog.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "widget/support/dialog_driver.h"
#include "widget/support/scripted_window_system.h"

namespace quorel::test {
namespace {

TEST(InputQueryDialogTest, ShowsTheTextAllSelectedWithOkAsTheDefault) {
    InputQueryDialog dialog("Quorel", "Command:", "gedit notes");
    EXPECT_EQ(dialog.windowTitle(), "Quorel");
    EXPECT_EQ(dialog.field()->selectedText(), "gedit notes");
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    // The equality is checked on both buttons, so OK must be the default and the other must not
    // be; checking OK alone would let a second default through.
    for (const QPushButton* button : buttons) {
        EXPECT_EQ(button->isDefault(), button->text() == "OK") << button->text().toStdString();
    }
}

// No cut-off: a long command line typed or pasted, and one given, come back whole.
TEST(InputQueryDialogTest, TakesTextsOfAnyLength) {
    // A QLineEdit holds 32767 characters unless its limit is raised, so 40000 and 100000 would
    // come back cut if the dialog kept that default. Each length is doubled below: 100000 given
    // plus 100000 inserted must answer with 200000.
    for (const int length : {255, 256, 404, 40000, 100000}) {
        SCOPED_TRACE(length);
        const std::string given(static_cast<size_t>(length), 'g');
        InputQueryDialog dialog("Quorel", "Command:", given);
        EXPECT_EQ(dialog.answer(), given);
        // The dialog opens with its whole text selected, and an insert would replace it; moving to
        // the end without marking drops the selection, so the insert appends.
        dialog.field()->end(false);
        dialog.field()->insert(QString(length, 'p'));
        EXPECT_EQ(dialog.answer(), given + std::string(static_cast<size_t>(length), 'p'));
    }
    // The same holds for text that arrives key by key into an empty field: 400 x's inside the
    // quoted command make 408 characters.
    InputQueryDialog typed("Quorel", "Command:", "");
    const QString command = QStringLiteral("sh -c '") + QString(400, 'x') + QStringLiteral("'");
    QTest::keyClicks(typed.field(), command);
    EXPECT_EQ(typed.answer(), command.toStdString());
}

struct BytesCase {
    const char* name;
    std::string given;
    QString shown;
    QString typed;  // added at the end of the field; none: left as it was
    std::string answer;
};

// GoogleTest finds this by argument lookup and names the case in a failure, instead of dumping the
// struct.
void PrintTo(const BytesCase& c, std::ostream* os) { *os << c.name; }

class InputQueryBytes : public ::testing::TestWithParam<BytesCase> {};

// A text left as it was comes back byte for byte, whatever its encoding; one
// the user changed comes back in UTF-8; bytes that are not UTF-8 show as
// Latin-1, one character each.
TEST_P(InputQueryBytes, LeftAsTheyWereTheyComeBackChangedTheyAreUtf8) {
    const BytesCase& c = GetParam();
    InputQueryDialog dialog("Quorel", "Text in menu:", c.given);
    EXPECT_EQ(dialog.field()->text(), c.shown);
    // With nothing to type, no key reaches the field, which is what the unchanged cases need.
    // Otherwise End comes first to drop the opening selection; without it the "s" of Latin1Changed
    // would replace the word and the answer would be just "s".
    if (!c.typed.isEmpty()) {
        QTest::keyClick(dialog.field(), Qt::Key_End);
        QTest::keyClicks(dialog.field(), c.typed);
    }
    EXPECT_EQ(dialog.answer(), c.answer);
}

// In Latin1Changed the lone byte E9 is not valid UTF-8, so it shows as é; after an "s" is typed,
// the answer holds é as C3 A9. The bytes ED A0 80 would encode a surrogate, which UTF-8 forbids,
// so they show as three characters. That literal is split before "b" because b is a hex digit and
// would be read as part of the escape.
INSTANTIATE_TEST_SUITE_P(
    , InputQueryBytes,
    ::testing::Values(
        BytesCase{"Latin1Unchanged", "Caf\xe9", QString::fromUtf8("Caf\u00e9"), {}, "Caf\xe9"},
        BytesCase{"Latin1Changed", "Caf\xe9", QString::fromUtf8("Caf\u00e9"), "s", "Caf\xc3\xa9s"},
        BytesCase{"Latin1CommandUnchanged",
                  "edit r\xe9sum\xe9.txt",
                  QString::fromUtf8("edit r\u00e9sum\u00e9.txt"),
                  {},
                  "edit r\xe9sum\xe9.txt"},
        BytesCase{
            "Utf8Unchanged", "Caf\xc3\xa9", QString::fromUtf8("Caf\u00e9"), {}, "Caf\xc3\xa9"},
        BytesCase{"Utf8Changed", "Caf\xc3\xa9", QString::fromUtf8("Caf\u00e9"), "!",
                  "Caf\xc3\xa9!"},
        BytesCase{"StrayBytesUnchanged",
                  "\xff\xfe\x80",
                  QString::fromUtf8("\u00ff\u00fe\u0080"),
                  {},
                  "\xff\xfe\x80"},
        BytesCase{"EncodedSurrogateUnchanged",
                  "a\xed\xa0\x80"
                  "b",
                  QString::fromUtf8("a\u00ed\u00a0\u0080b"),
                  {},
                  "a\xed\xa0\x80"
                  "b"},
        BytesCase{"AsciiChanged", "gedit", "gedit", " notes", "gedit notes"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The whole chain of one question: LinuxPlatform::inputQuery runs the real
// dialog modally, and the user's keys answer it.
TEST(LinuxPlatformInputQuery, PassesBytesLeftAsTheyWereAndTellsOkFromCancel) {
    ScriptedWindowSystem windows;
    LinuxPlatform platform(windows);
    DialogDriver driver;
    // The steps are queued up front because each inputQuery call blocks until its dialog closes;
    // they answer the four questions below in this order.
    driver.then(DialogDriver::pressReturn())
        .then(DialogDriver::typeAndReturn("s"))
        .then(DialogDriver::pressEscape())
        .then(DialogDriver::replaceAndReturn(QString(300, 'x')));

    // One variable goes through two questions: Return alone leaves the byte E9 as it was, then the
    // typed "s" turns the same text into UTF-8.
    std::string value = "Caf\xe9";
    EXPECT_TRUE(platform.inputQuery("Quorel", "Delete:", value));
    EXPECT_EQ(value, "Caf\xe9");
    EXPECT_TRUE(platform.inputQuery("Quorel", "Text in menu:", value));
    EXPECT_EQ(value, "Caf\xc3\xa9s");
    // Cancel must return false and leave the caller's string alone, so the next question starts
    // from the same two bytes.
    std::string kept = "\xff\xfe";
    EXPECT_FALSE(platform.inputQuery("Quorel", "Command:", kept));
    EXPECT_EQ(kept, "\xff\xfe");
    EXPECT_TRUE(platform.inputQuery("Quorel", "Command:", kept));
    EXPECT_EQ(kept, std::string(300, 'x'));

    ASSERT_EQ(driver.seen().size(), 4u);
    EXPECT_EQ(driver.seen()[0].prompt, "Delete:");
    EXPECT_EQ(driver.seen()[0].field, QString::fromUtf8("Caf\u00e9"));
    EXPECT_EQ(driver.seen()[2].field, QString::fromUtf8("\u00ff\u00fe"));
    EXPECT_EQ(driver.stepsLeft(), 0u);
    EXPECT_EQ(driver.unexpected(), 0);
}

// The rows the picker lists for a folder under its current filter.
QStringList listed(ProgramFileDialog& dialog, const QString& folder) {
    auto* proxy = qobject_cast<QAbstractProxyModel*>(dialog.proxyModel());
    auto* files =
        proxy != nullptr ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
    if (files == nullptr) return {};
    const QModelIndex dir = files->index(folder);
    // QFileSystemModel fills a folder in the background, so the rows are awaited first. They are
    // counted in the source model, ahead of the proxy's filtering: 4 is the number of entries the
    // test below creates, and must change with them.
    if (!QTest::qWaitFor([&] { return files->rowCount(dir) == 4; }, 5000)) return {"not loaded"};
    QStringList names;
    const QModelIndex shown = proxy->mapFromSource(dir);
    for (int row = 0; row < proxy->rowCount(shown); ++row) {
        names << proxy->index(row, 0, shown).data().toString();
    }
    // Sorting makes the result independent of the view's order; capitals sort first, so OLD.EXE
    // comes before bin.
    names.sort();
    return names;
}

TEST(ProgramFileDialogTest, ListsProgramsOrEverything) {
    TempDir dir;
    writeFile(dir.file("run.sh"), "#!/bin/sh\n");
    ::chmod(dir.file("run.sh").c_str(), 0755);
    writeFile(dir.file("notes.txt"), "");
    // No execute bit is set here, as with notes.txt, yet only this one is expected under the
    // programs filter: its name is what lets it in.
    writeFile(dir.file("OLD.EXE"), "");
    ::mkdir(dir.file("bin").c_str(), 0755);

    ProgramFileDialog dialog(nullptr, dir.path());
    EXPECT_EQ(dialog.windowTitle(), "Program to run");
    EXPECT_EQ(dialog.nameFilters(),
              (QStringList{ProgramFileDialog::kProgramsFilter, ProgramFileDialog::kAllFilter}));
    EXPECT_TRUE(dialog.selectedNameFilter().startsWith("Executable Programs"));
    const QString folder = QString::fromStdString(dir.path());
    dialog.setDirectory(folder);
    EXPECT_EQ(listed(dialog, folder), (QStringList{"OLD.EXE", "bin", "run.sh"}));

    dialog.selectNameFilter(ProgramFileDialog::kAllFilter);
    // Selecting a filter from code does not emit this signal, which Qt sends when the user picks
    // one, so the test emits it.
    emit dialog.filterSelected(ProgramFileDialog::kAllFilter);
    EXPECT_EQ(listed(dialog, folder), (QStringList{"OLD.EXE", "bin", "notes.txt", "run.sh"}));
}

TEST(ProgramFileDialogTest, OpensInTheHomeFolderThenWhereTheLastPickEnded) {
    TempDir home;
    TempDir elsewhere;
    writeFile(elsewhere.file("tool"), "#!/bin/sh\n");
    ::chmod(elsewhere.file("tool").c_str(), 0755);
    ProgramFileDialog dialog(nullptr, home.path());

    QString openedIn;
    // Queued before choose(), which blocks: the zero timer fires once the dialog's event loop
    // runs. The folder is read before selectFile, which can move the dialog to the file's own
    // folder.
    QTimer::singleShot(0, &dialog, [&] {
        openedIn = dialog.directory().absolutePath();
        dialog.selectFile(QString::fromStdString(elsewhere.file("tool")));
        dialog.accept();
    });
    EXPECT_EQ(dialog.choose(), elsewhere.file("tool"));
    EXPECT_EQ(openedIn.toStdString(), home.path()) << "the first pick starts at home";

    // The same dialog object is used again, since the folder of the last pick has to survive
    // between two calls; rejecting it yields no path.
    QTimer::singleShot(0, &dialog, [&] {
        openedIn = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_EQ(dialog.choose(), std::nullopt);
    EXPECT_EQ(openedIn.toStdString(), elsewhere.path())
        << "a later pick starts where the last ended";
}

}  // namespace
}  // namespace quorel::test
