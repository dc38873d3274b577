// floor-client SOCKET: the asking side of the key binding's floor
// (hotkey.sh), linked statically: one process start, one connection, one
// request and its answer, the least a key binding's program can do.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) >= sizeof(sockaddr_un::sun_path)) return 2;
    const int channel = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, argv[1]);
    if (::connect(channel, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 1;
    if (::write(channel, "menu 1\n", 7) != 7) return 1;
    char answer[8];
    return ::read(channel, answer, sizeof answer) > 0 ? 0 : 1;
}
