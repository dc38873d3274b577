// Command lines as users write them, run through the panel's whole chain
// (program part, folder, association, record) and the real launcher, on
// real programs in a temporary home folder: which program ran, in which
// folder, with which arguments; and what happens to lines that cannot be read.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/exception_guard.h"
#include "platform/linux/launcher.h"
#include "platform/qt/child_reaper.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

using namespace std::chrono_literals;

const std::string kOptionsToday = "[OPTIONS]\r\nAbout=0\r\nLastDate=16-12-2026\r\n";

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again. The searched text must not be empty, since an empty one
    // is found at every position and the loop would not end.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A command as the menu file keeps it: a value that begins and ends with the
// same quote is written inside double quotes, since reading strips one pair.
std::string asStored(const std::string& command) {
    // Only a matching pair around the whole value matters: 'a b' becomes "'a b'", while 'a b' -x
    // ends in x and stays as it is. The size check keeps a lone quote character from counting as
    // its own partner.
    if (command.size() >= 2 && (command.front() == '\'' || command.front() == '"') &&
        command.back() == command.front()) {
        return "\"" + command + "\"";
    }
    return command;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Gives each test a home folder of its own, filled with probe programs, and points HOME, PATH and
// platform.home at it. A test starts a line with pick() or run(); the probe that runs reports into
// results_, and ran() waits for that report. Since the launcher is the real one, a test sees what
// a process received and not just what the panel asked for.
class CommandLines : public FormFixture {
protected:
    void SetUp() override {
        // Copied into strings at once, because the setenv calls below may invalidate what getenv
        // returned.
        if (const char* home = std::getenv("HOME")) savedHome_ = home;
        if (const char* path = std::getenv("PATH")) savedPath_ = path;
        ::setenv("HOME", home_.path().c_str(), 1);
        ::setenv("PATH", (home_.file("pbin") + ":" + savedPath_).c_str(), 1);
        platform.home = home_.path();
        platform.launcher = [this](const CommandReading& command, const std::string& folder) {
            os::Launch launch = os::launchDetached(command, folder);
            // A negative descriptor means there is no exit to watch. Otherwise it is moved to
            // children_, since launch itself ends with this call; the code and reason go back to
            // the panel either way.
            if (launch.exitWatch.get() >= 0) children_.watch(std::move(launch.exitWatch));
            return LaunchResult{launch.code, launch.reason};
        };

        // The folders come first, as writeProbe() creates only files. If the name "x;touch
        // INJECTED;" ever reached a shell unquoted, touch would leave a file INJECTED behind,
        // which TearDown() looks for.
        for (const char* folder : {"bin", "tools", "my tools", "work", "docs", "pbin",
                                   "x;touch INJECTED;", "App (x86)", "odd 'n\" $x"}) {
            std::filesystem::create_directory(home_.file(folder));
        }
        for (const char* program :
             {"bin/backup.sh", "bin/opener", "tools/t4", "my tools/run", "pbin/quorel-on-path",
              "x;touch INJECTED;/run", "App (x86)/run", "odd 'n\" $x/run"}) {
            writeProbe(program);
        }
        writeFile(home_.file("docs/letter.txt"), "Dear reader\n");
    }

    void TearDown() override {
        ::setenv("HOME", savedHome_.c_str(), 1);
        ::setenv("PATH", savedPath_.c_str(), 1);
        EXPECT_FALSE(exists(home_.file("INJECTED"))) << "the shell ran part of a file name";
        EXPECT_FALSE(exists(dir.file("INJECTED"))) << "the shell ran part of a file name";
    }

    // A program that writes, once it runs, its own name (relative to the
    // home folder), its physical folder, $PWD and its arguments.
    void writeProbe(const std::string& name) {
        const std::string path = home_.file(name);
        // The report is written to "part" and then renamed to "ran" in the same folder, so "ran"
        // never exists half written. It has one line each for the name, the physical folder and
        // PWD, then one per argument; without arguments it is exactly three lines. The name is
        // quoted because some probes have quotes, blanks and $ in theirs.
        writeFile(path, "#!/bin/sh\n{ printf '%s\\n' " + quotedForCommandLine(name, true) +
                            " \"$(pwd -P)\" \"$PWD\" \"$@\"; } > " + results_.file("part") +
                            " && mv " + results_.file("part") + " " + results_.file("ran") + "\n");
        ::chmod(path.c_str(), 0755);
    }

    // What the probe wrote, once it has (bounded).
    std::vector<std::string> ran() {
        // The program runs detached from the test, so its report can only be polled for. After 10
        // seconds the result is an empty vector, which the callers turn into a failure by checking
        // the number of lines.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!exists(results_.file("ran"))) {
            if (std::chrono::steady_clock::now() > deadline) return {};
            std::this_thread::sleep_for(5ms);
        }
        return linesOf(readFile(results_.file("ran")));
    }

    // Picks row `row` of menu 1 and lets the slide-out run to its end, as
    // the timer slot runs it.
    void pick(int row) {
        showMenu(1, 500);
        // A failed ASSERT leaves only this function; the calling test goes on to its own checks.
        ASSERT_TRUE(slideToRest());
        clickRow(row);
        guarded(platform, [&] { slideOut(); });
    }

    // Hands a command line straight to the slide-out, for lines no menu file holds.
    void run(const std::string& command) {
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        panel().RollUp(command);
        guarded(platform, [&] { slideOut(); });
    }

    // The case tables are built before any temporary folder exists, so they write %H and each test
    // puts in the real path here.
    std::string h(const std::string& text) const { return replaceAll(text, "%H", home_.path()); }
    // The probe reports its folder with symbolic links resolved, so the expected path has to be
    // resolved the same way. The path must exist, or this throws.
    std::string canonical(const std::string& path) const {
        return std::filesystem::canonical(path).string();
    }

    ChildReaper children_;
    TempDir home_;
    TempDir results_;
    std::string savedHome_;
    std::string savedPath_;
};

