// Picking an entry on the real program: what the chosen command does, where
// it runs, what the menu file records, and what a failed launch shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/launch_probe.h"
#include "e2e/support/session_test.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

using test::sectionEntries;

// The panel is told apart from the strip and the message boxes by this title; those are looked up
// as "Quorel".
const std::string panelTitle = "Quorel menu";
// The panel is centred on the click: 500 - 200 / 2 = 400. It rests at y 1, just under the
// one-pixel strip.
const WindowGeometry menu1AtX500{400, 1, 200, 28};  // one row: 16 + 12

// The menu file with one entry in menu 1, the About box off, and further
// sections after it.
std::string menuFile(const std::string& entry, const std::string& moreSections = {}) {
    // moreSections follows the entry's line directly, so callers begin it with "\r\n" to get a
    // blank line before their section header. One test compares this text with the file byte for
    // byte, so the line ends matter.
    return "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n\r\n[MENU1]\r\n" + entry + "\r\n" + moreSections;
}

// The first entry whose key matches exactly wins. A key that is there with an empty value gives an
// empty string, while an absent key gives nullopt, so a test can tell the two apart.
std::optional<std::string> valueOf(const std::string& ini, const std::string& section,
                                   const std::string& key) {
    for (const auto& [name, value] : sectionEntries(ini, section))
        if (name == key) return value;
    return std::nullopt;
}

// Today's short date as the program's locale (en_US, set below) writes it: M/d/yy.
std::string shortDateToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // tm_mon counts from 0 and tm_year from 1900. For 5 March 2027 they are 2 and 127, which gives
    // "3/5/27"; in 2005 the year is 105, and 105 % 100 = 5 needs the added zero to become "05".
    return std::to_string(local.tm_mon + 1) + "/" + std::to_string(local.tm_mday) + "/" +
           (local.tm_year % 100 < 10 ? "0" : "") + std::to_string(local.tm_year % 100);
}

// Resolves symbolic links, so that a temporary folder reached through a link still compares equal
// to the real path a process reports. The path must exist, since std::filesystem::canonical throws
// otherwise.
std::string canonical(const std::string& path) { return std::filesystem::canonical(path).string(); }

// The script gets its execute bits here because menu entries and associations name it directly as
// the program, with no "sh" in front.
void writeScript(const std::string& path, const std::string& body) {
    test::writeFile(path, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
}

// Holds one X session, one launcher and a temporary folder per test. start() has to run before the
// helpers that read the menu file or look for message boxes, since they use quorel_ and strip_.
class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The program's dates follow the locale it sees; this one is fixed so
        // that the test knows the short date's form.
        ::setenv("LC_ALL", "en_US.UTF-8", 1);
        ::setenv("LANG", "en_US.UTF-8", 1);
        // Created in SetUp and not in a constructor, so that the virtual call reaches a derived
        // fixture's windowManager(). The locale is set before it, so that processes started from
        // here on can inherit it.
        x_.emplace(windowManager());
    }
    virtual WindowManager windowManager() const { return WindowManager::Openbox; }

    void TearDown() override {
        // quorel_ is null when a test failed before it started the program. The message may
        // dereference exitStatus() because it is built only when the expectation fails, which
        // means the program has ended.
        if (quorel_ && expectRunning_) {
            EXPECT_TRUE(quorel_->running())
                << "the program ended during the test: " << quorel_->exitStatus()->describe()
                << "\n"
                << quorel_->log();
        }
        // The launcher goes first, while the X session it was started on still exists; x_ is
        // destroyed only with the fixture.
        quorel_.reset();
        // Launched children are in sessions of their own: end those still running.
        for (const pid_t pid : launched_)
            if (processState(pid) && processState(pid) != 'Z') ::kill(pid, SIGKILL);
    }

    // An ASSERT in a helper leaves only the helper, so callers wrap this and pickTheRow in
    // ASSERT_NO_FATAL_FAILURE to end the test as well.
    void start(QuorelOptions options) {
        quorel_ = std::make_unique<QuorelProcess>(x(), std::move(options));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << "no window \"Quorel\" was shown within 20 s\n" << quorel_->log();
        // Kept because message boxes bear the same title as the strip; messageBoxes() leaves out
        // this window.
        strip_ = *strip;
    }

    // Drops menu 1 with a click on the strip and picks its only row.
    void pickTheRow(bool withEnter = false) {
        click(x(), 500, 0, Button::Left);
        // The whole geometry is compared, so a panel that is still sliding does not count and the
        // click below cannot miss its row.
        ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
            << "expected the panel at rest, " << menu1AtX500 << "; " << panelState(x());
        if (withEnter) {
            const auto panel = findWindow(x(), panelTitle);
            ASSERT_TRUE(panel);
            // A key goes to the window with the focus, so a Return sent too early would not reach
            // the panel.
            ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; }))
                << "the panel did not take the focus";
            key(x(), "Return");
        } else {
            // The row begins 6 pixels below the panel's top edge at y 1 and is 16 high, so it
            // covers y 7 to 22 and 12 falls inside it.
            click(x(), 500, 12, Button::Left);
        }
    }

    std::string menuFileNow() const { return quorel_->readConfigFile("QUOREL.INI"); }

    // Compares the whole recorded command; the key beside it is the time stamp and is ignored. The
    // menu file is read again on each call, so this can be polled in waitFor.
    bool recorded(const std::string& command) const {
        for (const auto& [when, what] : sectionEntries(menuFileNow(), "LASTACTIONS"))
            if (what == command) return true;
        return false;
    }

    // The other windows titled "Quorel" beside the strip: message boxes.
    std::vector<WindowId> messageBoxes() const {
        // Needs strip_ as set by start(): while it is 0, the strip itself would be counted as a
        // box. Other dialogs titled "Quorel" are counted too, which the working directory test
        // makes use of.
        std::vector<WindowId> boxes;
        for (const WindowId window : findWindows(x(), "Quorel"))
            if (window != strip_) boxes.push_back(window);
        return boxes;
    }

    std::string file(const std::string& name) const { return work_.file(name); }
    const XSession& x() const { return *x_; }

    // Declared before quorel_, and so destroyed after it, because the launcher is built on this
    // session.
    std::optional<XSession> x_;
    std::unique_ptr<QuorelProcess> quorel_;
    WindowId strip_ = 0;
    // A test that ends the launcher on purpose sets this to false, or TearDown reports the end as
    // a failure.
    bool expectRunning_ = true;
    test::TempDir work_;
    // Children that outlive the launcher by design. A test adds each pid as soon as it knows it,
    // so that a later failed assertion does not leave the process running.
    std::vector<pid_t> launched_;
};

