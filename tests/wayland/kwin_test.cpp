// The real program native on KWin (kwin_wayland --virtual): `quorel --menu N`
// drops the panel with the keyboard its own, and Enter runs its entry; the
// key 1 on the strip and a click on it (KWin's fake-input pointer) drop menu
// 1. KWin here offers no picture of the screen (kwin_session.h), so the tests
// read back what the program ran.
#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "e2e/support/artifacts.h"
#include "support/wait.h"
#include "wayland/support/kwin_session.h"

namespace quorel::wayland_test {
namespace {

using test::waitFor;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OnKwin : public ::testing::Test {
protected:
    void SetUp() override {
        kwin_ = std::make_unique<KwinSession>();
        home_ = kwin_->makeUserFolder("quorel-home");
        fs::create_directories(home_ + "/.config/quorel");
        std::ofstream(home_ + "/.config/quorel/QUOREL.INI", std::ios::binary)
            << "[OPTIONS]\r\nAbout=0\r\n[MENU1]\r\nOne=touch ran-one\r\n";
        kwin_->giveToUser(home_);
        log_ = kwin_->makeUserFolder("quorel-log") + "/quorel.log";
        quorel_ =
            std::make_unique<e2e::Child>(kwin_->startClient({kwin_->quorelBinary()}, home_, log_));
        const std::string socket = kwin_->runtimeFolder() + "/quorel-kwin-test-0.socket";
        ASSERT_TRUE(waitFor([&] { return fs::exists(socket); }, 20s)) << readAll(log_);
    }
    void TearDown() override {
        if (quorel_) quorel_->stop();
        if (e2e::currentTestFailed())
            e2e::keepArtifact(log_, e2e::currentTestName() + "-quorel.log");
        quorel_.reset();
        kwin_.reset();
    }
    std::unique_ptr<KwinSession> kwin_;
    std::string home_;
    std::string log_;
    std::unique_ptr<e2e::Child> quorel_;
};

TEST_F(OnKwin, MenuCommandDropsThePanelWithTheKeyboardAndEnterRuns) {
    const e2e::CommandResult sent = kwin_->runClient({kwin_->quorelBinary(), "--menu", "1"}, home_);
    ASSERT_TRUE(sent.ok()) << sent.errors;
    // The panel's showing cannot be seen here: Enter reaches it only once it
    // has the keyboard, so the key goes again until the first entry ran.
    ASSERT_TRUE(waitFor(
        [&] {
            kwin_->key(KEY_ENTER);
            return fs::exists(home_ + "/ran-one");
        },
        15s, 300ms))
        << readAll(log_);
    EXPECT_TRUE(quorel_->running()) << readAll(log_);
}

// Without the About box the strip has the keyboard from the start: the key 1
// drops menu 1 (KWin gives a layer surface that asks for the keyboard the
// keyboard), whose first entry Enter runs.
TEST_F(OnKwin, KeyOneOnTheStripDropsMenuOneAndEnterRuns) {
    // The strip's taking of the keyboard cannot be seen here: the keys go
    // again until the first entry ran.
    ASSERT_TRUE(waitFor(
        [&] {
            kwin_->key(KEY_1);
            kwin_->key(KEY_ENTER);
            return fs::exists(home_ + "/ran-one");
        },
        15s, 300ms))
        << readAll(log_);
}

// A click on the strip through KWin's fake input drops menu 1, whose first
// entry Enter runs.
TEST_F(OnKwin, ClickOnTheStripDropsMenuOne) {
    ASSERT_TRUE(waitFor(
        [&] {
            kwin_->click(500, 0, "left");
            kwin_->key(KEY_ENTER);
            return fs::exists(home_ + "/ran-one");
        },
        15s, 500ms))
        << readAll(log_);
}

}  // namespace
}  // namespace quorel::wayland_test
