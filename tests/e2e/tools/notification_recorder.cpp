// Stands in for the desktop's notification service: owns
// org.freedesktop.Notifications on the session bus and appends each Notify
// call it receives to FILE, one line of tab-separated fields: application
// name, icon, summary, body. FILE is made, empty, once the name is owned;
// ends on SIGTERM.
//
// Usage: e2e_notification_recorder FILE
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

// Both calls on the bus and the answers to them pass through one virtual object, which sorts each
// message by interface, member and argument count instead of exposing slots. A true from its
// handler means that a reply has been sent; false leaves the call to QtDBus, which answers with an
// error. main empties the file once at start, and the handler only appends to it.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

class Recorder : public QDBusVirtualObject {
public:
    explicit Recorder(QString file) : file_(std::move(file)) {}

    QString introspect(const QString& /*path*/) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kService) return false;
        const QList<QVariant> arguments = message.arguments();
        // Index 1, the id to replace, is left out of the line, as are actions, hints and timeout
        // at 5 to 7.
        if (message.member() == QLatin1String("Notify") && arguments.size() == 8) {
            QFile out(file_);
            if (!out.open(QIODevice::Append)) return false;
            const QStringList fields{arguments[0].toString(), arguments[2].toString(),
                                     arguments[3].toString(), arguments[4].toString()};
            out.write((fields.join(QLatin1Char('\t')) + QLatin1Char('\n')).toUtf8());
            // Closed before the reply goes out, so a caller that has its answer finds the line in
            // the file.
            out.close();
            // Counting up first makes the ids 1, 2, 3; 0 is no valid notification id.
            connection.send(message.createReply(QVariant::fromValue(++count_)));
            return true;
        }
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QStringList{QStringLiteral("body")}));
            return true;
        }
        if (message.member() == QLatin1String("GetServerInformation")) {
            // The variant list becomes four separate return values, where the string list above
            // travels as one array.
            connection.send(message.createReply(
                QList<QVariant>{QStringLiteral("recorder"), QStringLiteral("quorel tests"),
                                QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        return false;
    }

private:
    QString file_;
    uint count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: e2e_notification_recorder FILE\n");
        return 2;
    }
    const QString file = QString::fromLocal8Bit(argv[1]);
    Recorder recorder(file);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The object comes first, so whoever sees the name finds the path answered.
    if (!bus.registerVirtualObject(kPath, &recorder) || !bus.registerService(kService)) {
        std::fprintf(stderr, "notification_recorder: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QFile ready(file);
    if (!ready.open(QIODevice::WriteOnly)) return 1;
    ready.close();
    return QCoreApplication::exec();
}
