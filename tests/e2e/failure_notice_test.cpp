// A start that fails is told without a box: the panel comes back as for any
// failed start, and the desktop's notification service (here a recorder of
// its own on a private session bus) receives one notification naming the
// entry and the reason. Without a notification service nothing more happens.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "e2e/support/e2e.h"
#include "support/files.h"
#include "support/param_name.h"

namespace quorel::e2e {
namespace {

const std::string panelTitle = "Quorel menu";
const WindowGeometry menu1AtX500{400, 1, 200, 28};  // one row: 16 + 12

// A session bus of the test's own: the program and the recorder reach it
// through DBUS_SESSION_BUS_ADDRESS, which the program inherits.
class PrivateSessionBus {
public:
    PrivateSessionBus()
        : address_("unix:path=" + dir_.file("bus")),
          daemon_(ChildOptions{
              .argv = {"dbus-daemon", "--session", "--nofork", "--address=" + address_},
              .environment = Environment(),
              .logFile = dir_.file("dbus-daemon.log"),
              .workDirectory = {},
              .inheritFd = -1}) {
        if (!waitFor([&] { return test::exists(dir_.file("bus")); }))
            throw std::runtime_error("dbus-daemon made no socket: " +
                                     test::readFile(dir_.file("dbus-daemon.log")));
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }
    ~PrivateSessionBus() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

    // Starts the test's notification service; what it received is in notices().
    void startNotificationService() {
        recorder_.emplace(ChildOptions{.argv = {QUOREL_NOTIFICATION_RECORDER, dir_.file("notices")},
                                       .environment = Environment(),
                                       .logFile = dir_.file("recorder.log"),
                                       .workDirectory = {},
                                       .inheritFd = -1});
        if (!waitFor([&] { return test::exists(dir_.file("notices")); }))
            throw std::runtime_error("the notification recorder did not start: " +
                                     test::readFile(dir_.file("recorder.log")));
    }

    // The notifications received, a line each: application, icon, summary, body.
    std::vector<std::string> notices() const {
        std::vector<std::string> lines;
        const std::string text = test::readFile(dir_.file("notices"));
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }

private:
    test::TempDir dir_;
    std::string address_;
    Child daemon_;
    std::optional<Child> recorder_;
};

class FailureNotice : public ::testing::Test {
protected:
    void SetUp() override {
        x_.emplace();
        bus_.emplace();
    }
    void TearDown() override {
        quorel_.reset();
        bus_.reset();
    }

    // Starts the program with `entry` as menu 1's one row, `sections` after it.
    void start(const std::string& entry, const std::string& sections = {},
               QuorelOptions options = {}) {
        quorel_ = std::make_unique<QuorelProcess>(
            *x_, std::move(options.withQuorelIni(menuFile(entry, sections))));
        const auto strip = quorel_->waitForStrip();
        ASSERT_TRUE(strip) << quorel_->log();
        strip_ = *strip;
        // Another program has the keyboard when the user reaches for the strip.
        other_ = std::make_unique<OtherProgram>(*x_);
    }

    // Drops menu 1, picks its only row, and waits for the start to fail (its
    // line on standard error) and the panel to be back at rest.
    void pickAndSeeThePanelBack() {
        click(*x_, 500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] { return shownGeometry(*x_, panelTitle) == menu1AtX500; }))
            << panelState(*x_);
        click(*x_, 500, 12, Button::Left);
        ASSERT_TRUE(waitFor([&] {
            return quorel_->log().find("quorel: not started: ") != std::string::npos;
        })) << "no failed start on standard error\n"
            << quorel_->log();
        EXPECT_TRUE(waitFor([&] { return shownGeometry(*x_, panelTitle) == menu1AtX500; }))
            << "the panel did not come back; " << panelState(*x_) << "\n"
            << quorel_->log();
    }

    static std::string menuFile(const std::string& entry, const std::string& sections) {
        return "[OPTIONS]\r\nAbout=0\r\nSpeed=50\r\n\r\n[MENU1]\r\n" + entry + "\r\n" + sections;
    }

