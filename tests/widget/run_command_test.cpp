// Running a picked entry once the panel has left the screen: what is
// launched, where, and what the menu file records.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/exception_guard.h"
#include "support/immutable_file.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

const std::string kOptionsToday = "[OPTIONS]\r\nAbout=0\r\nLastDate=16-12-2026\r\n";
const std::string kRecordKey = "16-12-2026 10:20:30";  // the fake clock's date-and-time text

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

class RunCommandTest : public FormFixture {
protected:
    // A menu 1 of the given commands (entry texts E0, E1...) after `before`.
    void writeMenu(const std::string& before, const std::vector<std::string>& commands,
                   const std::string& after = "") {
        std::vector<Entry> entries;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            entries.emplace_back("E" + std::to_string(i), commands[i]);
        }
        writeIni(before + menuSectionText(1, entries) + after);
    }

    // Drops menu 1 centred on x = 500, picks the row with a click, and lets
    // the slide-out run to its end as the timer slot runs it: guarded.
    void pick(int row) {
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        clickRow(row);
        ASSERT_TRUE(panel().Timer2->isActive());
        bool ended = false;
        guarded(platform, [&] { ended = slideOut(); });
        EXPECT_TRUE(ended || !platform.failures.empty());
    }

    std::string d(const std::string& text) const { return replaceAll(text, "%D", dir.path()); }
};

struct LaunchCase {
    const char* name;
    std::string command;   // %D is the Windows directory
    std::string extraIni;  // sections after the menu
    std::string winIni;    // WIN.INI, none when empty
    std::string launched;
    std::string directory;
    int endRequests;
};

void PrintTo(const LaunchCase& c, std::ostream* os) { *os << c.name; }

class RunCommandLaunches : public RunCommandTest, public testing::WithParamInterface<LaunchCase> {};

