// The client side of `quorel --menu N` and `quorel --quit`: the built program
// sends the request to a listening instance without the toolkit in the
// process, and ends with the status and the words of its manual.
#include <elf.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/descriptor.h"
#include "platform/linux/instance_channel.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using test::paramName;
using test::readFile;
using test::TempDir;

// The types of the program file's segments, read from its ELF program
// headers; nothing when the file is no 64-bit ELF file.
std::vector<Elf64_Word> segmentTypes(const std::string& file) {
    const std::string bytes = readFile(file);
    std::vector<Elf64_Word> types;
    if (bytes.size() < sizeof(Elf64_Ehdr) || bytes.compare(0, SELFMAG, ELFMAG) != 0 ||
        bytes[EI_CLASS] != ELFCLASS64)
        return types;
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (size_t i = 0; i < header.e_phnum; ++i) {
        const size_t at = header.e_phoff + i * header.e_phentsize;
        if (at + sizeof(Elf64_Phdr) > bytes.size()) break;
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + at, sizeof segment);
        types.push_back(segment.p_type);
    }
    return types;
}

// The front is linked statically: no dynamic loader is named, so no library,
// the toolkit least of all, is loaded before it sends its request.
TEST(QuorelFront, LoadsNoLibrary) {
    const std::vector<Elf64_Word> types = segmentTypes(QUOREL_FRONT);
    ASSERT_NE(std::find(types.begin(), types.end(), Elf64_Word{PT_LOAD}), types.end())
        << "no program headers read from " << QUOREL_FRONT;
    EXPECT_EQ(std::find(types.begin(), types.end(), Elf64_Word{PT_INTERP}), types.end())
        << QUOREL_FRONT << " names a dynamic loader";
    EXPECT_EQ(std::find(types.begin(), types.end(), Elf64_Word{PT_DYNAMIC}), types.end())
        << QUOREL_FRONT << " has a dynamic section";
}

struct Outcome {
    int status = -1;
    std::string err;
};

// Runs the built program (or a copy of it) with the arguments, on display
// :77 whose instance listens in `runtime`.
Outcome runFront(const std::vector<std::string>& arguments, const TempDir& runtime,
                 const std::string& program = QUOREL_FRONT) {
    const std::string errFile = runtime.file("stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("DISPLAY", ":77", 1);
        ::unsetenv("WAYLAND_DISPLAY");
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        if (std::freopen(errFile.c_str(), "w", stderr) == nullptr) ::_exit(126);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    int raw = 0;
    ::waitpid(child, &raw, 0);
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, readFile(errFile)};
}

// One connection answered as an instance does: the request's line is kept,
// the answer (none: the connection is closed without one) goes back.
std::string serveOnce(const os::ListeningSocket& socket, const std::optional<std::string>& answer) {
    pollfd ready{socket.fd(), POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return "(no connection)";
    Descriptor connection(::accept4(socket.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    std::string line;
    char c = 0;
    while (line.size() < os::kLongestRequest && ::recv(connection.get(), &c, 1, 0) == 1) {
        line += c;
        if (c == '\n') break;
    }
    if (answer) ::send(connection.get(), answer->data(), answer->size(), MSG_NOSIGNAL);
    return line;
}

struct ClientCase {
    const char* rule;
    std::vector<std::string> arguments;
    std::optional<std::string> answer;  // none: no instance listens
    const char* sent;
    int status;
    const char* message;  // on standard error, after "quorel: "
    friend void PrintTo(const ClientCase& row, std::ostream* out) { *out << row.rule; }
};

class ClientSends : public ::testing::TestWithParam<ClientCase> {};

TEST_P(ClientSends, TheRequestAndEndsAsTheManualSays) {
    const ClientCase& row = GetParam();
    const TempDir runtime;
    const os::InstancePaths paths = os::instancePaths(runtime.path(), ":77");
    std::optional<os::ListeningSocket> socket;
    std::string received;
    std::thread instance;
    if (row.answer) {
        socket.emplace(paths.socket);
        instance = std::thread([&] { received = serveOnce(*socket, *row.answer + "\n"); });
    }
    const Outcome outcome = runFront(row.arguments, runtime);
    if (instance.joinable()) instance.join();
    EXPECT_EQ(received, row.sent);
    EXPECT_EQ(outcome.status, row.status);
    EXPECT_EQ(outcome.err,
              row.message[0] == '\0' ? "" : std::string("quorel: ") + row.message + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ClientSends,
    ::testing::Values(
        ClientCase{"menu 2 is sent and ok ends with 0", {"--menu", "2"}, "ok", "menu 2\n", 0, ""},
        ClientCase{"menu=3 is the same request", {"--menu=3"}, "ok", "menu 3\n", 0, ""},
        ClientCase{"one dash is the same option", {"-menu", "1"}, "ok", "menu 1\n", 0, ""},
        ClientCase{"quit is sent", {"--quit"}, "ok", "quit\n", 0, ""},
        ClientCase{"a busy instance ends with 1",
                   {"--menu", "1"},
                   "busy",
                   "menu 1\n",
                   1,
                   "Quorel on display :77 is busy with a dialog or a menu; nothing was done"},
        ClientCase{"no instance ends with 1",
                   {"--quit"},
                   std::nullopt,
                   "",
                   1,
                   "Quorel is not running on display :77; start it with quorel"}),
    [](const auto& row) { return paramName(row.param.rule); });

// An instance that takes the line and closes without a word.
TEST(ClientSendsTo, AnInstanceThatClosesWithoutAnswerEndsWithOne) {
    const TempDir runtime;
    const os::ListeningSocket socket(os::instancePaths(runtime.path(), ":77").socket);
    std::string received;
    std::thread instance([&] { received = serveOnce(socket, std::nullopt); });
    const Outcome outcome = runFront({"--menu", "1"}, runtime);
    instance.join();
    EXPECT_EQ(received, "menu 1\n");
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "quorel: Quorel on display :77 did not answer\n");
}

// Any other line is the resident program's: the front, copied into a folder
// of its own, becomes the program in quorel-modules/ beside it, which gets
// the arguments and whose status is the front's.
class FrontStarts : public ::testing::Test {
protected:
    FrontStarts() { std::filesystem::copy_file(QUOREL_FRONT, front_); }
    const TempDir runtime_;
    const TempDir folder_;
    const std::string front_ = folder_.file("quorel");
};

TEST_F(FrontStarts, TheResidentProgramBesideItWithTheArguments) {
    std::filesystem::create_directory(folder_.file("quorel-modules"));
    const std::string resident = folder_.file("quorel-modules/quorel");
    test::writeFile(resident, "#!/bin/sh\nprintf '%s|' \"$@\" >&2\nexit 7\n");
    std::filesystem::permissions(resident, std::filesystem::perms::owner_all);
    const Outcome outcome = runFront({"--menu", "4", "two words"}, runtime_, front_);
    EXPECT_EQ(outcome.status, 7);
    EXPECT_EQ(outcome.err, "--menu|4|two words|");
}

TEST_F(FrontStarts, NoResidentProgramAndSaysSo) {
    const Outcome outcome = runFront({}, runtime_, front_);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err.rfind("quorel: cannot start the resident program: " + folder_.path(), 0),
              0u)
        << outcome.err;
    EXPECT_NE(outcome.err.find("No such file or directory"), std::string::npos) << outcome.err;
}

}  // namespace
}  // namespace quorel
