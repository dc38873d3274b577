// The channel's pieces without a display: the session that names the
// instance, the names of the socket and the lock, the lock's exclusion, a stale socket taken over,
// sockets that are not the user's, and the request lines.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/instance_channel.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel::os {
namespace {

using namespace std::chrono_literals;
using test::TempDir;

// A value of DISPLAY and the bare name of the socket it must lead to; the test adds the folder.
struct DisplayCase {
    const char* display;
    const char* socket;
};

class DisplayNames : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayNames, NameTheSocketOfTheDisplay) {
    const auto paths = instancePaths("/run/user/7", GetParam().display);
    EXPECT_EQ(paths.socket, std::string("/run/user/7/") + GetParam().socket);
    // Cuts ".lock", 5 characters, and ".socket", 7, and expects the same stem: for ":0" both leave
    // "/run/user/7/quorel-_0". A lock named differently would not guard the socket beside it.
    EXPECT_EQ(paths.lock.substr(0, paths.lock.size() - 5),
              paths.socket.substr(0, paths.socket.size() - 7));
}

// The rows fix three rules. The screen number after the display is dropped, so ":1.2" and ":1"
// would share a name; a dot before the colon stays, as in "host.example"; and slashes and colons
// become underscores, so that a value like "../../etc/x" stays a single name in the folder.
INSTANTIATE_TEST_SUITE_P(
    , DisplayNames,
    ::testing::Values(DisplayCase{":0", "quorel-_0.socket"},
                      DisplayCase{":0.0", "quorel-_0.socket"},  // the same display
                      DisplayCase{":1.2", "quorel-_1.socket"},
                      DisplayCase{"host.example:10.0", "quorel-host.example_10.socket"},
                      DisplayCase{"wayland-0", "quorel-wayland-0.socket"},
                      DisplayCase{"../../etc/x", "quorel-.._.._etc_x.socket"},
                      DisplayCase{"/tmp/.X11-unix/X0", "quorel-_tmp_.X11-unix_X0.socket"}),
    [](const auto& row) { return test::paramName(row.param.display, true); });

// A socket file as a killed instance leaves it: bound, never unlinked.
void leaveSocketFile(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and one byte is held back, so the path always ends in a zero byte; a
    // path too long for sun_path would be cut.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it. A later connect
    // finds the file and is refused. The assertion returns from this helper alone, which is why
    // SetUp wraps its call.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// In the values "$RUN" is a runtime folder holding "wayland-1", where a
// compositor listens, "wayland-dead", the socket of one that died, and
// "wayland-file", a file; "$OTHER" another folder where "wayland-9" listens.
struct SessionCase {
    // Serves as the description of a failing row and, through paramName, as the source of its test
    // name.
    const char* rule;
    // No value means the variable is not set, which is different from one set to an empty text;
    // the table has a row for each.
    std::optional<std::string> waylandDisplay;
    std::optional<std::string> display;
    std::optional<std::string> runtimeDirectory;
    // May hold "$OTHER" as well, since a compositor outside the runtime folder is named by its
    // full path.
    std::string session;
};

void PrintTo(const SessionCase& c, std::ostream* out) { *out << c.rule; }

class SessionNames : public ::testing::TestWithParam<SessionCase> {
protected:
    // Lays out both folders for each test: two sockets that listen, one that is dead and one plain
    // file.
    void SetUp() override {
        for (const std::string& path : {runtime_.file("wayland-1"), other_.file("wayland-9")}) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
            // Binding alone makes the file but refuses connections. Listening is what sets these
            // two apart from "wayland-dead".
            ASSERT_EQ(::listen(fd, 4), 0);
            // The descriptors stay open until TearDown, for the sockets stop answering once they
            // are closed.
            listening_.push_back(fd);
        }
        ASSERT_NO_FATAL_FAILURE(leaveSocketFile(runtime_.file("wayland-dead")));
        test::writeFile(runtime_.file("wayland-file"), "");
    }
    void TearDown() override {
        for (const int fd : listening_) ::close(fd);
    }
    // Puts the folders of the running test in place of the marks. The table is built before a
    // fixture exists, so it cannot hold the paths itself. With a folder /tmp/a, "$RUN/wayland-1"
    // becomes "/tmp/a/wayland-1"; ":0" comes back as it is, and an unset value stays unset.
    std::optional<std::string> placed(const std::optional<std::string>& value) const {
        if (!value) return value;
        std::string text = *value;
        for (const auto& [mark, folder] : {std::pair{std::string("$RUN"), runtime_.path()},
                                           std::pair{std::string("$OTHER"), other_.path()}}) {
            if (const auto at = text.find(mark); at != std::string::npos)
                text.replace(at, mark.size(), folder);
        }
        return text;
    }
    TempDir runtime_;
    TempDir other_;
    std::vector<int> listening_;
};

