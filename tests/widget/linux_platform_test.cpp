// The desktop's dialogs as the launcher sets them up.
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
#include "support/fake_platform.h"

namespace quorel::test {
namespace {

TEST(InputQueryDialogTest, ShowsTheTextAllSelectedAndTakes255Characters) {
    InputQueryDialog dialog("Quorel", "Command:", "gedit notes");
    EXPECT_EQ(dialog.windowTitle(), "Quorel");
    EXPECT_EQ(dialog.field()->selectedText(), "gedit notes");
    EXPECT_EQ(dialog.field()->maxLength(), 255);
    const auto buttons = dialog.findChildren<QPushButton*>();
    ASSERT_EQ(buttons.size(), 2);
    for (const QPushButton* button : buttons) {
        EXPECT_EQ(button->isDefault(), button->text() == "OK") << button->text().toStdString();
    }
}

TEST(InputQueryDialogTest, KeepsALongerTextWhole) {
    const QString longCommand(300, 'x');
    InputQueryDialog dialog("Quorel", "Command:", longCommand);
    EXPECT_EQ(dialog.text(), longCommand) << "OK must not cut what was already there";
}

// The rows the picker lists for a folder under its current filter.
QStringList listed(ProgramFileDialog& dialog, const QString& folder) {
    auto* proxy = qobject_cast<QAbstractProxyModel*>(dialog.proxyModel());
    auto* files = proxy != nullptr ? qobject_cast<QFileSystemModel*>(proxy->sourceModel()) : nullptr;
    if (files == nullptr) return {};
    const QModelIndex dir = files->index(folder);
    if (!QTest::qWaitFor([&] { return files->rowCount(dir) == 4; }, 5000)) return {"not loaded"};
    QStringList names;
    const QModelIndex shown = proxy->mapFromSource(dir);
    for (int row = 0; row < proxy->rowCount(shown); ++row) {
        names << proxy->index(row, 0, shown).data().toString();
    }
    names.sort();
    return names;
}

TEST(ProgramFileDialogTest, ListsProgramsOrEverything) {
    TempDir dir;
    writeFile(dir.file("run.sh"), "#!/bin/sh\n");
    ::chmod(dir.file("run.sh").c_str(), 0755);
    writeFile(dir.file("notes.txt"), "");
    writeFile(dir.file("OLD.EXE"), "");
    ::mkdir(dir.file("bin").c_str(), 0755);

    ProgramFileDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "Program to run");
    EXPECT_EQ(dialog.nameFilters(),
              (QStringList{ProgramFileDialog::kProgramsFilter, ProgramFileDialog::kAllFilter}));
    EXPECT_TRUE(dialog.selectedNameFilter().startsWith("Executable Programs"));
    const QString folder = QString::fromStdString(dir.path());
    dialog.setDirectory(folder);
    EXPECT_EQ(listed(dialog, folder), (QStringList{"OLD.EXE", "bin", "run.sh"}));

    dialog.selectNameFilter(ProgramFileDialog::kAllFilter);
    emit dialog.filterSelected(ProgramFileDialog::kAllFilter);
    EXPECT_EQ(listed(dialog, folder), (QStringList{"OLD.EXE", "bin", "notes.txt", "run.sh"}));
}

TEST(ProgramFileDialogTest, OpensInTheHomeFolderThenWhereTheLastPickEnded) {
    TempDir home;
    TempDir elsewhere;
    writeFile(elsewhere.file("tool"), "#!/bin/sh\n");
    ::chmod(elsewhere.file("tool").c_str(), 0755);
    const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ProgramFileDialog dialog;
    ::setenv("HOME", savedHome.c_str(), 1);

    QString openedIn;
    QTimer::singleShot(0, &dialog, [&] {
        openedIn = dialog.directory().absolutePath();
        dialog.selectFile(QString::fromStdString(elsewhere.file("tool")));
        dialog.accept();
    });
    EXPECT_EQ(dialog.choose(), elsewhere.file("tool"));
    EXPECT_EQ(openedIn.toStdString(), home.path()) << "the first pick starts at home";

    QTimer::singleShot(0, &dialog, [&] {
        openedIn = dialog.directory().absolutePath();
        dialog.reject();
    });
    EXPECT_EQ(dialog.choose(), std::nullopt);
    EXPECT_EQ(openedIn.toStdString(), elsewhere.path()) << "a later pick starts where the last ended";
}

}  // namespace
}  // namespace quorel::test
