// The Wayland context against a compositor scripted here (libwayland-server
// in a child process, on a socket pair): the seat is bound at the lower of
// the version offered and the version the program is written for, and a
// seat the compositor removes is released (from version 5, where the
// protocol has the request) and forgotten, a seat that comes after it bound
// in its place. No compositor the other tests run can remove a seat.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>

#include "platform/wayland/globals.h"

namespace quorel {
namespace {

// What the scripted compositor saw of its client.
struct Seen {
    wl_display* display = nullptr;
    wl_global* first = nullptr;
    int offered = 0;
    int binds = 0;
    bool released = false;
    wl_listener gone{};
    bool left = false;
};

void seatRequestIgnored(wl_client* /*client*/, wl_resource* /*resource*/, uint32_t /*id*/) {}
void seatReleased(wl_client* /*client*/, wl_resource* resource) {
    static_cast<Seen*>(wl_resource_get_user_data(resource))->released = true;
    wl_resource_destroy(resource);
}
const struct wl_seat_interface kSeat = {seatRequestIgnored, seatRequestIgnored, seatRequestIgnored,
                                        seatReleased};

// The first seat goes as soon as the client has bound it, and a second one
// comes.
void bindSeat(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* const seen = static_cast<Seen*>(data);
    wl_resource* const seat =
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(seat, &kSeat, seen, nullptr);
    if (++seen->binds == 1) {
        wl_global_remove(seen->first);
        wl_global_create(seen->display, &wl_seat_interface, seen->offered, seen, bindSeat);
    }
}

void clientGone(wl_listener* listener, void* /*data*/) {
    Seen* seen = wl_container_of(listener, seen, gone);
    seen->left = true;
}

// Serves `fd` until the client leaves; exits 0 when it released the first
// seat and bound the second, 1 when it bound the second without releasing,
// 2 otherwise.
[[noreturn]] void serve(int fd, int offeredVersion) {
    Seen seen;
    seen.display = wl_display_create();
    seen.offered = offeredVersion;
    seen.first =
        wl_global_create(seen.display, &wl_seat_interface, offeredVersion, &seen, bindSeat);
    wl_client* const client = wl_client_create(seen.display, fd);
    seen.gone.notify = clientGone;
    wl_client_add_destroy_listener(client, &seen.gone);
    wl_event_loop* const loop = wl_display_get_event_loop(seen.display);
    // Ten seconds at most.
    for (int turn = 0; turn < 100 && !seen.left; ++turn) {
        wl_display_flush_clients(seen.display);
        wl_event_loop_dispatch(loop, 100);
    }
    const int code = seen.binds == 2 ? (seen.released ? 0 : 1) : 2;
    std::_Exit(code);
}

struct SeatCase {
    const char* name;
    int offered;
    std::uint32_t bound;
    int serverExit;  // serve()'s code
};
void PrintTo(const SeatCase& row, std::ostream* out) { *out << row.name; }

class WaylandContext : public ::testing::TestWithParam<SeatCase> {};

TEST_P(WaylandContext, ARemovedSeatIsReleasedAndTheNextBound) {
    const SeatCase& row = GetParam();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    const pid_t server = ::fork();
    ASSERT_GE(server, 0);
    if (server == 0) {
        ::close(fds[1]);
        serve(fds[0], row.offered);
    }
    ::close(fds[0]);
    wl_display* const display = wl_display_connect_to_fd(fds[1]);
    ASSERT_NE(display, nullptr);
    {
        wayland::Context context(display);
        ASSERT_NE(context.globals().seat, nullptr) << "the offered seat was not bound";
        EXPECT_EQ(context.globals().seatVersion, row.bound);
        EXPECT_EQ(wl_proxy_get_version(reinterpret_cast<wl_proxy*>(context.globals().seat)),
                  row.bound);
        // The compositor removes the seat once bound and offers another.
        ASSERT_GE(wl_display_roundtrip(display), 0);
        ASSERT_GE(wl_display_roundtrip(display), 0);
        EXPECT_NE(context.globals().seat, nullptr) << "the seat that came was not bound";
        ASSERT_GE(wl_display_roundtrip(display), 0);
    }
    wl_display_disconnect(display);
    int status = 0;
    ASSERT_EQ(::waitpid(server, &status, 0), server);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), row.serverExit)
        << "0: released the removed seat and bound the next; 1: bound the next without "
           "releasing; 2: did not bind the next";
}

INSTANTIATE_TEST_SUITE_P(Versions, WaylandContext,
                         ::testing::Values(SeatCase{"NewerOfferedBindsFiveAndReleases", 7, 5, 0},
                                           SeatCase{"FiveOffered", 5, 5, 0},
                                           // Before version 5 the seat has no release: the proxy
                                           // alone goes.
                                           SeatCase{"OlderOfferedBindsItAndDestroys", 4, 4, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace quorel