TEST_P(SessionNames, AListeningCompositorNamesTheSessionElseTheXDisplay) {
    const SessionCase& c = GetParam();
    // The values are passed in rather than read from the environment, so the session the tests run
    // in has no influence.
    const SessionVariables variables{placed(c.waylandDisplay), placed(c.display),
                                     placed(c.runtimeDirectory)};
    // The expected session is a plain string, so `placed` has a value to give and the dereference
    // holds.
    EXPECT_EQ(sessionName(variables), *placed(c.session));
}

const std::optional<std::string> kUnset;

// A compositor in the runtime folder gets the same name whether given as "wayland-1" or by its
// path, so callers that write it differently reach the same instance. A compositor is named only
// if it answers; otherwise DISPLAY decides, and without that the name is "none".
INSTANTIATE_TEST_SUITE_P(
    , SessionNames,
    ::testing::Values(
        // sway as it ships and mutter: their XWayland's DISPLAY beside the compositor.
        SessionCase{"a listening compositor beside DISPLAY", "wayland-1", ":0", "$RUN",
                    "wayland-1"},
        SessionCase{"the same compositor without DISPLAY", "wayland-1", kUnset, "$RUN",
                    "wayland-1"},
        SessionCase{"the compositor by its path in the runtime folder", "$RUN/wayland-1", ":0",
                    "$RUN", "wayland-1"},
        SessionCase{"the compositor by its path, the folder with a closing slash", "$RUN/wayland-1",
                    kUnset, "$RUN/", "wayland-1"},
        SessionCase{"a compositor by its path elsewhere", "$OTHER/wayland-9", ":0", "$RUN",
                    "$OTHER/wayland-9"},
        SessionCase{"X11 alone", kUnset, ":0", "$RUN", ":0"},
        SessionCase{"an empty WAYLAND_DISPLAY", "", ":1", "$RUN", ":1"},
        SessionCase{"the socket of a compositor that died", "wayland-dead", ":0", "$RUN", ":0"},
        SessionCase{"a file that is no socket", "wayland-file", ":0", "$RUN", ":0"},
        SessionCase{"a name where nothing is", "wayland-none", ":0", "$RUN", ":0"},
        SessionCase{"a name without a runtime folder is nowhere", "wayland-1", ":0", kUnset, ":0"},
        SessionCase{"a compositor gone and no DISPLAY", "wayland-dead", kUnset, "$RUN", "none"},
        SessionCase{"neither", kUnset, kUnset, "$RUN", "none"}),
    [](const auto& row) { return test::paramName(row.param.rule); });

// The line comes without its line break, and no request means that it is refused.
struct LineCase {
    const char* line;
    std::optional<Request> request;
};

class RequestLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(RequestLines, OnlyTheExactWordsAreRequests) {
    EXPECT_EQ(parseRequest(GetParam().line), GetParam().request);
}

// Menus run from 1 to 3. "menu 12" shows that a digit left over is not ignored, and the rows with
// extra blanks or a capital that nothing is trimmed or folded before comparing.
INSTANTIATE_TEST_SUITE_P(
    , RequestLines,
    ::testing::Values(LineCase{"menu 1", Request{Request::Kind::Menu, 1}},
                      LineCase{"menu 3", Request{Request::Kind::Menu, 3}},
                      LineCase{"quit", Request{Request::Kind::Quit, 0}},
                      LineCase{"hello", Request{Request::Kind::Hello, 0}},
                      LineCase{"menu 0", std::nullopt}, LineCase{"menu 4", std::nullopt},
                      LineCase{"menu 12", std::nullopt}, LineCase{"menu  1", std::nullopt},
                      LineCase{"menu1", std::nullopt}, LineCase{" quit", std::nullopt},
                      LineCase{"quit ", std::nullopt}, LineCase{"Quit", std::nullopt},
                      LineCase{"", std::nullopt}),
    [](const auto& row) { return test::paramName(row.param.line, true); });

