#include "app/display_start.h"

#include <unistd.h>

#include <QByteArray>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/wayland/compositor_probe.h"
#include "platform/wayland/layer_shell.h"
#include "platform/wayland/wayland_window_system.h"
#include "platform/x11/display_probe.h"
#include "platform/x11/x11_window_system.h"

namespace quorel {

namespace {

std::optional<std::string> environmentValue(const char* name) {
    const char* const value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// Set once, before the toolkit starts; read by the message handler below.
std::string& socketToRemove() {
    static std::string path;
    return path;
}
std::string& lockToRemove() {
    static std::string path;
    return path;
}
QtMessageHandler& toolkitHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Qt 6.4 ends the program at once (_exit) after its warning that the
// Wayland connection broke, and leaves the instance socket behind. The
// program ends here instead, at that warning: the socket and the lock file
// go, the kernel releases the lock.
void endWhenCompositorGoes(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
    if (message.startsWith(QLatin1String("The Wayland connection"))) {
        const QByteArray line = message.toLocal8Bit();
        std::fprintf(stderr, "Quorel: %s\n", line.constData());
        if (!socketToRemove().empty()) ::unlink(socketToRemove().c_str());
        if (!lockToRemove().empty()) ::unlink(lockToRemove().c_str());
        ::_exit(1);
    }
    if (toolkitHandler() != nullptr) toolkitHandler()(type, context, message);
}

}  // namespace

DisplayChoice chooseDisplay() {
    const DisplayProbes probes{
        [] { return x11::serverAnswers(); },
        [] {
            const wayland::CompositorOffer offer =
                wayland::probeCompositor(environmentValue("WAYLAND_DISPLAY").value_or(""));
            return WaylandOffer{offer.reached, offer.layerShell, offer.windows};
        },
    };
    return chooseDisplayPlatform(environmentValue("QUOREL_PLATFORM"), probes);
}

std::string prepareToolkitFor(DisplayPlatform platform, const InstanceClaim& claim) {
    if (platform == DisplayPlatform::X11) return "xcb";
    wayland::prepareToolkit();
    if (claim.socket) socketToRemove() = claim.socket->path();
    if (claim.lock) lockToRemove() = claim.lock->path();
    toolkitHandler() = qInstallMessageHandler(endWhenCompositorGoes);
    return "wayland";
}

std::unique_ptr<WindowSystem> makeWindowSystem(DisplayPlatform platform) {
    if (platform == DisplayPlatform::X11) return std::make_unique<x11::X11WindowSystem>();
    return std::make_unique<wayland::WaylandWindowSystem>();
}

}  // namespace quorel
