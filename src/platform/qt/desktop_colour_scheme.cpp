#include "platform/qt/desktop_colour_scheme.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <cstdio>

#include "platform/linux/toolkit_colour_scheme.h"
#include "platform/qt/notification.h"

namespace quorel {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
// A portal that is being started by the bus answers within this; one that
// does not leaves the toolkits' settings in force.
constexpr int kAnswerBoundMs = 2000;

// The portal's number: 1 dark, 2 light, anything else no preference.
std::optional<ColourScheme> schemeOfValue(QVariant value) {
    // Read wraps the value in one more variant than ReadOne does.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    bool isNumber = false;
    const uint number = value.toUInt(&isNumber);
    if (!isNumber) return std::nullopt;
    if (number == 1) return ColourScheme::Dark;
    if (number == 2) return ColourScheme::Light;
    return std::nullopt;
}

}  // namespace

DesktopColourScheme::DesktopColourScheme() : toolkit_(os::toolkitColourScheme()) {
    current_ = toolkit_;
    if (!sessionBusGiven()) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    if (!bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                     SLOT(settingChanged(QDBusMessage)))) {
        std::fprintf(stderr,
                     "quorel: the desktop's switches of light and dark are not followed: %s\n",
                     qPrintable(bus.lastError().message()));
    }
    ask(QStringLiteral("ReadOne"));
}

DesktopColourScheme::~DesktopColourScheme() = default;

ColourScheme DesktopColourScheme::current() const { return current_; }

void DesktopColourScheme::watch(std::function<void(ColourScheme)> changed) {
    changed_ = std::move(changed);
}

void DesktopColourScheme::ask(const QString& method) {
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message << kGroup << kKey;
    auto* call = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(message, kAnswerBoundMs), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, method](QDBusPendingCallWatcher* done) { answered(done, method); });
}

void DesktopColourScheme::answered(QDBusPendingCallWatcher* call, const QString& method) {
    call->deleteLater();
    // A signal that came meanwhile is newer than this answer.
    if (changedSinceAsked_) return;
    const QDBusMessage reply = call->reply();
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Portals before version 2 know Read alone.
        if (method == QLatin1String("ReadOne") &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            ask(QStringLiteral("Read"));
        }
        return;
    }
    if (reply.arguments().isEmpty()) return;
    portalSays(schemeOfValue(reply.arguments().constFirst()));
}

void DesktopColourScheme::settingChanged(const QDBusMessage& signal) {
    const QList<QVariant> arguments = signal.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kGroup ||
        arguments[1].toString() != kKey)
        return;
    changedSinceAsked_ = true;
    // "No preference" may mean the user's choice went back to the toolkits:
    // they are read again.
    toolkit_ = os::toolkitColourScheme();
    portalSays(schemeOfValue(arguments[2]));
}

void DesktopColourScheme::portalSays(std::optional<ColourScheme> scheme) {
    portal_ = scheme;
    update();
}

void DesktopColourScheme::update() {
    const ColourScheme now = portal_ ? *portal_ : toolkit_;
    if (now == current_) return;
    current_ = now;
    if (changed_) changed_(current_);
}

}  // namespace quorel