// --- a pick runs its command after the slide-out, and is recorded ----------

class PickRunsTheCommand : public RunCommand, public ::testing::WithParamInterface<bool> {};

TEST_P(PickRunsTheCommand, OnceThePanelHasLeftAndRecordsItToday) {
    const std::string command = "touch " + file("made");
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(menuFile("Make=" + command))));
    // Taken before the pick, with dayAfter taken after the file is read, so that a run across
    // midnight still matches one of the two.
    const std::string dayBefore = shortDateToday();
    ASSERT_NO_FATAL_FAILURE(pickTheRow(GetParam()));

    ASSERT_TRUE(waitFor([&] { return test::exists(file("made")); }))
        << "the command did not run; " << panelState(x()) << "\n"
        << quorel_->log();
    // Visibility::Any is needed because the panel should be hidden by now, yet its window is still
    // there and its last place can be read.
    const auto panel = findWindow(x(), panelTitle, Visibility::Any);
    ASSERT_TRUE(panel);
    EXPECT_FALSE(isViewable(x(), *panel)) << "the panel is still shown after the launch";
    const auto place = geometryOf(x(), *panel);
    ASSERT_TRUE(place);
    // The bottom edge must be at or above the screen's top. At rest it is 1 + 28 = 29; a panel 28
    // high at y -28 gives 0 and passes.
    EXPECT_LE(place->y + place->height, 0) << "the panel has not left the screen: " << *place;

    const std::string ini = menuFileNow();
    const std::string dayAfter = shortDateToday();
    const auto lastDate = valueOf(ini, "OPTIONS", "LastDate");
    ASSERT_TRUE(lastDate) << "no LastDate in\n" << ini;
    EXPECT_TRUE(*lastDate == dayBefore || *lastDate == dayAfter)
        << "LastDate=" << *lastDate << ", today is " << dayAfter;
    const auto launches = sectionEntries(ini, "LASTACTIONS");
    ASSERT_EQ(launches.size(), 1u) << ini;
    EXPECT_EQ(launches[0].second, command);
    // The key: the date, one blank, the long time of the en_US locale as Qt's
    // locale data gives it, whose blank before the marker is a space in older
    // data (Qt 6.4) and a narrow no-break space, U+202F, in newer (Qt 6.8).
    const std::string markerBlank = "(?: |\u202F)";
    // The blank is an alternation and not a bracket class because U+202F is three bytes in UTF-8
    // and std::regex over char matches byte by byte. A key such as "3/5/27 9:05:07 AM" matches,
    // with "3/5/27" as parts[1].
    const std::regex stamp("([0-9/]+) ([0-9]{1,2}:[0-9]{2}:[0-9]{2}" + markerBlank + "[AP]M)");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(launches[0].first, parts, stamp)) << "key " << launches[0].first;
    EXPECT_EQ(parts[1].str(), *lastDate);
    EXPECT_TRUE(quorel_->running());
}

