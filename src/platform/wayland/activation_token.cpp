#include "platform/wayland/activation_token.h"

#include <qpa/qplatformnativeinterface.h>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <string>
#include <utility>

#include "platform/wayland/globals.h"
#include "platform/wayland/protocols.h"
#include "platform/window_system.h"

namespace quorel::wayland {

namespace {

// One request: answered once, by the compositor's token or by the bound.
struct Request {
    xdg_activation_token_v1* token = nullptr;
    std::function<void(LaunchActivation)> ready;

    void answer(const std::string& value) {
        if (token != nullptr) {
            xdg_activation_token_v1_destroy(token);
            token = nullptr;
        }
        if (!ready) return;
        LaunchActivation activation;
        if (!value.empty()) {
            activation.environment = {"XDG_ACTIVATION_TOKEN=" + value,
                                      "DESKTOP_STARTUP_ID=" + value};
        }
        std::exchange(ready, nullptr)(std::move(activation));
    }
};

void done(void* data, xdg_activation_token_v1* /*token*/, const char* value) {
    // The request owns itself until it is answered; the bound's timer holds it too.
    static_cast<Request*>(data)->answer(value != nullptr ? value : "");
}

constexpr xdg_activation_token_v1_listener kTokenListener = {done};

// Qt's serial of the latest input it received (a click, a key), 0 when none.
std::uint32_t latestInputSerial(QPlatformNativeInterface& native) {
    return static_cast<std::uint32_t>(
        reinterpret_cast<quintptr>(native.nativeResourceForIntegration("serial")));
}

}  // namespace

void askActivationToken(const Globals& bound, QWidget& window,
                        std::function<void(LaunchActivation)> ready) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    QWindow* const handle = window.windowHandle();
    if (bound.activation == nullptr || native == nullptr || handle == nullptr) {
        QTimer::singleShot(0, qGuiApp, [ready = std::move(ready)] { ready({}); });
        return;
    }
    auto request = std::make_shared<Request>();
    request->ready = std::move(ready);
    request->token = xdg_activation_v1_get_activation_token(bound.activation);
    xdg_activation_token_v1_add_listener(request->token, &kTokenListener, request.get());
    if (const std::uint32_t serial = latestInputSerial(*native); serial != 0 && bound.seat)
        xdg_activation_token_v1_set_serial(request->token, serial, bound.seat);
    if (auto* surface =
            static_cast<wl_surface*>(native->nativeResourceForWindow("surface", handle)))
        xdg_activation_token_v1_set_surface(request->token, surface);
    xdg_activation_token_v1_commit(request->token);
    wl_display_flush(bound.display);
    // The timer keeps the request alive until the bound; the token's answer
    // comes on Qt's queue before it, or is dropped with the token.
    QTimer::singleShot(kActivationBoundMs, qGuiApp, [request] { request->answer({}); });
}

}  // namespace quorel::wayland