TEST(RequestLineText, EachRequestReadsBackAsItself) {
    for (const Request r : {Request{Request::Kind::Menu, 2}, Request{Request::Kind::Quit, 0},
                            Request{Request::Kind::Hello, 0}}) {
        // The text ends in a line break that counts towards kLongestRequest, while parseRequest
        // takes the line without it; hence the cut before parsing.
        const std::string line = requestLine(r);
        ASSERT_EQ(line.back(), '\n');
        EXPECT_LE(line.size(), kLongestRequest);
        EXPECT_EQ(parseRequest(line.substr(0, line.size() - 1)), r) << line;
    }
}

TEST(InstanceLockTest, OneHolderAtATimeAndFreeAgainWhenItGoes) {
    const TempDir dir;
    const std::string path = dir.file("quorel-x.lock");
    auto first = InstanceLock::tryAcquire(path);
    ASSERT_TRUE(first);
    // Asked by the same process, so the lock has to belong to its holder object. A POSIX record
    // lock belongs to the process and would be granted a second time here.
    EXPECT_FALSE(InstanceLock::tryAcquire(path));
    first.reset();
    // The lock taken here is a temporary and is gone at the end of the statement.
    EXPECT_TRUE(InstanceLock::tryAcquire(path));
}

TEST(InstanceLockTest, ASymlinkInTheLocksPlaceIsRefused) {
    const TempDir dir;
    const std::string target = dir.file("elsewhere");
    test::writeFile(target, "keep");
    ASSERT_EQ(::symlink(target.c_str(), dir.file("quorel-x.lock").c_str()), 0);
    // An exception and not an empty result: empty means that another instance holds the lock,
    // while this is a place that cannot be used.
    EXPECT_THROW(InstanceLock::tryAcquire(dir.file("quorel-x.lock")), std::runtime_error);
    // The target keeps its content, so the attempt did not empty it through the link.
    EXPECT_EQ(test::readFile(target), "keep");
}

TEST(ListeningSocketTest, AStaleSocketIsTakenOverAndTheNewOneIsPrivateAndAnswers) {
    const TempDir dir;
    const std::string path = dir.file("quorel-x.socket");
    leaveSocketFile(path);
    // A socket file nobody listens on must read the same as no file at all, or a caller would wait
    // for an instance that was killed.
    EXPECT_EQ(sendRequest(path, Request{}, 500ms).kind, SendResult::Kind::NoInstance);

    // Binding fails where a file exists already, so taking over means that the stale socket is
    // removed first.
    const ListeningSocket socket(path);
    struct stat info = {};
    // lstat looks at the entry itself, so a symbolic link to a socket would not pass.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // Plays the resident program. sendRequest waits for its answer in the test's own thread, so
    // the other side needs one of its own.
    std::thread answering([&] {
        int client = -1;
        // Up to 200 tries 10 ms apart come to about 2 seconds, the limit given to the client.
        // After that the thread gives up, so the join below returns even if no client came.
        for (int i = 0; i < 200 && client < 0; ++i) {
            client = ::accept(socket.fd(), nullptr, nullptr);
            if (client < 0) std::this_thread::sleep_for(10ms);
        }
        if (client < 0) return;
        char buffer[32];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // An error or a closed connection gives an empty text, which is answered with "wrong" and
        // fails the check on the answer.
        const std::string got(buffer, n > 0 ? static_cast<size_t>(n) : 0);
        const std::string answer = got == "menu 2\n" ? "ok\n" : "wrong\n";
        ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(client);
    });
    const SendResult result = sendRequest(path, Request{Request::Kind::Menu, 2}, 2s);
    // Joined before the checks and before `socket` is destroyed, since the thread uses its
    // descriptor; a thread destroyed while still joinable would end the program.
    answering.join();
    EXPECT_EQ(result.kind, SendResult::Kind::Answered);
    // The answer went out as "ok\n"; the client hands it over without the line break.
    EXPECT_EQ(result.answer, "ok");
}