INSTANTIATE_TEST_SUITE_P(, PickRunsTheCommand, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Enter" : "Click"; });

// --- where the command runs -------------------------------------------------

struct WorkingDirectoryCase {
    const char* name;
    bool stored;  // a WORKDIRECTORY line for the command, else its program's folder
    friend void PrintTo(const WorkingDirectoryCase& c, std::ostream* out) { *out << c.name; }
};

class CommandRunsIn : public RunCommand,
                      public ::testing::WithParamInterface<WorkingDirectoryCase> {};

TEST_P(CommandRunsIn, ItsWorkingDirectory) {
    const std::string command = file("where.sh");
    // The output is written under another name and then renamed in the same folder, so once
    // "where" exists its text is complete. Waiting for a file that pwd writes directly could find
    // it still empty.
    writeScript(command, "pwd > " + file("where.part") + "; mv " + file("where.part") + " " +
                             file("where") + "\n");
    // Made in both cases, so the WORKDIRECTORY line is the only difference between them.
    std::filesystem::create_directory(file("stored"));
    const std::string sections =
        GetParam().stored ? "\r\n[WORKDIRECTORY]\r\n" + command + "=" + file("stored") + "\r\n"
                          : "";
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni(menuFile("Where=" + command, sections))));
    ASSERT_NO_FATAL_FAILURE(pickTheRow());

    ASSERT_TRUE(waitFor([&] { return test::exists(file("where")); })) << "the command did not run\n"
                                                                      << quorel_->log();
    // Without a stored directory the expected folder is that of where.sh, which is the temporary
    // folder itself.
    const std::string expected = canonical(GetParam().stored ? file("stored") : work_.path());
    EXPECT_EQ(test::readFile(file("where")), expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(, CommandRunsIn,
                         ::testing::Values(WorkingDirectoryCase{"StoredDirectory", true},
                                           WorkingDirectoryCase{"ProgramFolder", false}),
                         [](const auto& test) { return std::string(test.param.name); });

// A working directory given with "|" is the program's alone: it starts there,
// while the launcher stays in its own folder and so holds no file system of
// the program's (a medium it ran from can be unmounted).
class BarWorkingDirectory : public UnderEachWindowManager<RunCommand> {};

TEST_P(BarWorkingDirectory, IsTheProgramsAlone) {
    const std::string command = file("where.sh");
    writeScript(command, "pwd > " + file("where.part") + "; mv " + file("where.part") + " " +
                             file("where") + "\n");
    const std::string medium = file("medium");
    std::filesystem::create_directory(medium);
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(menuFile("Where=" + command))));
    // On Linux this link names the current folder of the running launcher, so it can be read from
    // outside at any moment.
    const std::string ownFolder = "/proc/" + std::to_string(quorel_->pid()) + "/cwd";

    // pickTheRow is not used here, because the bar key must be pressed while the panel rests with
    // its row not yet picked.
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << panelState(x());
    const auto panel = findWindow(x(), panelTitle);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; })) << "the panel has no focus";
    // "bar" is the X key name of "|".
    key(x(), "bar");
    std::vector<WindowId> dialogs;
    ASSERT_TRUE(waitFor([&] {
        dialogs = messageBoxes();
        return dialogs.size() == 1 && focusedWindow(x()) == dialogs[0];
    })) << "no \"Workdirectory\" dialog with the focus\n"
        << quorel_->log();
    typeText(x(), medium);
    key(x(), "Return");
    // Return must wait for the stored line, or the command could start before its working
    // directory is known.
    ASSERT_TRUE(waitFor([&] { return valueOf(menuFileNow(), "WORKDIRECTORY", command) == medium; }))
        << menuFileNow();
    // Read after the dialog is done and just before the launch, so a difference later can only
    // come from the launch.
    const std::string before = std::filesystem::read_symlink(ownFolder).string();
    ASSERT_TRUE(waitFor([&] { return focusedWindow(x()) == *panel; })) << "the panel has no focus";
    key(x(), "Return");

    ASSERT_TRUE(waitFor([&] { return test::exists(file("where")); })) << "the command did not run\n"
                                                                      << quorel_->log();
    EXPECT_EQ(test::readFile(file("where")), canonical(medium) + "\n");
    // The folder is read again only once the panel has gone, so that the pick is over on the
    // launcher's side too.
    EXPECT_TRUE(waitFor([&] { return !findWindow(x(), panelTitle); })) << panelState(x());
    const std::string after = std::filesystem::read_symlink(ownFolder).string();
    EXPECT_EQ(after, before) << "the launcher changed its folder";
    EXPECT_EQ(after, canonical(quorel_->configDirectory()))
        << "the launcher is not in its Windows directory";
}

