// The program's command line, read as main() reads it.
#include <gtest/gtest.h>

#include <QStringList>

#include "app/command_line_options.h"

namespace quorel {
namespace {

using Action = CommandLineOptions::Action;

struct LineCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    QStringList arguments;  // after the program's name
    Action action;
    int menu;
    const char* textHolds;  // a part of the text, "" for none
};

class CommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineTest, ReadsTheLine) {
    const LineCase c = GetParam();
    // The program's name goes first, as in argv, so each case lists only what follows it.
    const CommandLineOptions options = parseCommandLine(QStringList{"quorel"} + c.arguments);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.menu, c.menu);
    // Searching for "" succeeds at position 0, so a case with an empty textHolds passes whatever
    // the text is.
    EXPECT_NE(options.text.find(c.textHolds), std::string::npos) << options.text;
    if (c.action == Action::Invalid) {
        EXPECT_EQ(options.text.find('\n'), std::string::npos) << "one line: " << options.text;
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(options.text.rfind("quorel: ", 0), 0u) << options.text;
    }
}

// The empty prefix gives names such as CommandLineTest.ReadsTheLine/Menu1. "+1" and " 1" are
// listed because common number conversions accept both, while --menu takes only the bare digits 1
// to 3. In MessageWithNewline the value itself holds a line break, which must not reach the
// one-line message.
INSTANTIATE_TEST_SUITE_P(
    , CommandLineTest,
    ::testing::Values(
        LineCase{"Nothing", {}, Action::Run, 0, ""},
        LineCase{"Menu1", {"--menu", "1"}, Action::Menu, 1, ""},
        LineCase{"Menu3Joined", {"--menu=3"}, Action::Menu, 3, ""},
        LineCase{"Quit", {"--quit"}, Action::Quit, 0, ""},
        LineCase{"Help", {"--help"}, Action::Help, 0, "Usage: quorel [options]"},
        LineCase{"HelpShort", {"-h"}, Action::Help, 0, "--menu <n>"},
        LineCase{"Version", {"--version"}, Action::Version, 0, "quorel 4.3.0"},
        LineCase{"Menu0", {"--menu", "0"}, Action::Invalid, 0, "not '0'"},
        LineCase{"Menu4", {"--menu", "4"}, Action::Invalid, 0, "not '4'"},
        LineCase{"MenuX", {"--menu", "x"}, Action::Invalid, 0, "not 'x'"},
        LineCase{"MenuPlus1", {"--menu", "+1"}, Action::Invalid, 0, "not '+1'"},
        LineCase{"MenuBlank", {"--menu", " 1"}, Action::Invalid, 0, "1, 2 or 3"},
        LineCase{"MenuMissing", {"--menu"}, Action::Invalid, 0, "--menu"},
        LineCase{"MenuTwice", {"--menu", "1", "--menu", "2"}, Action::Invalid, 0, "one option"},
        LineCase{"MenuAndQuit", {"--menu", "1", "--quit"}, Action::Invalid, 0, "one option"},
        LineCase{"Unknown", {"--frobnicate"}, Action::Invalid, 0, "frobnicate"},
        LineCase{"QtsOwnOption", {"-platform", "offscreen"}, Action::Invalid, 0, "'platform'"},
        LineCase{"Argument", {"menu"}, Action::Invalid, 0, "'menu'"},
        LineCase{"MessageWithNewline", {"--menu", "1\n2"}, Action::Invalid, 0, "quorel: "}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace quorel
