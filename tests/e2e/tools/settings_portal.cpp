// Stands in for the desktop portal's settings: owns
// org.freedesktop.portal.Desktop on the session bus and answers Read and
// ReadOne of org.freedesktop.portal.Settings for org.freedesktop.appearance
// color-scheme with its value (0 no preference, 1 dark, 2 light). A call of
// org.quorel.tests.SetColorScheme(u) changes the value and emits
// SettingChanged, as a desktop does when the user switches. Each call it
// receives is appended to FILE, a line of its method, group and key; FILE is
// made, empty, once the name is owned. Ends on SIGTERM.
//
// Usage: e2e_settings_portal FILE VALUE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>

#include <cstdio>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kTests = QStringLiteral("org.quorel.tests");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

class Portal : public QDBusVirtualObject {
public:
    Portal(QString file, uint value) : file_(std::move(file)), value_(value) {}

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == kTests && message.member() == QLatin1String("SetColorScheme") &&
            arguments.size() == 1) {
            value_ = arguments[0].toUInt();
            record(message.member(), QString::number(value_), {});
            connection.send(message.createReply());
            QDBusMessage changed =
                QDBusMessage::createSignal(kPath, kSettings, QStringLiteral("SettingChanged"));
            changed << kGroup << kKey << QVariant::fromValue(QDBusVariant(value_));
            connection.send(changed);
            return true;
        }
        if (message.interface() != kSettings || arguments.size() != 2) return false;
        const QString group = arguments[0].toString();
        const QString key = arguments[1].toString();
        record(message.member(), group, key);
        if (group != kGroup || key != kKey) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                         "Requested setting not found"));
            return true;
        }
        const QVariant value = QVariant::fromValue(QDBusVariant(value_));
        if (message.member() == QLatin1String("ReadOne")) {
            connection.send(message.createReply(value));
            return true;
        }
        if (message.member() == QLatin1String("Read")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
            return true;
        }
        return false;
    }

private:
    void record(const QString& member, const QString& group, const QString& key) {
        QFile out(file_);
        if (!out.open(QIODevice::Append)) return;
        out.write((member + QLatin1Char(' ') + group + QLatin1Char(' ') + key + QLatin1Char('\n'))
                      .toUtf8());
    }
    QString file_;
    uint value_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: e2e_settings_portal FILE VALUE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    Portal portal(file, QString::fromLocal8Bit(argv[2]).toUInt());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerVirtualObject(kPath, &portal) || !bus.registerService(kService)) {
        std::fprintf(stderr, "settings_portal: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QFile ready(file);
    if (!ready.open(QIODevice::WriteOnly)) return 1;
    ready.close();
    return QCoreApplication::exec();
}