INSTANTIATE_TEST_SUITE_P(, BarWorkingDirectory, eachWindowManager(), windowManagerName);

// --- a document runs through its association ------------------------------

TEST_F(RunCommand, DocumentRunsThroughTheProgramAssociatedWithItsExtension) {
    const std::string opener = file("open.sh");
    // Prints each argument on a line of its own, which shows where the command line was split and
    // not only its text. The rename again makes "args" appear complete.
    writeScript(opener, "printf '%s\\n' \"$@\" > " + file("args.part") + "; mv " +
                            file("args.part") + " " + file("args") + "\n");
    test::writeFile(file("letter.txt"), "Dear reader\n");
    // The word after the document's name has to reach the associated program as a separate
    // argument.
    const std::string document = file("letter.txt") + " second";
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions()
                                      .withQuorelIni(menuFile("Letter=" + document))
                                      .withWinIni("[EXTENSIONS]\r\ntxt=" + opener + " ^.txt\r\n")));
    ASSERT_NO_FATAL_FAILURE(pickTheRow());

    ASSERT_TRUE(waitFor([&] { return test::exists(file("args")); }))
        << "the associated program did not run\n"
        << quorel_->log();
    EXPECT_EQ(test::readFile(file("args")), file("letter.txt") + "\nsecond\n");
    // The expanded command is recorded, not the entry's own text: "^.txt" in the association gives
    // way to the document's path and " second" follows it.
    EXPECT_TRUE(waitFor([&] { return recorded(opener + " " + document); })) << menuFileNow();
}

// --- a launch that fails ----------------------------------------------------

TEST_F(RunCommand, CommandNamingNoProgramBringsThePanelBackWithNoMessage) {
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni(menuFile("Nothing=no-such-program-xyz"))));
    ASSERT_NO_FATAL_FAILURE(pickTheRow());

    // Recorded after the slide-out, before the launch is tried.
    ASSERT_TRUE(waitFor([&] { return recorded("no-such-program-xyz"); })) << menuFileNow();
    // Checked only after the record is there. Right after the click the panel is still at its
    // resting place, so without that wait this could pass before the panel had left at all.
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << "expected the panel back at rest, " << menu1AtX500 << "; " << panelState(x());
    EXPECT_EQ(messageBoxes(), std::vector<WindowId>{}) << "a message box was shown";
}

// A stored working directory that is gone (a disk unmounted, a folder
// removed) is a failed start like any other: the panel comes back, with no
// box; nothing is launched, and nothing recorded, since the folder's step
// comes first.
TEST_F(RunCommand, StoredWorkingDirectoryThatIsGoneBringsThePanelBackAndLaunchesNothing) {
    // If this command ran it would leave a file, so the file's absence shows that nothing was
    // launched.
    const std::string command = "touch " + file("made");
    // The folder "disk/backup" is never created. The text is kept whole for the comparison at the
    // end.
    const std::string before = menuFile("Make=" + command, "\r\n[WORKDIRECTORY]\r\n" + command +
                                                               "=" + file("disk/backup") + "\r\n");
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(before)));
    ASSERT_NO_FATAL_FAILURE(pickTheRow());

    // The log line marks the point at which the start was refused. The checks below are that
    // nothing happened, and without this wait they could pass before the pick was handled.
    ASSERT_TRUE(waitFor([&] {
        return quorel_->log().find("quorel: not started: " + command + ": the folder " +
                                   file("disk/backup") + " does not exist") != std::string::npos;
    })) << quorel_->log();
    EXPECT_TRUE(waitFor([&] { return shownGeometry(x(), panelTitle) == menu1AtX500; }))
        << "expected the panel back at rest, " << menu1AtX500 << "; " << panelState(x());
    EXPECT_EQ(messageBoxes(), std::vector<WindowId>{}) << "a message box was shown";
    EXPECT_FALSE(test::exists(file("made"))) << "the command was launched";
    // Compared byte for byte, so even a new LastDate would fail the test.
    EXPECT_EQ(menuFileNow(), before) << "the menu file changed: nothing is recorded";
}

// --- the end command ----------------------------------------------------------

