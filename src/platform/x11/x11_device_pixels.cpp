#include "platform/x11/x11_device_pixels.h"

#include <qpa/qplatformscreen.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace quorel::x11 {

QRect deviceGeometryOf(const QScreen& screen) {
    // Qt's logical size of a monitor is its device size divided and
    // rounded: the device size cannot be told back from it, so it is read
    // where Qt keeps it.
    if (const QPlatformScreen* platformScreen = screen.handle()) return platformScreen->geometry();
    return screen.geometry();
}

QRect toDevicePixels(const QRect& logical, const QScreen& screen) {
    const QPoint origin = screen.geometry().topLeft();
    const qreal factor = screen.devicePixelRatio();
    const auto scaled = [factor](int value) {
        return static_cast<int>(std::lround(value * factor));
    };
    const QPoint from = logical.topLeft() - origin;
    return QRect(origin.x() + scaled(from.x()), origin.y() + scaled(from.y()),
                 scaled(logical.width()), scaled(logical.height()));
}

const QScreen* screenCornered(const QWidget& window, QPoint logical) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().topLeft() == logical) return screen;
    if (const QScreen* holding = QGuiApplication::screenAt(logical)) return holding;
    return window.screen();
}

}  // namespace quorel::x11