    // The program's shown windows but the strip and the panel: a box, say.
    std::vector<WindowId> windowsBesideStripAndPanel() const {
        const auto panel = findWindow(*x_, panelTitle);
        std::vector<WindowId> others;
        for (const WindowId window : programWindows(*x_))
            if (window != strip_ && (!panel || window != *panel)) others.push_back(window);
        return others;
    }

    // Picks menu 1's only row, the end command, and waits for the program to end.
    void pickTheEndCommandAndSeeTheEnd() {
        click(*x_, 500, 0, Button::Left);
        ASSERT_TRUE(waitFor([&] { return shownGeometry(*x_, panelTitle) == menu1AtX500; }))
            << panelState(*x_);
        click(*x_, 500, 12, Button::Left);
        ASSERT_TRUE(waitFor([&] { return !quorel_->running(); })) << "the program still runs\n"
                                                                  << quorel_->log();
        EXPECT_TRUE(quorel_->exitStatus()->exitedWith(0))
            << quorel_->exitStatus()->describe() << "\n"
            << quorel_->log();
    }

    // What the program ended with: its socket and lock gone, the end command
    // recorded today, and no word of a failed start.
    void expectAQuietEnd(const std::string& socket) {
        EXPECT_FALSE(test::exists(socket)) << "the socket stays";
        EXPECT_FALSE(test::exists(socket.substr(0, socket.rfind('.')) + ".lock"))
            << "the lock stays";
        const std::string ini = quorel_->readConfigFile("QUOREL.INI");
        const auto launches = test::sectionEntries(ini, "LASTACTIONS");
        ASSERT_EQ(launches.size(), 1u) << ini;
        EXPECT_EQ(launches[0].second, "EXITQUOREL");
        const auto options = test::sectionEntries(ini, "OPTIONS");
        EXPECT_TRUE(std::any_of(options.begin(), options.end(), [](const auto& entry) {
            return entry.first == "LastDate" && !entry.second.empty();
        })) << ini;
        const std::string log = quorel_->log();
        EXPECT_EQ(log.find("not started"), std::string::npos) << log;
        EXPECT_EQ(log.find("EXITQUOREL"), std::string::npos) << log;
        // A notification would have been on the bus before the program's end.
        EXPECT_EQ(bus_->notices(), std::vector<std::string>{});
    }

    // The windows titled "Quorel" beside the strip: message boxes.
    std::vector<WindowId> messageBoxes() const {
        std::vector<WindowId> boxes;
        for (const WindowId window : findWindows(*x_, "Quorel"))
            if (window != strip_) boxes.push_back(window);
        return boxes;
    }

    std::optional<XSession> x_;
    std::optional<PrivateSessionBus> bus_;
    std::unique_ptr<QuorelProcess> quorel_;
    std::unique_ptr<OtherProgram> other_;
    WindowId strip_ = 0;
    test::TempDir work_;
};

struct NoticeCase {
    const char* rule;
    std::string entry;     // %W is a folder of the test's
    std::string sections;  // after the menu, %W likewise
    std::string notice;    // summary, a tab, body
    friend void PrintTo(const NoticeCase& c, std::ostream* out) { *out << c.rule; }
};

class FailedStart : public FailureNotice, public ::testing::WithParamInterface<NoticeCase> {};

TEST_P(FailedStart, IsToldByOneNotificationAndThePanelComesBackWithoutABox) {
    std::string entry = GetParam().entry;
    std::string sections = GetParam().sections;
    std::string notice = GetParam().notice;
    for (std::string* text : {&entry, &sections, &notice})
        for (auto at = text->find("%W"); at != std::string::npos; at = text->find("%W"))
            text->replace(at, 2, work_.path());
    test::writeFile(work_.file("notes.txt"), "a list\n");
    ::chmod(work_.file("notes.txt").c_str(), 0644);
    bus_->startNotificationService();
    ASSERT_NO_FATAL_FAILURE(start(entry, sections));

    ASSERT_NO_FATAL_FAILURE(pickAndSeeThePanelBack());
    ASSERT_TRUE(waitFor([&] { return !bus_->notices().empty(); })) << "no notification\n"
                                                                   << quorel_->log();
    EXPECT_EQ(bus_->notices(), std::vector<std::string>{"Quorel\tquorel\t" + notice});
    EXPECT_EQ(messageBoxes(), std::vector<WindowId>{}) << "a message box was shown";
    EXPECT_EQ(windowsBesideStripAndPanel(), std::vector<WindowId>{}) << "a window was shown";
}

