// quorel --menu N as a window manager's key binding runs it: a key held down
// runs it at every repeat of the key, and a client may die halfway through
// its message. The instance shows one panel, queues none, and answers the
// next request as before.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "e2e/support/e2e.h"
#include "e2e/support/session_test.h"

namespace quorel::e2e {
namespace {

using namespace std::chrono_literals;

const std::string panelTitle = "Quorel menu";
// A slow slide (2 pixels a frame): a panel dropped anew would be seen
// sliding in again.
const std::string menus =
    "[OPTIONS]\r\nAbout=0\r\nAutoLoad=0\r\nSpeed=2\r\n"
    "[MENU1]\r\nOne=true\r\n[MENU2]\r\nTwo=true\r\nThree=true\r\n";
const WindowGeometry menu1ByKey{412, 1, 200, 28};
const WindowGeometry menu2ByKey{412, 1, 200, 44};
// A key held down repeats some 25 times a second.
constexpr auto kKeyRepeat = 40ms;

class KeyBinding : public SessionTest {
protected:
    void start() {
        quorel_ = std::make_unique<QuorelProcess>(x(), QuorelOptions().withQuorelIni(menus));
        ASSERT_TRUE(quorel_->waitForStrip()) << quorel_->log();
    }
    bool panelRestsAt(const WindowGeometry& place) const {
        return findWindows(x(), panelTitle, Visibility::Viewable).size() == 1 &&
               shownGeometry(x(), panelTitle) == place;
    }
    bool panelHidden() const { return !findWindow(x(), panelTitle, Visibility::Viewable); }
    // Connects to the instance as a client does and goes without a whole line.
    void sendAndVanish(const std::string& part) const {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = quorel_->socketPath();
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
            << std::strerror(errno);
        if (!part.empty()) ::send(fd, part.data(), part.size(), MSG_NOSIGNAL);
        ::close(fd);
    }
};

TEST_F(KeyBinding, HeldDownDropsOnePanelThatStaysAndTheNextRequestIsAnswered) {
    OtherProgram other(x());
    ASSERT_NO_FATAL_FAILURE(start());
    activate(x(), other.window());
    ASSERT_TRUE(quorel_->command({"--menu", "1"}).ok());
    ASSERT_TRUE(waitFor([&] { return panelRestsAt(menu1ByKey); })) << panelState(x());
    // The key stays down: the panel stays where it rests, alone.
    int moved = 0;
    for (int repeat = 0; repeat < 25; ++repeat) {
        const auto result = quorel_->command({"--menu", "1"});
        EXPECT_TRUE(result.ok()) << "repeat " << repeat << ": " << result.errors;
        std::this_thread::sleep_for(kKeyRepeat);
        if (!panelRestsAt(menu1ByKey)) ++moved;
    }
    EXPECT_EQ(moved, 0) << "the panel left its place at " << moved << " of 25 repeats; "
                        << panelState(x());
    key(x(), "Escape");
    ASSERT_TRUE(waitFor([&] { return panelHidden(); })) << panelState(x());
    // Nothing was queued behind it.
    EXPECT_FALSE(waitFor([&] { return !panelHidden(); }, 1s)) << "a panel came back";

    ASSERT_TRUE(quorel_->command({"--menu", "2"}).ok());
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(menu2ByKey); })) << panelState(x());
}

TEST_F(KeyBinding, AClientThatDiesMidMessageLeavesTheInstanceAnswering) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(sendAndVanish("men"));
    ASSERT_NO_FATAL_FAILURE(sendAndVanish(""));
    const auto result = quorel_->command({"--menu", "2"});
    EXPECT_TRUE(result.ok()) << result.errors;
    EXPECT_TRUE(waitFor([&] { return panelRestsAt(menu2ByKey); })) << panelState(x());
}

}  // namespace
}  // namespace quorel::e2e
