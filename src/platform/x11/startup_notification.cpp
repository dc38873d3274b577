/*
 * Announces a launch as a startup sequence over Qt's X connection and hands the caller the
 * environment entry and the callback that belong to it. The callback and a timer share one
 * Sequence: a failed start ends it at once, otherwise the timer does, and whichever comes second
 * finds it already ended. Without an X11 connection or a library display the result is an empty
 * LaunchActivation, and no sequence is begun.
 */
#include "platform/x11/startup_notification.h"

#include <qpa/qplatformnativeinterface.h>

#include <QGuiApplication>
#include <QTimer>

#include <cctype>
#include <memory>

#include "platform/x11/x11_connection.h"

// Last: it brings Xlib's macros (Status, Bool), which Qt's headers refuse.
#define SN_API_NOT_YET_FROZEN 1
#include <libsn/sn.h>

namespace quorel::x11 {

namespace {

// libstartup-notification's view of Qt's connection, made at the first
// launch and kept for the run.
SnDisplay* startupDisplay(xcb_connection_t* connection) {
    // The connection of the first call is the one kept; a null result is kept too, so later calls
    // do not try again.
    static SnDisplay* const display = sn_xcb_display_new(connection, nullptr, nullptr);
    return display;
}

int screenNumber() {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return 0;
    return static_cast<int>(
        reinterpret_cast<quintptr>(native->nativeResourceForIntegration("x11screen")));
}

// The server's time now, for a choice that came with no stamp of its own.
std::uint32_t serverTimeNow() {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr) return 0;
    return static_cast<std::uint32_t>(
        reinterpret_cast<quintptr>(native->nativeResourceForIntegration("gettimestamp")));
}

// The launchee's part of the id: a word without the id's separators.
std::string idWord(const std::string& name) {
    std::string word;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // Other bytes become one underscore each: "My App/2" gives "My_App_2", and a two-byte
        // UTF-8 letter gives two.
        word += (u < 0x80 && std::isalnum(u) != 0) || c == '-' || c == '.' ? c : '_';
    }
    return word.empty() ? std::string("program") : word;
}

// One sequence, ended once.
class Sequence {
public:
    Sequence(SnDisplay* display, xcb_connection_t* connection, int screen)
        : context_(sn_launcher_context_new(display, screen)), connection_(connection) {}
    ~Sequence() { sn_launcher_context_unref(context_); }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;

    std::string begin(const std::string& name, std::uint32_t time) {
        sn_launcher_context_set_name(context_, name.c_str());
        sn_launcher_context_set_description(context_, name.c_str());
        // The name and description go out with this call, so they are set before it, and the id is
        // there only after it.
        sn_launcher_context_initiate(context_, "quorel", idWord(name).c_str(), time);
        // xcb buffers requests; without the flush the program could start before its sequence is
        // announced.
        xcb_flush(connection_);
        return sn_launcher_context_get_startup_id(context_);
    }
    void end() {
        if (ended_) return;
        ended_ = true;
        sn_launcher_context_complete(context_);
        xcb_flush(connection_);
    }

private:
    SnLauncherContext* context_;
    xcb_connection_t* connection_;
    bool ended_ = false;
};

}  // namespace

LaunchActivation beginStartupSequence(const std::string& name, std::uint32_t time) {
    xcb_connection_t* const connection = connectionOrNull();
    if (connection == nullptr) return {};
    SnDisplay* const display = startupDisplay(connection);
    if (display == nullptr) return {};
    if (time == 0) time = serverTimeNow();
    auto sequence = std::make_shared<Sequence>(display, connection, screenNumber());
    const std::string id = sequence->begin(name, time);
    // The lambda's share keeps the sequence alive until the timeout, even when the caller has
    // dropped the activation.
    QTimer::singleShot(kStartupTimeoutMs, qGuiApp, [sequence] { sequence->end(); });
    LaunchActivation activation;
    activation.environment.push_back("DESKTOP_STARTUP_ID=" + id);
    activation.launched = [sequence](bool started) {
        if (!started) sequence->end();
    };
    return activation;
}

}  // namespace quorel::x11