TEST(ListeningSocketTest, RemovesItsSocketAtTheEndButNotOneThatReplacedIt) {
    const TempDir dir;
    const std::string path = dir.file("quorel-x.socket");
    { const ListeningSocket socket(path); }
    EXPECT_FALSE(test::exists(path));
    {
        const ListeningSocket socket(path);
        // The path now leads to a file the object did not make. Its destructor has to compare what
        // stands there with what it bound, as unlinking by name would delete another's file.
        ASSERT_EQ(::unlink(path.c_str()), 0);
        test::writeFile(path, "another's");
    }
    EXPECT_EQ(test::readFile(path), "another's");
}

TEST(ListeningSocketTest, SomethingElseAtThePathIsLeftAsItIsAndRefused) {
    const TempDir dir;
    const std::string path = dir.file("quorel-x.socket");
    test::writeFile(path, "not a socket");
    // The braces matter: with parentheses the statement would declare a variable named path
    // instead of constructing a socket from it.
    EXPECT_THROW(ListeningSocket{path}, std::runtime_error);
    EXPECT_EQ(test::readFile(path), "not a socket");
}

TEST(ListeningSocketTest, AnotherUsersSocketIsRefusedAndNotSentTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a socket to another user needs root";
    const TempDir dir;
    const std::string path = dir.file("quorel-x.socket");
    const ListeningSocket socket(path);
    // Given away once it is listening, so the owner is the one thing that can make the client
    // refuse it.
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    EXPECT_EQ(sendRequest(path, Request{Request::Kind::Quit, 0}, 500ms).kind,
              SendResult::Kind::Foreign);
    // A connection waits in the queue from the moment the client connects, so an accept that finds
    // nothing shows that the client judged the owner before connecting. This needs a descriptor on
    // which accept does not wait.
    const int pending = ::accept(socket.fd(), nullptr, nullptr);
    EXPECT_LT(pending, 0) << "the client connected to another user's socket";
    ASSERT_EQ(::chown(path.c_str(), 0, 0), 0);  // ours again, so the destructor may remove it
}

TEST(ListeningSocketTest, NothingListeningMeansNoInstance) {
    const TempDir dir;
    EXPECT_EQ(sendRequest(dir.file("none.socket"), Request{}, 500ms).kind,
              SendResult::Kind::NoInstance);
}

// These tests change the environment of the whole process, so the fixture keeps the old value and
// puts it back for the tests after it.
class RuntimeDirectoryTest : public ::testing::Test {
protected:
    RuntimeDirectoryTest() {
        // Copied into a string, because the pointer from getenv need not survive the setenv calls
        // of the test.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    }
    ~RuntimeDirectoryTest() override {
        // A variable that was not set is removed again rather than left empty.
        if (saved_)
            ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
        else
            ::unsetenv("XDG_RUNTIME_DIR");
    }
    std::optional<std::string> saved_;
};

// XDG_RUNTIME_DIR as a session may leave it, and where the socket goes.
struct RuntimeCase {
    const char* name;
    // Makes what XDG_RUNTIME_DIR names inside `dir` and gives its value.
    std::function<std::string(const TempDir& dir)> make;
    // Used as the folder it leads to; otherwise refused with this fault.
    std::optional<std::string> fault;
    // For rows that give a folder to another user; without root they are skipped.
    bool needsRoot = false;
};

std::string folderWithMode(const TempDir& dir, mode_t mode) {
    const std::string path = dir.file("runtime");
    // Made private first and then given its exact mode by chmod: mkdir with 0777 under a umask of
    // 022 would give 0755, and the row would test something else.
    EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);  // past the umask
    return path;
}

class RuntimeFolders : public RuntimeDirectoryTest,
                       public ::testing::WithParamInterface<RuntimeCase> {};