TEST_P(RunCommandLaunches, RunsTheFinalLineInItsDirectoryAndRecordsIt) {
    const LaunchCase& c = GetParam();
    ::mkdir(dir.file("bin").c_str(), 0700);
    ::mkdir(dir.file("my bin").c_str(), 0700);
    ::mkdir(dir.file("work").c_str(), 0700);
    if (!c.winIni.empty()) writeFile(dir.file("WIN.INI"), c.winIni);
    const std::string menu = d(menuSectionText(1, {{"E0", c.command}}));
    const std::string extra = d(c.extraIni);
    writeIni(kOptionsToday + menu + extra);

    pick(0);

    EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, d(c.launched));
    // The launcher is handed the reading of the line it runs, not of the entry's.
    const CommandReading& reading = platform.launches[0].reading;
    EXPECT_EQ(reading.line, d(c.launched));
    EXPECT_EQ(reading.words, splitCommandWords(d(c.launched)).value_or(std::vector<std::string>{}));
    EXPECT_EQ(platform.launches[0].startFolder, d(c.directory));
    char cwd[PATH_MAX];
    EXPECT_STREQ(::getcwd(cwd, sizeof cwd), dir.path().c_str())
        << "the launcher left the Windows directory for the program's folder";
    EXPECT_EQ(platform.launches[0].showCommand, SW_SHOW);
    EXPECT_EQ(panel().Command(), d(c.launched));
    EXPECT_EQ(platform.endRequests, c.endRequests);
    EXPECT_FALSE(panel().isVisible()) << "a started program leaves the panel hidden";
    EXPECT_EQ(readIni(), kOptionsToday + menu + extra + "[LASTACTIONS]\r\n" + kRecordKey + "=" +
                             d(c.launched) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunCommandLaunches,
    testing::Values(
        // the editor, in the Windows directory; a directory stored under the
        // edit command itself has no effect
        LaunchCase{"Edit", "EDITQUOREL", "[WORKDIRECTORY]\r\nEDITQUOREL=%D/work\r\n", "",
                   "xdg-open '%D/QUOREL.INI'", "%D", 0},
        LaunchCase{"EditWithMore", "EDITQUOREL /A", "", "", "xdg-open '%D/QUOREL.INI'", "%D", 0},
        LaunchCase{"EditSmallLettersIsNoSpecial", "editquorel", "", "", "editquorel", "%D", 0},
        LaunchCase{"ExitIsStillRecordedAndLaunched", "EXITQUOREL now", "", "", "EXITQUOREL now",
                   "%D", 1},
        LaunchCase{"ProgramsFolder", "%D/bin/tool -x", "", "", "%D/bin/tool -x", "%D/bin", 0},
        LaunchCase{"QuotedProgramInAFolderWithABlank", "\"%D/my bin/tool\" -x", "", "",
                   "\"%D/my bin/tool\" -x", "%D/my bin", 0},
        LaunchCase{"StoredWorkingDirectory", "CALC", "[WORKDIRECTORY]\r\nCALC=%D/work\r\n", "",
                   "CALC", "%D/work", 0},
        LaunchCase{"StoredWorkingDirectoryWinsOverTheFolder", "%D/bin/tool",
                   "[WORKDIRECTORY]\r\n%D/bin/tool=%D/work\r\n", "", "%D/bin/tool", "%D/work", 0},
        LaunchCase{"AssociationCutAtTheCaret", "README.TXT", "",
                   "[EXTENSIONS]\r\nTXT=notepad.exe ^.txt\r\n", "notepad.exe README.TXT", "%D", 0},
        LaunchCase{"AssociationGetsABlank", "notes.txt -p", "",
                   "[extensions]\r\ntxt=notepad.exe\r\n", "notepad.exe notes.txt -p", "%D", 0},
        LaunchCase{"AssociationOfAQuotedDocument", "\"%D/my bin/a b.pdf\" -p", "",
                   "[EXTENSIONS]\r\npdf=xdg-open\r\n", "xdg-open \"%D/my bin/a b.pdf\" -p",
                   "%D/my bin", 0},
        LaunchCase{"AssociationOfADocumentBeforeATab", "notes.txt\t-p", "",
                   "[extensions]\r\ntxt=notepad.exe\r\n", "notepad.exe notes.txt\t-p", "%D", 0},
        LaunchCase{"AssociationOfACaretAlone", "x.odd", "", "[EXTENSIONS]\r\nodd=^\r\n", "^ x.odd",
                   "%D", 0},
        LaunchCase{"DotAloneHasNoAssociation", "LETTER.", "", "[EXTENSIONS]\r\n=oops\r\n",
                   "LETTER.", "%D", 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(RunCommandTest, EditMakesTheWindowsDirectoryCurrentFirst) {
    writeMenu(kOptionsToday, {"EDITQUOREL"});
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    ASSERT_EQ(::chdir("/"), 0);  // something moved away since the showing
    clickRow(0);
    guarded(platform, [&] { slideOut(); });
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].startFolder, dir.path());
}

TEST_F(RunCommandTest, ANewDayEmptiesTheRecordFirst) {
    writeMenu("[OPTIONS]\r\nAbout=0\r\nLastDate=15-12-2026\r\n", {"CALC"},
              "[LASTACTIONS]\r\n15-12-2026 09:00:00=old\r\n15-12-2026 09:00:01=older\r\n");
    pick(0);
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(readIni(), "[OPTIONS]\r\nAbout=0\r\nLastDate=16-12-2026\r\n" +
                             menuSectionText(1, {{"E0", "CALC"}}) +
                             "[LASTACTIONS]\r\n16-12-2026 10:20:30=CALC\r\n");
}

TEST_F(RunCommandTest, TheFirstLaunchEverWritesTheDate) {
    writeMenu("[OPTIONS]\r\nAbout=0\r\n", {"CALC"});
    pick(0);
    EXPECT_EQ(readIni(), "[OPTIONS]\r\nAbout=0\r\nLastDate=16-12-2026\r\n" +
                             menuSectionText(1, {{"E0", "CALC"}}) +
                             "[LASTACTIONS]\r\n16-12-2026 10:20:30=CALC\r\n");
}

TEST_F(RunCommandTest, LaunchesInOneSecondKeepALineEach) {
    writeMenu(kOptionsToday, {"CALC", "WRITE", "PBRUSH"},
              "[LASTACTIONS]\r\n16-12-2026 08:00:00=early\r\n");
    pick(0);
    pick(1);
    pick(2);
    EXPECT_EQ(platform.launches.size(), 3u);
    EXPECT_EQ(readIni(),
              kOptionsToday +
                  menuSectionText(1, {{"E0", "CALC"}, {"E1", "WRITE"}, {"E2", "PBRUSH"}}) +
                  "[LASTACTIONS]\r\n16-12-2026 08:00:00=early\r\n"
                  "16-12-2026 10:20:30=CALC\r\n"
                  "16-12-2026 10:20:30 (2)=WRITE\r\n"
                  "16-12-2026 10:20:30 (3)=PBRUSH\r\n");
}

TEST_F(RunCommandTest, ALaunchAtMidnightIsRecordedUnderTheDateAlone) {
    platform.stamp = {"17-12-2026", "17-12-2026"};
    writeMenu(kOptionsToday, {"CALC"});
    pick(0);
    EXPECT_EQ(readIni(), "[OPTIONS]\r\nAbout=0\r\nLastDate=17-12-2026\r\n" +
                             menuSectionText(1, {{"E0", "CALC"}}) +
                             "[LASTACTIONS]\r\n17-12-2026=CALC\r\n");
}

TEST_F(RunCommandTest, AFailedLaunchBringsThePanelBackWhereItWas) {
    platform.launchResult = 2;
    writeMenu(kOptionsToday, {"NOSUCHPROGRAM", "CALC"});
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    const QRect atRest = panel().geometry();
    clickRow(0);
    // The menu changes on disk meanwhile: the panel comes back with it.
    const std::string changed =
        kOptionsToday +
        menuSectionText(1, {{"E0", "NOSUCHPROGRAM"}, {"E1", "CALC"}, {"E2", "WRITE"}});
    writeIni(changed);
    guarded(platform, [&] { slideOut(); });

    EXPECT_TRUE(platform.failures.empty());
    EXPECT_TRUE(platform.messages.empty());
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(readIni(), changed + "[LASTACTIONS]\r\n" + kRecordKey + "=NOSUCHPROGRAM\r\n");
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().MenuNo(), 1);
    EXPECT_EQ(panel().ListBox1->count(), 3);
    EXPECT_TRUE(panel().Timer1->isActive()) << "it slides in as at any showing";
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().geometry().left(), atRest.left());
    EXPECT_EQ(panel().geometry().top(), atRest.top());
}

