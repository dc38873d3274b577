#include "platform/x11/x11_dock_keeper.h"

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_device_pixels.h"

namespace quorel::x11 {

namespace {

// The events of one change (a window manager adopting the window unmaps,
// reparents and maps it) come close together: the window is checked once they
// are in.
constexpr int kSettleMs = 50;
// A window manager that is starting up may drop a map request: while the
// window is not back, the request is made again this often. Nothing runs
// while the window is where it belongs.
constexpr int kRemapMs = 250;
const char* const kKeeperName = "quorel-dock-keeper";
// The first mutter that keeps a new window from the focus only when windows
// above others cover most of it.
constexpr int kMutterCoveringOnlyMostly = 47;

class DockKeeper : public QObject, public QAbstractNativeEventFilter {
public:
    DockKeeper(QWidget& window, xcb_connection_t* connection)
        : QObject(&window), window_(&window), connection_(connection) {
        setObjectName(QLatin1String(kKeeperName));
        id_ = static_cast<xcb_window_t>(window.winId());
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
        const auto atoms =
            internAtoms<5>(connection_, {"_NET_SUPPORTING_WM_CHECK", "MANAGER", "_NET_WM_STATE",
                                         "_NET_WM_STATE_ABOVE", "_MUTTER_VERSION"});
        supportingCheck_ = atoms[0];
        manager_ = atoms[1];
        netWmState_ = atoms[2];
        above_ = atoms[3];
        mutterVersion_ = atoms[4];
        watchRoot();
        check_.setSingleShot(true);
        connect(&check_, &QTimer::timeout, this, &DockKeeper::checkOnce);
        window.installEventFilter(this);
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~DockKeeper() override {
        if (QCoreApplication::instance() != nullptr)
            QCoreApplication::instance()->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message,
                           qintptr* /*result*/) override {
        if (eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        switch (event->response_type & 0x7f) {
            case XCB_PROPERTY_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
                if (e->window == root_ && e->atom == supportingCheck_) windowManagerCame();
                break;
            }
            case XCB_CLIENT_MESSAGE: {
                // A new window manager announces itself this way (ICCCM 2.8).
                const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
                if (e->window == root_ && e->type == manager_) windowManagerCame();
                break;
            }
            case XCB_REPARENT_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
                if (e->window == id_) watch();
                break;
            }
            case XCB_UNMAP_NOTIFY: {
                const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
                if (e->window == id_) watch();
                break;
            }
            case XCB_MAP_NOTIFY: {
                // Mapped by a window manager, which may have placed it anew.
                const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
                if (e->window == id_) watch();
                break;
            }
            default:
                break;
        }
        return false;
    }