TEST_F(RunCommand, ExitQuorelEndsTheProgramWithStatusZeroAndIsRecorded) {
    ASSERT_NO_FATAL_FAILURE(start(QuorelOptions().withQuorelIni(menuFile("Quit=EXITQUOREL"))));
    ASSERT_NO_FATAL_FAILURE(pickTheRow());

    // From here on the end of the program is the expected result, so TearDown must not ask for it
    // to be running.
    expectRunning_ = false;
    ASSERT_TRUE(waitFor([&] { return !quorel_->running(); })) << "the program still runs";
    EXPECT_TRUE(quorel_->exitStatus()->exitedWith(0)) << quorel_->exitStatus()->describe() << "\n"
                                                      << quorel_->log();
    EXPECT_TRUE(recorded("EXITQUOREL")) << menuFileNow();
    EXPECT_FALSE(findWindow(x(), "Quorel")) << "a window of the program is still shown";
}

// --- what a launched program is given ---------------------------------------

TEST_F(RunCommand,
       LaunchedChildHasOnlyStandardDescriptorsOwnSessionOutlivesTheLauncherAndLeavesNoZombie) {
    // Each probe writes a record file into this folder and then stays alive until the release file
    // exists, so the test can look at it while it runs.
    const std::string probes = file("probes");
    std::filesystem::create_directory(probes);
    const std::string release = file("release");
    ASSERT_NO_FATAL_FAILURE(
        start(QuorelOptions().withQuorelIni(menuFile("Probe=" + probeCommand(probes, release)))));
    const pid_t launcher = quorel_->pid();

    // The first child: what it was given, and its end while the launcher runs.
    ASSERT_NO_FATAL_FAILURE(pickTheRow());
    ASSERT_TRUE(waitFor([&] { return probeFiles(probes).size() == 1; }))
        << "the probe did not run\n"
        << quorel_->log();
    const auto first = readProbe(probeFiles(probes)[0]);
    ASSERT_TRUE(first);
    launched_.push_back(first->pid);
    EXPECT_EQ(first->descriptors, (std::vector<int>{0, 1, 2}));
    // A process leads its session exactly when the session id equals its own pid.
    EXPECT_EQ(first->session, first->pid) << "the child is not the leader of a session of its own";
    EXPECT_EQ(first->standardInput, "/dev/null");
    EXPECT_TRUE(processState(first->pid)) << "the held child is gone";

    test::writeFile(release, "");
    // A child has ended either when it is gone from the process table or when it is a zombie, "Z",
    // that waits to be collected.
    ASSERT_TRUE(waitFor([&] {
        const auto state = processState(first->pid);
        return !state || state == 'Z';
    })) << "the child did not end";
    EXPECT_EQ(zombieChildrenOf(launcher), std::vector<pid_t>{});
    EXPECT_TRUE(waitFor([&] { return childrenOf(launcher).empty(); }))
        << "the launcher keeps children: " << ::testing::PrintToString(childrenOf(launcher));
    // Without this the second probe would find the release file at once and end, and could not
    // show that it outlives the launcher.
    std::filesystem::remove(release);

    // The second child keeps running when the launcher ends.
    ASSERT_NO_FATAL_FAILURE(pickTheRow());
    ASSERT_TRUE(waitFor([&] { return probeFiles(probes).size() == 2; }))
        << "the second probe did not run\n"
        << quorel_->log();
    std::optional<ProbeRecord> second;
    // The order of the files is not relied on: the second record is the one whose pid differs from
    // the first child's.
    for (const auto& path : probeFiles(probes))
        if (auto record = readProbe(path); record && record->pid != first->pid) second = record;
    ASSERT_TRUE(second);
    launched_.push_back(second->pid);
    EXPECT_EQ(second->descriptors, (std::vector<int>{0, 1, 2}));

    expectRunning_ = false;
    const ExitStatus ended = quorel_->stop();
    // Either end is accepted: killed by SIGTERM, or a normal exit with status 0.
    EXPECT_TRUE(ended.signalled(SIGTERM) || ended.exitedWith(0)) << ended.describe();
    const auto state = processState(second->pid);
    ASSERT_TRUE(state) << "the child ended with the launcher";
    // A zombie still has an entry in the process table, so finding a state is not enough to show
    // that the child lives.
    EXPECT_NE(*state, 'Z') << "the child ended with the launcher";
    // Lets the second child end by itself; TearDown kills it only if it is still running.
    test::writeFile(release, "");
    EXPECT_TRUE(waitFor([&] {
        const auto now = processState(second->pid);
        return !now || now == 'Z';
    })) << "the released child did not end";
}

}  // namespace
}  // namespace quorel::e2e