INSTANTIATE_TEST_SUITE_P(
    , FailedStart,
    ::testing::Values(
        NoticeCase{"a program that is not installed", "Calculator=gnome-calculator-of-no-desktop",
                   "",
                   "Calculator could not be started\tgnome-calculator-of-no-desktop was not found"},
        NoticeCase{"a text file without the run bit", "Notes=%W/notes.txt", "",
                   "Notes could not be started\t%W/notes.txt cannot be run: Permission denied"},
        NoticeCase{"a working folder on a disk that is gone", "Backup=touch %W/made",
                   "[WORKDIRECTORY]\r\ntouch %W/made=%W/disk/backup\r\n",
                   "Backup could not be started\tthe folder %W/disk/backup does not exist"},
        NoticeCase{"a working folder that is a file", "Backup=touch %W/made",
                   "[WORKDIRECTORY]\r\ntouch %W/made=%W/notes.txt\r\n",
                   "Backup could not be started\t%W/notes.txt is not a folder"}),
    [](const auto& row) { return test::paramName(row.param.rule); });

TEST_F(FailureNotice, WithoutANotificationServiceThePanelComesBackAndStaysUsable) {
    ASSERT_NO_FATAL_FAILURE(start("Calculator=gnome-calculator-of-no-desktop"));
    ASSERT_NO_FATAL_FAILURE(pickAndSeeThePanelBack());
    EXPECT_EQ(messageBoxes(), std::vector<WindowId>{}) << "a message box was shown";
    // The event loop is not held up: Esc takes the panel away.
    const auto panel = findWindow(*x_, panelTitle);
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitFor([&] { return focusedWindow(*x_) == *panel; })) << panelState(*x_);
    key(*x_, "Escape");
    EXPECT_TRUE(waitFor([&] { return !findWindow(*x_, panelTitle); })) << panelState(*x_);
    EXPECT_TRUE(quorel_->running());
}

// --- the end command ----------------------------------------------------------

// The end command ends the program as --quit does, and tells no failure of
// its start: no notification, no line on standard error, no box.
TEST_F(FailureNotice, TheEndCommandEndsWithZeroAndTellsNoFailure) {
    bus_->startNotificationService();
    ASSERT_NO_FATAL_FAILURE(start("Quit=EXITQUOREL"));
    const std::string socket = quorel_->socketPath();
    ASSERT_TRUE(test::exists(socket));

    ASSERT_NO_FATAL_FAILURE(pickTheEndCommandAndSeeTheEnd());
    expectAQuietEnd(socket);
    EXPECT_TRUE(waitFor([&] { return programWindows(*x_).empty(); })) << panelState(*x_);
}

// A program of that name on PATH is started, and the program ends all the
// same: the end is asked for before the start.
TEST_F(FailureNotice, AProgramNamedAsTheEndCommandIsStartedAndTheProgramEndsAllTheSame) {
    const std::string bin = work_.file("bin");
    ::mkdir(bin.c_str(), 0755);
    const std::string ran = work_.file("ran");
    test::writeFile(bin + "/EXITQUOREL", "#!/bin/sh\necho \"$0\" > " + ran + ".part && mv " + ran +
                                             ".part " + ran + "\n");
    ::chmod((bin + "/EXITQUOREL").c_str(), 0755);
    bus_->startNotificationService();
    const char* path = std::getenv("PATH");
    ASSERT_NO_FATAL_FAILURE(
        start("Quit=EXITQUOREL", {},
              QuorelOptions().withVariable(
                  "PATH", bin + ":" + (path != nullptr ? path : "/usr/bin:/bin"))));
    const std::string socket = quorel_->socketPath();

    ASSERT_NO_FATAL_FAILURE(pickTheEndCommandAndSeeTheEnd());
    ASSERT_TRUE(waitFor([&] { return test::exists(ran); }))
        << "the program of that name did not run\n"
        << quorel_->log();
    EXPECT_EQ(test::readFile(ran), bin + "/EXITQUOREL\n");
    expectAQuietEnd(socket);
}

}  // namespace
}  // namespace quorel::e2e