struct LineCase {
    const char* name;
    std::string command;       // %H is the home folder
    std::string storedFolder;  // the entry's WORKDIRECTORY value; none when empty
    std::string winIni;        // WIN.INI; none when empty
    std::string program;       // the probe that must run, relative to the home folder
    std::string folder;        // where, relative to the home folder ("" for the home folder)
    std::vector<std::string> arguments;
};

// GoogleTest finds this by argument type, so it has to stay in the namespace of LineCase. Failures
// then show the case's name and not a dump of its bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds only the parameter, because CommandLines already brings testing::Test;
// TestWithParam would add it a second time.
class CommandLineRuns : public CommandLines, public testing::WithParamInterface<LineCase> {};

TEST_P(CommandLineRuns, TheProgramItNamesInItsFolder) {
    const LineCase& c = GetParam();
    const std::string command = h(c.command);
    std::string ini = kOptionsToday + menuSectionText(1, {{"E0", asStored(command)}});
    // The key is the command as the panel reads it, not its asStored() form: the extra pair of
    // quotes belongs to values only.
    if (!c.storedFolder.empty())
        ini += "[WORKDIRECTORY]\r\n" + command + "=" + h(c.storedFolder) + "\r\n";
    writeIni(ini);
    if (!c.winIni.empty()) writeFile(dir.file("WIN.INI"), h(c.winIni));

    pick(0);

    // Checked before ran(), so that a refused line shows its reason in the output and not just a
    // wait that ended with nothing.
    EXPECT_EQ(platform.failures, std::vector<std::string>{});
    EXPECT_EQ(platform.logLines, std::vector<std::string>{});
    const std::vector<std::string> lines = ran();
    // An ASSERT, because the lines below index the first three entries and begin() + 3 needs them
    // to exist.
    ASSERT_GE(lines.size(), 3u) << "nothing ran; launched "
                                << testing::PrintToString(platform.launches.size());
    const std::string folder = canonical(c.folder.empty() ? home_.path() : home_.file(c.folder));
    EXPECT_EQ(lines[0], c.program);
    EXPECT_EQ(lines[1], folder) << "the program's start folder";
    EXPECT_EQ(lines[2], folder) << "PWD";
    std::vector<std::string> arguments;
    for (const std::string& argument : c.arguments) arguments.push_back(h(argument));
    // Compares everything after the third line, so a surplus argument fails as well as a missing
    // or wrongly split one.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()), arguments);
    EXPECT_FALSE(panel().isVisible()) << "a started program leaves the panel hidden";
}

