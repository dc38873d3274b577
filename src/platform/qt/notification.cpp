/*
 * Sends a desktop notification as a single D-Bus call, after checking that a session bus is named
 * and connected.
 */
#include "platform/qt/notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace quorel {

bool sessionBusGiven() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

void sendNotification(const QString& summary, const QString& body) {
    // Has to come before sessionBus(), which is what would set off the connection attempt.
    if (!sessionBusGiven()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The arguments added below must match the service's signature susssasa{sv}i in order and
    // type, hence the unsigned 0U, which replaces no earlier notification.
    QDBusMessage notify = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    notify << QStringLiteral("Quorel") << 0U << QStringLiteral("quorel") << summary << body
           << QStringList() << QVariantMap() << -1;
    bus.send(notify);
}

}  // namespace quorel
