// The running instance's end of the channel, on a real socket: what reaches
// the handler, and what a client gets back, for requests and for garbage.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/instance_server.h"
#include "support/temp_dir.h"

namespace quorel::test {
namespace {

using os::Request;

int connectTo(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Everything the server sent until it closed the connection; nothing when it
// is still open at the bound.
std::optional<std::string> readUntilClosed(int fd, int boundMs = 5000) {
    std::string text;
    bool closed = false;
    (void)QTest::qWaitFor(
        [&] {
            char buffer[64];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n > 0) text.append(buffer, static_cast<size_t>(n));
            if (n == 0 || (n < 0 && errno != EAGAIN)) closed = true;
            return closed;
        },
        boundMs);
    if (!closed) return std::nullopt;
    return text;
}

class InstanceServerTest : public ::testing::Test {
protected:
    InstanceServerTest() {
        server_ = std::make_unique<InstanceServer>(
            std::make_unique<os::ListeningSocket>(dir.file("quorel-test.socket")),
            [this](const Request& request) {
                requests.push_back(request);
                return std::string("ok");
            });
    }
    std::string path() const { return dir.file("quorel-test.socket"); }

    TempDir dir;
    std::vector<Request> requests;
    std::unique_ptr<InstanceServer> server_;
};

struct Exchange {
    const char* name;
    std::string sent;
    std::vector<Request> handled;
    std::string answer;
    friend void PrintTo(const Exchange& e, std::ostream* out) { *out << e.name; }
};

class ExchangeTest : public InstanceServerTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ExchangeTest, OnlyAWholeRequestLineReachesTheHandler) {
    const Exchange e = GetParam();
    const int fd = connectTo(path());
    ASSERT_EQ(::send(fd, e.sent.data(), e.sent.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(e.sent.size()));
    const auto got = readUntilClosed(fd);
    ::close(fd);
    ASSERT_TRUE(got) << "the connection stayed open";
    EXPECT_EQ(*got, e.answer);
    EXPECT_EQ(requests, e.handled);
}

const Request kMenu2{Request::Kind::Menu, 2};
const Request kQuit{Request::Kind::Quit, 0};
const Request kHello{Request::Kind::Hello, 0};

INSTANTIATE_TEST_SUITE_P(
    , ExchangeTest,
    ::testing::Values(
        Exchange{"Menu", "menu 2\n", {kMenu2}, "ok\n"}, Exchange{"Quit", "quit\n", {kQuit}, "ok\n"},
        Exchange{"Hello", "hello\n", {kHello}, "ok\n"},
        Exchange{"MenuInTwoPieces", "men", {}, ""},  // silent after: dropped
        Exchange{"TwoLines", "menu 1\nquit\n", {}, ""}, Exchange{"MenuFour", "menu 4\n", {}, ""},
        Exchange{"MenuZeroOne", "menu 01\n", {}, ""},
        Exchange{"CarriageReturn", "quit\r\n", {}, ""}, Exchange{"UpperCase", "QUIT\n", {}, ""},
        Exchange{"ACommand", "run rm -rf ~\n", {}, ""},
        Exchange{"NulBytes", std::string("menu\0 1\n", 8), {}, ""},
        Exchange{"NoLineEnd", "quit", {}, ""},
        Exchange{"Megabyte", std::string(1 << 16, 'x'), {}, ""},
        Exchange{"LineFeedAlone", "\n", {}, ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(InstanceServerTest, RequestsAreAnsweredWhileManySilentConnectionsStayOpen) {
    std::vector<int> silent;
    // The server takes each in as it comes, as it would from its event loop.
    const auto request = [&] {
        const int fd = connectTo(path());
        // More silent ones arrive after it, before the server reads it.
        for (int i = 0; i < 16; ++i) silent.push_back(connectTo(path()));
        ::send(fd, "menu 2\n", 7, MSG_NOSIGNAL);
        const auto got = readUntilClosed(fd, 1000);  // well before a silent one times out
        ::close(fd);
        return got;
    };
    for (int i = 0; i < 64; ++i) {
        silent.push_back(connectTo(path()));
        QCoreApplication::processEvents();
    }
    const auto first = request();
    const auto second = request();
    // Still open: none of them was pushed out to make room.
    int open = 0;
    for (const int s : silent) {
        char c = 0;
        open += ::recv(s, &c, 1, MSG_DONTWAIT) < 0 && errno == EAGAIN;
        ::close(s);
    }
    EXPECT_EQ(first, std::optional<std::string>("ok\n"));
    EXPECT_EQ(second, std::optional<std::string>("ok\n"));
    EXPECT_EQ(requests, (std::vector<Request>{kMenu2, kMenu2}));
    EXPECT_EQ(open, static_cast<int>(silent.size()));
}

TEST_F(InstanceServerTest, BytesThatNoRequestBeginsWithAreClosedAtOnce) {
    for (const std::string junk : {"GET / HTTP/1.1", "menu 9", "QUIT", "\xff", "hello!"}) {
        const int fd = connectTo(path());
        ::send(fd, junk.data(), junk.size(), MSG_NOSIGNAL);
        // Well before the bound of silence.
        const auto got = readUntilClosed(fd, InstanceServer::kSilenceMs / 4);
        ::close(fd);
        EXPECT_EQ(got, std::optional<std::string>("")) << junk;
    }
    EXPECT_TRUE(requests.empty());
}

}  // namespace
}  // namespace quorel::test