    void holdAt(const QRect& devicePixels) {
        held_ = devicePixels;
        if (window_->isVisible()) reassert();
        watch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) watch();
        return QObject::eventFilter(watched, event);
    }

private:
    // The root window's PropertyNotify and the MANAGER message need the
    // program's own selection on the root; what Qt selected there is kept.
    void watchRoot() {
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_,
                                            xcb_get_window_attributes(connection_, root_), nullptr),
            &std::free);
        if (!attributes) return;
        const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE |
                                   XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        if (mask != attributes->your_event_mask)
            xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
    }

    void windowManagerCame() { watch(); }

    // After each change the above-others state is asked for once, if missing
    // (or, under mutter before 47, to be dropped, if there).
    void watch() {
        aboveAsked_ = false;
        check_.start(kSettleMs);
        // Qt maps and sizes the window in its own terms; the first check
        // follows as soon as the event loop runs, not a whole interval later.
        QTimer::singleShot(0, this, [this] {
            if (window_ && window_->isVisible()) reassert();
        });
    }

    // Where the window is to be on the X server, at least 1 x 1.
    QRect wantedPlace() const {
        QRect wanted = held_.value_or(window_->geometry());
        if (!held_) {
            const QScreen* screen = screenCornered(*window_, wanted.topLeft());
            if (screen != nullptr) wanted = toDevicePixels(wanted, *screen);
        }
        wanted.setSize(wanted.size().expandedTo(QSize(1, 1)));
        return wanted;
    }

    void checkOnce() {
        if (!window_ || !window_->isVisible()) return;
        // While the window is not mapped, the request is made again: the
        // program is of no use without it. A place or a state the window
        // manager will not give is asked for again at its next event only.
        if (!reassert()) check_.start(kRemapMs);
    }

    // False while the window is not mapped.
    bool reassert() {
        const Owned<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection_,
                                            xcb_get_window_attributes(connection_, id_), nullptr),
            &std::free);
        if (!attributes) return true;  // gone: nothing to keep
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            // Mapping an unmapped window asks the window manager anew.
            xcb_map_window(connection_, id_);
            xcb_flush(connection_);
            return false;
        }
        const QRect wanted = wantedPlace();
        const Owned<xcb_translate_coordinates_reply_t> origin(
            xcb_translate_coordinates_reply(
                connection_, xcb_translate_coordinates(connection_, id_, root_, 0, 0), nullptr),
            &std::free);
        const Owned<xcb_get_geometry_reply_t> size(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id_), nullptr),
            &std::free);
        if (origin && size &&
            QRect(origin->dst_x, origin->dst_y, size->width, size->height) != wanted) {
            if (held_) allowAnySize(wanted);
            const std::uint32_t values[] = {static_cast<std::uint32_t>(wanted.x()),
                                            static_cast<std::uint32_t>(wanted.y()),
                                            static_cast<std::uint32_t>(wanted.width()),
                                            static_cast<std::uint32_t>(wanted.height())};
            xcb_configure_window(connection_, id_,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 values);
        }
        if (!aboveAsked_) {
            const bool above = wantsAboveState();
            if (hasAboveState() != above) askForAboveState(above);
            aboveAsked_ = true;
        }
        xcb_flush(connection_);
        return true;
    }

    // Qt asks window managers for sizes in steps of its scale factor
    // (WM_NORMAL_HINTS), in which a place held in device pixels may not lie;
    // the hints say the place and nothing of steps.
    void allowAnySize(const QRect& place) {
        constexpr std::uint32_t kUserPosition = 1, kUserSize = 2, kProgramPosition = 4,
                                kProgramSize = 8, kGravity = 512, kStaticGravity = 10;
        std::array<std::uint32_t, 18> hints{};
        hints[0] = kUserPosition | kUserSize | kProgramPosition | kProgramSize | kGravity;
        hints[1] = static_cast<std::uint32_t>(place.x());
        hints[2] = static_cast<std::uint32_t>(place.y());
        hints[3] = static_cast<std::uint32_t>(place.width());
        hints[4] = static_cast<std::uint32_t>(place.height());
        hints[17] = kStaticGravity;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<std::uint32_t>(hints.size()),
                            hints.data());
    }

    bool hasAboveState() {
        const Owned<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, id_, netWmState_, XCB_ATOM_ATOM, 0, 64), nullptr),
            &std::free);
        if (!reply) return true;
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count =
            xcb_get_property_value_length(reply.get()) / static_cast<int>(sizeof(xcb_atom_t));
        for (int i = 0; i < count; ++i)
            if (atoms[i] == above_) return true;
        return false;
    }

    // mutter layers a dock above ordinary windows by itself, and before 47
    // a window above others that a new window would overlap where it is
    // first mapped (the top left corner, before it is placed), by a single
    // pixel, kept that window from the focus and under the focused one: with
    // the strip above others, every program the user started opened behind.
    // (From 47 on, only a window mostly covered is kept so.) mutter names
    // itself by its version on its check window, as GNOME Shell does.
    bool wantsAboveState() {
        const Owned<xcb_get_property_reply_t> check(
            xcb_get_property_reply(
                connection_,
                xcb_get_property(connection_, 0, root_, supportingCheck_, XCB_ATOM_WINDOW, 0, 1),
                nullptr),
            &std::free);
        if (!check || xcb_get_property_value_length(check.get()) < 4) return true;
        const xcb_window_t manager =
            *static_cast<const xcb_window_t*>(xcb_get_property_value(check.get()));
        const Owned<xcb_get_property_reply_t> version(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, manager, mutterVersion_,
                                                    XCB_GET_PROPERTY_TYPE_ANY, 0, 8),
                                   nullptr),
            &std::free);
        if (!version || version->type == XCB_ATOM_NONE) return true;
        const std::string text(static_cast<const char*>(xcb_get_property_value(version.get())),
                               static_cast<size_t>(xcb_get_property_value_length(version.get())));
        int major = 0;
        for (const char c : text) {
            if (c < '0' || c > '9') break;
            major = major * 10 + (c - '0');
        }
        return major >= kMutterCoveringOnlyMostly;
    }

    // EWMH: a mapped window asks the window manager for a state change.
    void askForAboveState(bool add) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id_;
        message.type = netWmState_;
        message.data.data32[0] = add ? 1 : 0;  // _NET_WM_STATE_ADD, _NET_WM_STATE_REMOVE
        message.data.data32[1] = above_;
        message.data.data32[3] = 1;  // from a normal application
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    }

    QPointer<QWidget> window_;
    xcb_connection_t* connection_;
    xcb_window_t id_ = 0;
    xcb_window_t root_ = 0;
    xcb_atom_t supportingCheck_ = XCB_ATOM_NONE;
    xcb_atom_t manager_ = XCB_ATOM_NONE;
    xcb_atom_t netWmState_ = XCB_ATOM_NONE;
    xcb_atom_t above_ = XCB_ATOM_NONE;
    xcb_atom_t mutterVersion_ = XCB_ATOM_NONE;
    std::optional<QRect> held_;
    QTimer check_;
    bool aboveAsked_ = false;
};

}  // namespace

void keepDockInPlace(QWidget& window) {
    xcb_connection_t* const connection = connectionOrNull();
    if (connection == nullptr) return;
    new DockKeeper(window, connection);  // owned by the window
}

void holdDockAt(QWidget& window, const QRect& devicePixels) {
    if (auto* keeper = dynamic_cast<DockKeeper*>(
            window.findChild<QObject*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly)))
        keeper->holdAt(devicePixels);
}

}  // namespace quorel::x11
