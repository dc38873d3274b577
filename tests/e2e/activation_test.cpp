// A program started from the menu is told of the user's click that chose
// it, by the startup-notification rule, under each window manager, another
// program's window active first: its DESKTOP_STARTUP_ID names a sequence
// announced on the root window, ending in _TIME and the X server time of the
// click; a program that cannot be started has its sequence ended at once.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"
#include "support/files.h"

namespace quorel::e2e {
namespace {

using namespace std::chrono_literals;

// Two rows of 16 plus 12 for the edges make a height of 44. The panel spans x 400 to 600, so a
// strip click at 500 is over its middle.
const WindowGeometry twoRowsAtX500{400, 1, 200, 2 * 16 + 12};
// The panel's top at 1, half of the 12 for the edges, then half a row: 15. The second row's middle
// is one row further down, at 31.
constexpr int kFirstRowY = 1 + 6 + 8;
constexpr int kSecondRowY = kFirstRowY + 16;

// Text after the last line break is dropped, so a message the monitor has only half written is not
// seen until it is complete.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        if (c != '\n') {
            line += c;
            continue;
        }
        lines.push_back(line);
        line.clear();
    }
    return lines;
}

class Activation : public SessionTest {
protected:
    // The base's SetUp comes first because everything here uses x(). The monitor must report
    // "ready" before a test launches anything, or it could miss the first announcement.
    void SetUp() override {
        SessionTest::SetUp();
        other_.emplace(x());
        messagesLog_ = x().runtimeDirectory() + "/startup-messages.log";
        monitor_.emplace(x().startClient({QUOREL_STARTUP_MONITOR}, messagesLog_));
        ASSERT_TRUE(waitFor([&] { return test::readFile(messagesLog_).rfind("ready\n", 0) == 0; }))
            << "the startup-notification monitor did not start";
    }
    // Runs the monitor program a second time, just to print the time. X server time is 32 bits of
    // milliseconds, so comparing two values holds only while the counter does not wrap between
    // them.
    std::uint32_t serverTime() const {
        return static_cast<std::uint32_t>(
            std::stoul(x().toolOutput({QUOREL_STARTUP_MONITOR, "--time"})));
    }
    // The messages sent on the root window so far.
    std::vector<std::string> messages() const {
        std::vector<std::string> lines = linesOf(test::readFile(messagesLog_));
        if (!lines.empty()) lines.erase(lines.begin());  // "ready"
        return lines;
    }
    // A message that begins with `prefix`, or with `quoted` (the id in quotes) was sent.
    bool sent(const std::string& prefix, const std::string& quoted) const {
        // Reads the log afresh at each poll. Callers end `prefix` with a space and `quoted` with
        // the closing quote, so an id that merely starts with the wanted one does not match.
        return waitFor([&] {
            for (const std::string& message : messages())
                if (message.rfind(prefix, 0) == 0 || message.rfind(quoted, 0) == 0) return true;
            return false;
        });
    }
    std::string shownMessages() const {
        std::string text;
        for (const std::string& message : messages()) text += "  " + message + "\n";
        return text.empty() ? "  none\n" : text;
    }

    std::optional<OtherProgram> other_;
    std::string messagesLog_;
    std::optional<Child> monitor_;
};

class ActivationUnderEachWindowManager : public UnderEachWindowManager<Activation> {};

TEST_P(ActivationUnderEachWindowManager, LaunchedProgramGetsTheClicksStartupId) {
    const std::string record = x().runtimeDirectory() + "/activation.txt";
    // The title is in single quotes because its blank would otherwise split it into two arguments.
    const std::string launched =
        std::string(QUOREL_OTHER_WINDOW) + " /dev/null " + record + " 'Launched program'";
    quorel_ = std::make_unique<QuorelProcess>(
        x(), QuorelOptions().withQuorelIni("[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n[MENU1]\r\n"
                                           "Launched=env QT_QPA_PLATFORM=xcb " +
                                           launched + "\r\nMissing=no-such-program-here\r\n"));
    ASSERT_TRUE(quorel_->waitForStrip());
    activate(x(), other_->window());
    ASSERT_TRUE(waitFor([&] { return isActiveAndFocused(x(), other_->window()); }));

    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), "Quorel menu") == twoRowsAtX500; }))
        << panelState(x());
    // Server times taken on both sides of the click bracket it. The bounds are inclusive, as all
    // three can fall in the same millisecond.
    const std::uint32_t before = serverTime();
    click(x(), 450, kFirstRowY, Button::Left);
    const std::uint32_t after = serverTime();

    ASSERT_TRUE(waitFor([&] { return !test::readFile(record).empty(); }))
        << "the program did not start: " << quorel_->log();
    const std::string variables = test::readFile(record);
    std::smatch id;
    // Group 1 is the whole id, group 2 the digits after _TIME: "quorel/a_TIME123" gives 123. The
    // line break in the pattern makes the time the last part of the id.
    const std::regex startupId("DESKTOP_STARTUP_ID=(quorel/[^\\s]+_TIME([0-9]+))\\n");
    ASSERT_TRUE(std::regex_search(variables, id, startupId)) << variables;
    const auto time = static_cast<std::uint32_t>(std::stoul(id[2].str()));
    EXPECT_LE(before, time) << "the id's time is before the click";
    EXPECT_LE(time, after) << "the id's time is after the click";
    EXPECT_NE(variables.find("XDG_ACTIVATION_TOKEN unset\n"), std::string::npos) << variables;
    EXPECT_TRUE(sent("new: ID=" + id[1].str() + " ", "new: ID=\"" + id[1].str() + "\""))
        << "the sequence was not announced; messages:\n"
        << shownMessages();
    EXPECT_TRUE(waitFor([&] { return findWindow(x(), "Launched program").has_value(); }));

    // A program that cannot start: its sequence ends at once.
    click(x(), 500, 0, Button::Left);
    ASSERT_TRUE(waitFor([&] { return shownGeometry(x(), "Quorel menu") == twoRowsAtX500; }))
        << panelState(x());
    // Marks where the second launch's messages begin: with 5 messages so far the search starts at
    // index 5, so the first program's "new:" cannot be mistaken for this one.
    const size_t announced = messages().size();
    click(x(), 450, kSecondRowY, Button::Left);
    std::string missingId;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<std::string> now = messages();
        // The opening quote is optional and the id stops at a blank or a quote, so both forms
        // yield the bare id.
        const std::regex newMessage("new: ID=\"?(quorel/[^\\s\"]+)");
        for (size_t i = announced; i < now.size(); ++i) {
            std::smatch found;
            if (std::regex_search(now[i], found, newMessage)) missingId = found[1].str();
        }
        return !missingId.empty();
    })) << "no sequence was announced for the second launch; messages:\n"
        << shownMessages();
    EXPECT_TRUE(waitFor(
        [&] {
            // The whole log can be searched here, since the id itself singles out the sequence.
            // Looking for it anywhere in the message makes quoting irrelevant.
            for (const std::string& message : messages())
                if (message.rfind("remove:", 0) == 0 &&
                    message.find(missingId) != std::string::npos)
                    return true;
            return false;
        },
        3s))
        << "the sequence of the program that did not start was not ended; messages:\n"
        << shownMessages();
}

INSTANTIATE_TEST_SUITE_P(, ActivationUnderEachWindowManager, eachWindowManager(),
                         windowManagerName);

}  // namespace
}  // namespace quorel::e2e