// A start that fails is told without a box: one notification naming the
// entry and the reason, beside the line of the log; a start that succeeds,
// and a line that cannot be read (its box says why), send none.
TEST_F(RunCommandTest, AFailedStartIsToldByOneNotificationNamingTheEntry) {
    writeIni(kOptionsToday + menuSectionText(1, {{"Calculator", "gnome-calculator"},
                                                 {"Clock", "xclock"},
                                                 {"Broken", "touch 'x"}}));
    platform.launchResult = 2;
    platform.launchReason = "gnome-calculator was not found";
    pick(0);
    EXPECT_EQ(platform.notifications,
              (std::vector<Notification>{
                  {"Calculator could not be started", "gnome-calculator was not found"}}));
    EXPECT_EQ(platform.logLines,
              std::vector<std::string>{"quorel: not started: gnome-calculator: gnome-calculator "
                                       "was not found"});
    EXPECT_TRUE(platform.failures.empty()) << "a box was shown";
    ASSERT_TRUE(panel().isVisible()) << "the panel comes back";

    platform.notifications.clear();
    platform.launchResult = 33;
    panel().Close();
    pick(1);
    pick(2);
    EXPECT_EQ(platform.notifications, std::vector<Notification>{});
    EXPECT_EQ(platform.failures.size(), 1u) << "the unreadable line's box";
}