// The expected folder follows from the line. A program given by path starts in its own folder, and
// a relative path counts from the home folder, so tools/t4 runs in tools. One found on the PATH
// starts in the home folder. A stored folder overrides this: ~/bin/backup.sh with ~/work runs in
// work. With an association the document decides: ~/docs/letter.txt runs bin/opener in docs and
// passes it the document's full path.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineRuns,
    testing::Values(
        LineCase{"Tilde", "~/bin/backup.sh", "", "", "bin/backup.sh", "bin", {}},
        LineCase{"HomeVariable", "$HOME/bin/backup.sh", "", "", "bin/backup.sh", "bin", {}},
        LineCase{
            "BracedHomeVariable", "${HOME}/bin/backup.sh a", "", "", "bin/backup.sh", "bin", {"a"}},
        LineCase{"SingleQuotedFolderWithABlank",
                 "'%H/my tools/run' -x",
                 "",
                 "",
                 "my tools/run",
                 "my tools",
                 {"-x"}},
        LineCase{"DoubleQuotedFolderWithABlank",
                 "\"%H/my tools/run\" -x",
                 "",
                 "",
                 "my tools/run",
                 "my tools",
                 {"-x"}},
        LineCase{"EscapedBlank",
                 "%H/my\\ tools/run -x 'two words'",
                 "",
                 "",
                 "my tools/run",
                 "my tools",
                 {"-x", "two words"}},
        LineCase{"TildeAndQuotes", "~/'my tools'/run", "", "", "my tools/run", "my tools", {}},
        LineCase{"RelativeFromTheHomeFolder", "tools/t4", "", "", "tools/t4", "tools", {}},
        LineCase{
            "RelativeInAShellLine", "tools/t4 a >/dev/null", "", "", "tools/t4", "tools", {"a"}},
        LineCase{
            "TabsSeparateWords", "tools/t4\ta\t'b\tc'", "", "", "tools/t4", "tools", {"a", "b\tc"}},
        LineCase{"TabsInAShellLine", "tools/t4\ta\t>/dev/null", "", "", "tools/t4", "tools", {"a"}},
        LineCase{
            "OnThePathStartsAtHome", "quorel-on-path b", "", "", "pbin/quorel-on-path", "", {"b"}},
        LineCase{"ShellLineInItsProgramsFolder",
                 "~/bin/backup.sh x; true",
                 "",
                 "",
                 "bin/backup.sh",
                 "bin",
                 {"x"}},
        LineCase{"AssociationOnADocumentUnderHome",
                 "~/docs/letter.txt",
                 "",
                 "[EXTENSIONS]\r\ntxt=%H/bin/opener ^.txt\r\n",
                 "bin/opener",
                 "docs",
                 {"%H/docs/letter.txt"}},
        LineCase{
            "StoredFolderWithTilde", "~/bin/backup.sh", "~/work", "", "bin/backup.sh", "work", {}},
        LineCase{"StoredFolderWithHomeVariable",
                 "tools/t4",
                 "$HOME/my tools",
                 "",
                 "tools/t4",
                 "my tools",
                 {}},
        LineCase{
            "RelativeStoredFolder", "~/bin/backup.sh", "work", "", "bin/backup.sh", "work", {}},
        LineCase{"PickedPathWithShellSyntax",
                 "'%H/x;touch INJECTED;/run'",
                 "",
                 "",
                 "x;touch INJECTED;/run",
                 "x;touch INJECTED;",
                 {}},
        LineCase{"PickedPathWithParentheses",
                 "'%H/App (x86)/run'",
                 "",
                 "",
                 "App (x86)/run",
                 "App (x86)",
                 {}}),
    [](const auto& p) { return std::string(p.param.name); });

// The "?" picker stores the line so that exactly the picked program runs.
TEST_F(CommandLines, APickedProgramIsStoredSoThatItRunsAsPicked) {
    for (const std::string picked : {"x;touch INJECTED;/run", "App (x86)/run", "odd 'n\" $x/run"}) {
        SCOPED_TRACE(picked);
        // Removes the previous turn's report; ran() would otherwise return it at once and the
        // check would be made against the wrong program.
        std::filesystem::remove(results_.file("ran"));
        writeIni(kOptionsToday + menuSectionText(1, {{"E0", "old"}}));
        showMenu(1, 500);
        ASSERT_TRUE(slideToRest());
        clickRow(0);
        // The answers are laid out before '=' opens the dialogs. "?" as the command leads to the
        // file picker, which returns the picked path; the ASSERT on unused answers shows that each
        // question was really asked.
        platform.answer("Text in menu:", "Run");
        platform.answer("Command:", "?");
        platform.pickFile(home_.file(picked));
        typeChar('=');
        ASSERT_EQ(platform.unusedAnswers(), 0u);
        const std::string stored = quotedForCommandLine(home_.file(picked));
        // Makes sure the example needs quoting at all; with a plain path the rest of the loop
        // would prove nothing about it.
        EXPECT_NE(stored, home_.file(picked)) << "a path the shell would read is stored quoted";
        // The file holds the line in its asStored() form, while ListBox2 below holds the line
        // itself, without the extra pair that reading strips.
        EXPECT_EQ(readIni(), kOptionsToday + menuSectionText(1, {{"Run", asStored(stored)}}));
        EXPECT_EQ(panel().ListBox2->text(0), stored);

        typeChar(13);  // Enter runs it
        guarded(platform, [&] { slideOut(); });
        const std::vector<std::string> lines = ran();
        ASSERT_GE(lines.size(), 2u) << "the picked program did not run";
        EXPECT_EQ(lines[0], picked);
        EXPECT_EQ(lines[1], canonical(std::filesystem::path(home_.file(picked)).parent_path()));
        EXPECT_EQ(platform.failures, std::vector<std::string>{});
    }
}

