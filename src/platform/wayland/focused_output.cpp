#include "platform/wayland/focused_output.h"

#include <qpa/qplatformnativeinterface.h>
#include <sys/mman.h>
#include <unistd.h>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <memory>
#include <utility>

#include "platform/wayland/globals.h"
#include "platform/wayland/protocols.h"

namespace quorel::wayland {

namespace {

// A compositor that never configures the pixel, nor closes it, is given up
// on after this long.
constexpr int kAnswerBoundMs = 1000;
// Round trips after the pixel's first buffer: a compositor may tell the
// output only once it has placed the surface, after the first (sway 1.7).
constexpr int kRoundsAfterBuffer = 3;

// One pixel, all four bytes zero: transparent.
wl_buffer* transparentPixel(wl_shm* shm) {
    const int fd = ::memfd_create("quorel-probe", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    wl_buffer* buffer = nullptr;
    if (::ftruncate(fd, 4) == 0) {
        wl_shm_pool* const pool = wl_shm_create_pool(shm, fd, 4);
        buffer = wl_shm_pool_create_buffer(pool, 0, 1, 1, 4, WL_SHM_FORMAT_ARGB8888);
        wl_shm_pool_destroy(pool);
    }
    ::close(fd);
    return buffer;
}

QScreen* screenOf(wl_output* output) {
    QPlatformNativeInterface* const native = QGuiApplication::platformNativeInterface();
    if (native == nullptr || output == nullptr) return nullptr;
    for (QScreen* const screen : QGuiApplication::screens())
        if (native->nativeResourceForScreen("output", screen) == output) return screen;
    return nullptr;
}

}  // namespace

// The open question: the pixel's surface and role, and whom to tell. Its
// listeners run from Qt's dispatch of the connection; the answer is handed
// on from the event loop, after the pixel is gone.
class OutputProbe {
public:
    OutputProbe(const Globals& bound, FocusedOutput& finder) : bound_(bound), finder_(finder) {
        surface_ = wl_compositor_create_surface(bound.compositor);
        wl_region* const nothing = wl_compositor_create_region(bound.compositor);
        wl_surface_set_input_region(surface_, nothing);
        wl_region_destroy(nothing);
        wl_surface_add_listener(surface_, &kSurfaceListener, this);
        role_ = zwlr_layer_shell_v1_get_layer_surface(
            bound.layerShell, surface_, nullptr, ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "quorel-probe");
        zwlr_layer_surface_v1_add_listener(role_, &kRoleListener, this);
        zwlr_layer_surface_v1_set_size(role_, 1, 1);
        zwlr_layer_surface_v1_set_anchor(
            role_, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
        wl_surface_commit(surface_);
        wl_display_flush(bound.display);
        giveUp_.setSingleShot(true);
        QObject::connect(&giveUp_, &QTimer::timeout, [this] { answer(nullptr); });
        giveUp_.start(kAnswerBoundMs);
    }

    ~OutputProbe() {
        if (round_ != nullptr) wl_callback_destroy(round_);
        zwlr_layer_surface_v1_destroy(role_);
        wl_surface_destroy(surface_);
        if (buffer_ != nullptr) wl_buffer_destroy(buffer_);
        wl_display_flush(bound_.display);
    }

    OutputProbe(const OutputProbe&) = delete;
    OutputProbe& operator=(const OutputProbe&) = delete;

    std::function<void(QScreen*)> found;

private:
    static void entered(void* data, wl_surface* /*surface*/, wl_output* output) {
        static_cast<OutputProbe*>(data)->answer(output);
    }
    static void left(void* /*data*/, wl_surface* /*surface*/, wl_output* /*output*/) {}
#ifdef WL_SURFACE_PREFERRED_BUFFER_SCALE_SINCE_VERSION
    // Sent to a surface of a wl_compositor of version 6 (libwayland 1.22 and
    // later): a listener must take them, the probe needs neither.
    static void preferredScale(void* /*data*/, wl_surface* /*surface*/, int32_t /*factor*/) {}
    static void preferredTransform(void* /*data*/, wl_surface* /*surface*/,
                                   uint32_t /*transform*/) {}
    static constexpr wl_surface_listener kSurfaceListener = {
        .enter = entered,
        .leave = left,
        .preferred_buffer_scale = preferredScale,
        .preferred_buffer_transform = preferredTransform,
    };
#else
    static constexpr wl_surface_listener kSurfaceListener = {.enter = entered, .leave = left};
#endif

    static void configured(void* data, zwlr_layer_surface_v1* role, uint32_t serial,
                           uint32_t /*width*/, uint32_t /*height*/) {
        zwlr_layer_surface_v1_ack_configure(role, serial);
        static_cast<OutputProbe*>(data)->show();
    }
    static void closed(void* data, zwlr_layer_surface_v1* /*role*/) {
        static_cast<OutputProbe*>(data)->answer(nullptr);
    }
    static constexpr zwlr_layer_surface_v1_listener kRoleListener = {configured, closed};

    static void roundDone(void* data, wl_callback* callback, uint32_t /*time*/) {
        auto* const self = static_cast<OutputProbe*>(data);
        wl_callback_destroy(callback);
        self->round_ = nullptr;
        self->nextRound();
    }
    static constexpr wl_callback_listener kRoundListener = {roundDone};

    // Configured: the pixel gets its buffer, and the compositor places it.
    void show() {
        if (answered_ || buffer_ != nullptr) return;
        buffer_ = transparentPixel(bound_.shm);
        if (buffer_ == nullptr) {
            answer(nullptr);
            return;
        }
        wl_surface_attach(surface_, buffer_, 0, 0);
        wl_surface_damage(surface_, 0, 0, 1, 1);
        wl_surface_commit(surface_);
        nextRound();
    }

    void nextRound() {
        if (answered_) return;
        if (rounds_ == kRoundsAfterBuffer) {
            answer(nullptr);
            return;
        }
        ++rounds_;
        round_ = wl_display_sync(bound_.display);
        wl_callback_add_listener(round_, &kRoundListener, this);
        wl_display_flush(bound_.display);
    }

    // Once; the pixel goes and `found` runs from the event loop, not from
    // within the compositor's events.
    void answer(wl_output* output) {
        if (answered_) return;
        answered_ = true;
        giveUp_.stop();
        QPointer<QScreen> screen = screenOf(output);
        QTimer::singleShot(0, &finder_.queue_,
                           [finder = &finder_, screen] { finder->answered(screen); });
    }

    const Globals& bound_;
    FocusedOutput& finder_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* role_ = nullptr;
    wl_buffer* buffer_ = nullptr;
    wl_callback* round_ = nullptr;
    int rounds_ = 0;
    bool answered_ = false;
    QTimer giveUp_;
};

FocusedOutput::FocusedOutput(const Globals& bound) : bound_(bound) {}
FocusedOutput::~FocusedOutput() = default;

bool FocusedOutput::find(std::function<void(QScreen*)> found) {
    if (bound_.layerShell == nullptr || bound_.compositor == nullptr || bound_.shm == nullptr)
        return false;
    if (open_ == nullptr) open_ = std::make_unique<OutputProbe>(bound_, *this);
    open_->found = std::move(found);
    return true;
}

void FocusedOutput::answered(QScreen* screen) {
    std::unique_ptr<OutputProbe> done = std::move(open_);
    if (done == nullptr) return;
    std::function<void(QScreen*)> tell = std::move(done->found);
    done.reset();
    if (tell) tell(screen);
}

}  // namespace quorel::wayland