TEST_F(RunCommandTest, AFailedLaunchAtTheScreensEdgeComesBackThere) {
    platform.launchResult = 0;
    writeMenu(kOptionsToday, {"NOSUCHPROGRAM"});
    showMenu(1, 1020);
    ASSERT_TRUE(slideToRest());
    ASSERT_EQ(panel().Left(), 1024 - 200);
    clickRow(0);
    guarded(platform, [&] { slideOut(); });
    ASSERT_TRUE(panel().isVisible());
    EXPECT_EQ(panel().Left(), 1024 - 200);
}

struct FolderFaultCase {
    const char* rule;
    std::string command;   // %D is the Windows directory, the home folder too
    std::string extraIni;  // sections after the menu
    std::string reason;    // the notification's body
    friend void PrintTo(const FolderFaultCase& c, std::ostream* os) { *os << c.rule; }
};

class RunCommandFolderFaults : public RunCommandTest,
                               public testing::WithParamInterface<FolderFaultCase> {};

// A folder the program cannot start in is a failed start like any other:
// no box, the panel back where it was, one notification naming the entry
// and the folder, the line of the log. Nothing is recorded or launched: the
// folder's step comes before the record.
TEST_P(RunCommandFolderFaults, AreAFailedStartToldByANotificationNamingTheFolder) {
    const FolderFaultCase& c = GetParam();
    writeFile(dir.file("plain"), "not a folder\n");
    const std::string before =
        kOptionsToday + d(menuSectionText(1, {{"Backup", c.command}}) + c.extraIni);
    writeIni(before);
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    const QRect atRest = panel().geometry();
    clickRow(0);
    guarded(platform, [&] { slideOut(); });

    EXPECT_EQ(platform.failures, std::vector<std::string>{}) << "a box was shown";
    const Notification told{"Backup could not be started", d(c.reason)};
    EXPECT_EQ(platform.notifications, std::vector<Notification>{told});
    EXPECT_EQ(platform.logLines, std::vector<std::string>{"quorel: not started: " + d(c.command) +
                                                          ": " + d(c.reason)});
    EXPECT_TRUE(platform.launches.empty());
    EXPECT_EQ(readIni(), before);
    ASSERT_TRUE(panel().isVisible()) << "the panel did not come back";
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().geometry(), atRest);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunCommandFolderFaults,
    testing::Values(FolderFaultCase{"a stored folder that was removed", "backup.sh",
                                    "[WORKDIRECTORY]\r\nbackup.sh=%D/disk/backup\r\n",
                                    "the folder %D/disk/backup does not exist"},
                    FolderFaultCase{"a stored folder that is a file", "backup.sh",
                                    "[WORKDIRECTORY]\r\nbackup.sh=%D/plain\r\n",
                                    "%D/plain is not a folder"},
                    FolderFaultCase{"a program under a removed folder", "%D/gone/bin/backup -a", "",
                                    "the folder %D/gone/bin does not exist"},
                    FolderFaultCase{"a program in a folder that is a file", "%D/plain/prog", "",
                                    "%D/plain is not a folder"},
                    FolderFaultCase{"a relative program under a removed folder", "gone/backup", "",
                                    "the folder %D/gone does not exist"}),
    [](const auto& row) { return test::paramName(row.param.rule); });

struct EndCase {
    const char* rule;
    std::string command;
    std::string extraIni;
    int launchResult;
    bool recorded;  // the folder's step comes before the record
    friend void PrintTo(const EndCase& c, std::ostream* os) { *os << c.rule; }
};

class RunCommandEnds : public RunCommandTest, public testing::WithParamInterface<EndCase> {};