struct UnreadableCase {
    const char* name;
    std::string command;
    std::string reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class UnreadableLine : public CommandLines, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableLine, IsNotStartedTheUserIsToldWhyAndThePanelComesBack) {
    const UnreadableCase& c = GetParam();
    const std::string command = h(c.command);
    writeIni(kOptionsToday + menuSectionText(1, {{"E0", "x"}}));
    // A relative "touch Bob's.txt" that ran in the test's current folder would now leave its file
    // in the home folder, where the checks below look.
    ASSERT_EQ(::chdir(home_.path().c_str()), 0);

    run(command);

    // The same reason appears twice: with a full stop in the message to the user, and without one
    // in the log, after the command exactly as it was given.
    EXPECT_EQ(platform.failures, std::vector<std::string>{c.reason + "."});
    EXPECT_EQ(platform.launches.size(), 0u) << "the launcher was asked to run it";
    EXPECT_EQ(platform.logLines,
              std::vector<std::string>{"quorel: not started: " + command + ": " + c.reason});
    EXPECT_TRUE(panel().isVisible()) << "the panel comes back as for any failed start";
    // Two names are looked for, as the quote could have been kept as a character or dropped.
    EXPECT_FALSE(exists(home_.file("Bob's.txt")));
    EXPECT_FALSE(exists(home_.file("Bobs.txt")));
    EXPECT_FALSE(exists(results_.file("ran"))) << "something of the line ran";
}

// NulByte states its length because construction from a bare literal would stop at the NUL: 15
// characters for ~/bin/backup.sh, 1 for the NUL and 16 for the rest make 32. The two
// ProgramNamedBy cases would create INJECTED in the home folder if their command ran, which
// TearDown() would find.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableLine,
    testing::Values(
        UnreadableCase{"UnbalancedQuote", "touch Bob's.txt",
                       "The command line has an unbalanced quote"},
        UnreadableCase{"UnbalancedQuoteInAShellLine", "touch Bob's.txt; ~/bin/backup.sh",
                       "The command line has an unbalanced quote"},
        UnreadableCase{"UnbalancedBacktick", "echo `date",
                       "The command line has an unbalanced quote"},
        UnreadableCase{"TrailingBackslash", "~/bin/backup.sh \\",
                       "The command line ends in a lone backslash"},
        UnreadableCase{"NulByte", std::string("~/bin/backup.sh\0; touch INJECTED", 32),
                       "The command line holds a NUL byte"},
        UnreadableCase{"ProgramNamedByACommand", "$(touch %H/INJECTED; echo ~/bin/backup.sh)",
                       "The program part of the command line would run a command"},
        UnreadableCase{"ProgramNamedByBackticks", "`touch %H/INJECTED`/run",
                       "The program part of the command line would run a command"},
        UnreadableCase{"AssigningExpansion", "${X:=%H}/bin/backup.sh",
                       "The program part of the command line holds an expansion that cannot be "
                       "read"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(CommandLines, AFailedStartIsLoggedWithItsReasonAndShowsNoBox) {
    writeFile(home_.file("plain"), "not a program\n");
    struct Case {
        std::string command;
        std::string reason;
    };
    // Each case fails for a different cause: a name that is not on the PATH, a file that exists
    // but was written without execute permission, and a missing folder.
    for (const Case& c :
         {Case{"no-such-program-of-quorel x", "no-such-program-of-quorel was not found"},
          Case{h("%H/plain"), h("%H/plain cannot be run: Permission denied")},
          // Its folder does not exist: the folder step fails first.
          Case{"~/nowhere/prog", h("the folder %H/nowhere does not exist")}}) {
        SCOPED_TRACE(c.command);
        // The platform object serves all turns and the whole log is compared below, so the last
        // turn's line has to go. The failures are not cleared, since they must stay empty
        // throughout.
        platform.logLines.clear();
        writeIni(kOptionsToday + menuSectionText(1, {{"E0", c.command}}));
        pick(0);
        EXPECT_EQ(platform.failures, std::vector<std::string>{});
        EXPECT_EQ(platform.logLines,
                  std::vector<std::string>{"quorel: not started: " + c.command + ": " + c.reason});
        EXPECT_TRUE(panel().isVisible());
        // The failed start brought the panel back, so it is closed before the next turn shows the
        // menu again.
        panel().Close();
    }
}

}  // namespace
}  // namespace quorel::test