TEST_P(RuntimeFolders, OnlyAFolderOfThisUserThatNoOneElseMayWriteIsUsed) {
    const RuntimeCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "giving a folder away needs root";
    const TempDir dir;
    const std::string value = c.make(dir);
    ::setenv("XDG_RUNTIME_DIR", value.c_str(), 1);
    const RuntimeFolder folder = runtimeFolder();
    // Built from the effective user id, so each user falls back to a folder of their own.
    const std::string own = "/tmp/quorel-" + std::to_string(::geteuid());
    if (!c.fault) {
        // The rows with a trailing slash and with a link expect this path too, so the folder is
        // given in its resolved form.
        EXPECT_EQ(folder.path, dir.file("runtime"));
        EXPECT_EQ(folder.warning, "");
        return;
    }
    EXPECT_EQ(folder.path, own);
    // The value appears as it was set, not resolved. For the relative row and user 0 the text is
    // "XDG_RUNTIME_DIR relative/folder is not an absolute path; using /tmp/quorel-0 instead".
    EXPECT_EQ(folder.warning,
              "XDG_RUNTIME_DIR " + value + " " + *c.fault + "; using " + own + " instead");
}

INSTANTIATE_TEST_SUITE_P(
    , RuntimeFolders,
    ::testing::Values(
        RuntimeCase{"Private", [](const TempDir& d) { return folderWithMode(d, 0700); }, {}},
        // Others may look, but the socket and the lock are this user's alone.
        RuntimeCase{
            "ReadableByOthers", [](const TempDir& d) { return folderWithMode(d, 0755); }, {}},
        RuntimeCase{"WithATrailingSlash",
                    [](const TempDir& d) { return folderWithMode(d, 0700) + "/"; },
                    {}},
        RuntimeCase{"ALinkToAPrivateFolder",
                    [](const TempDir& d) {
                        const std::string link = d.file("link");
                        EXPECT_EQ(::symlink(folderWithMode(d, 0700).c_str(), link.c_str()), 0);
                        return link;
                    },
                    {}},
        RuntimeCase{"WorldWritable", [](const TempDir& d) { return folderWithMode(d, 0777); },
                    "is writable by other users (mode 0777)"},
        RuntimeCase{"StickyWorldWritable",
                    [](const TempDir& d) { return folderWithMode(d, 01777); },
                    "is writable by other users (mode 1777)"},
        RuntimeCase{"GroupWritable", [](const TempDir& d) { return folderWithMode(d, 0770); },
                    "is writable by other users (mode 0770)"},
        RuntimeCase{"ALinkToAWorldWritableFolder",
                    [](const TempDir& d) {
                        const std::string link = d.file("link");
                        // The link is followed before judging: the mode in the message is that of
                        // the folder it leads to.
                        EXPECT_EQ(::symlink(folderWithMode(d, 0777).c_str(), link.c_str()), 0);
                        return link;
                    },
                    "is writable by other users (mode 0777)"},
        RuntimeCase{"AFile",
                    [](const TempDir& d) {
                        test::writeFile(d.file("runtime"), "");
                        return d.file("runtime");
                    },
                    "is not a folder"},
        RuntimeCase{"Missing", [](const TempDir& d) { return d.file("runtime"); },
                    "cannot be used: No such file or directory"},
        RuntimeCase{"Relative", [](const TempDir&) { return std::string("relative/folder"); },
                    "is not an absolute path"},
        RuntimeCase{"AnotherUsers",
                    [](const TempDir& d) {
                        const std::string path = folderWithMode(d, 0700);
                        // The mode is 0700, good in itself, so the owner alone is the reason for
                        // the refusal.
                        EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
                        return path;
                    },
                    "belongs to another user (uid 65534)", true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(RuntimeDirectoryTest, UnsetOrEmptyIsThePrivateFolderMadeWithoutAWord) {
    const std::string own = "/tmp/quorel-" + std::to_string(::geteuid());
    ::setenv("XDG_RUNTIME_DIR", "", 1);
    EXPECT_EQ(runtimeFolder().path, own);
    // The folder may exist by now from the call before, and finding it must be as silent as making
    // it.
    EXPECT_EQ(runtimeFolder().warning, "");
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(runtimeFolder().path, own);
    EXPECT_EQ(runtimeFolder().warning, "");
    struct stat info = {};
    // Looked at without following links, so a link planted under this name would not count as the
    // folder.
    ASSERT_EQ(::lstat(own.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace quorel::os