// The end command ends the program whatever becomes of its start: no
// notification, no line of failure, no box, and the panel stays away.
TEST_P(RunCommandEnds, WhateverBecomesOfItsStartAndTellsNoFailure) {
    const EndCase& c = GetParam();
    platform.launchResult = c.launchResult;
    const std::string before =
        kOptionsToday + d(menuSectionText(1, {{"Quit", c.command}}) + c.extraIni);
    writeIni(before);
    pick(0);

    EXPECT_EQ(platform.endRequests, 1);
    EXPECT_EQ(platform.notifications, std::vector<Notification>{});
    EXPECT_EQ(platform.logLines, std::vector<std::string>{});
    EXPECT_EQ(platform.failures, std::vector<std::string>{});
    EXPECT_FALSE(panel().isVisible()) << "the panel came back";
    EXPECT_EQ(readIni(), c.recorded
                             ? before + "[LASTACTIONS]\r\n" + kRecordKey + "=" + c.command + "\r\n"
                             : before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RunCommandEnds,
    testing::Values(EndCase{"no program of its name", "EXITQUOREL", "", 2, true},
                    EndCase{"a program of its name", "EXITQUOREL", "", 33, true},
                    EndCase{"with words after it", "EXITQUOREL now", "", 2, true},
                    EndCase{"a line that cannot be read", "EXITQUOREL 'now", "", 2, true},
                    EndCase{"a stored folder that was removed", "EXITQUOREL",
                            "[WORKDIRECTORY]\r\nEXITQUOREL=%D/gone\r\n", 2, false}),
    [](const auto& row) { return test::paramName(row.param.rule); });

struct ReadOnlyCase {
    const char* name;
    std::string lastDate;   // a new day fails at the date, the same day at the record
    bool symlinkIntoStore;  // QUOREL.INI a link into a read-only store, else read-only itself
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class RunCommandReadOnly : public RunCommandTest,
                           public testing::WithParamInterface<ReadOnlyCase> {};

// A menu file that cannot be written never stops a launch: the launch runs
// unrecorded, the failure box comes once per run of the program, after the
// launch, and standard error has a line for every launch.
TEST_P(RunCommandReadOnly, AMenuFileThatCannotBeWrittenStillLaunches) {
    const ReadOnlyCase& c = GetParam();
    const std::string before = "[OPTIONS]\r\nAbout=0\r\nLastDate=" + c.lastDate + "\r\n" +
                               menuSectionText(1, {{"E0", "CALC"}, {"E1", "WRITE"}});
    std::string file = iniPath();
    if (c.symlinkIntoStore) {
        ::mkdir(dir.file("store").c_str(), 0755);
        file = dir.file("store/quorel.ini");
        // The start-up step made the default file; the link takes its place.
        ::unlink(iniPath().c_str());
        ASSERT_EQ(::symlink("store/quorel.ini", iniPath().c_str()), 0);
    }
    writeFile(file, before);
    ImmutableFile locked(c.symlinkIntoStore ? dir.file("store") : iniPath());
    if (!locked.ok()) GTEST_SKIP() << "this file system has no immutable flag";

    pick(0);
    EXPECT_TRUE(platform.failures.empty()) << "the box must not hold the launch up";
    ASSERT_EQ(platform.launches.size(), 1u);
    EXPECT_EQ(platform.launches[0].commandLine, "CALC");
    QCoreApplication::processEvents();
    EXPECT_EQ(platform.failures, std::vector<std::string>{"Unable to write to QUOREL.INI."});

    platform.launchResult = 2;  // a launch that fails still brings the panel back
    pick(1);
    QCoreApplication::processEvents();
    ASSERT_EQ(platform.launches.size(), 2u);
    EXPECT_EQ(platform.launches[1].commandLine, "WRITE");
    EXPECT_TRUE(panel().isVisible());
    EXPECT_EQ(platform.failures.size(), 1u) << "shown once per run";
    EXPECT_EQ(platform.logLines,
              (std::vector<std::string>{
                  "quorel: Unable to write to QUOREL.INI: the launch of \"CALC\" is not recorded",
                  "quorel: Unable to write to QUOREL.INI: the launch of \"WRITE\" is not recorded",
                  "quorel: not started: WRITE: the program was not found"}));
    EXPECT_EQ(readFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(, RunCommandReadOnly,
                         testing::Values(ReadOnlyCase{"ReadOnlyFileNewDay", "15-12-2026", false},
                                         ReadOnlyCase{"ReadOnlyFileSameDay", "16-12-2026", false},
                                         ReadOnlyCase{"SymlinkIntoAReadOnlyStore", "15-12-2026",
                                                      true}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
}  // namespace quorel::test
