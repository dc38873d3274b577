// Another program's window for the Wayland tests: an ordinary toplevel that
// writes each key it receives, and each gain and loss of the keyboard, as a
// line to the file named by its argument. With two more arguments it is a
// program the launcher starts: it first writes the variables that pass the
// user's action on, as it was given them, to the file named by the second
// ("NAME=value" or "NAME unset", a line each; the file appears whole), and
// its window is titled by the third. Qt then reads them as any program does;
// on X11 the window names the launch's startup sequence (_NET_STARTUP_ID) as
// GTK's windows do, which Qt 6.4 leaves to the window manager's guess.
#include <xcb/xcb.h>

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class OtherWindow : public QWidget {
public:
    explicit OtherWindow(const QString& path) : log_(path) {
        log_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        setFocusPolicy(Qt::StrongFocus);
        setWindowTitle(QStringLiteral("Other program"));
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        write("key " + (event->text().isEmpty() ? QString::number(event->key()) : event->text()));
    }
    void focusInEvent(QFocusEvent* /*event*/) override { write(QStringLiteral("focus in")); }
    void focusOutEvent(QFocusEvent* /*event*/) override { write(QStringLiteral("focus out")); }

private:
    void write(const QString& line) { log_.write((line + "\n").toUtf8()); }
    QFile log_;
};

// Before the toolkit starts: it takes the variables out of the environment.
// The startup id, empty when none.
std::string recordActivation(const std::string& path) {
    std::string text;
    const char* const startupId = std::getenv("DESKTOP_STARTUP_ID");
    for (const char* name : {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"}) {
        const char* value = std::getenv(name);
        text += value != nullptr ? std::string(name) + "=" + value : std::string(name) + " unset";
        text += "\n";
    }
    const std::string part = path + ".part";
    if (FILE* file = std::fopen(part.c_str(), "w")) {
        std::fputs(text.c_str(), file);
        std::fclose(file);
        std::rename(part.c_str(), path.c_str());
    }
    return startupId != nullptr ? startupId : "";
}

void nameStartupSequence(QWidget& window, const std::string& id) {
    auto* const x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || id.empty()) return;
    xcb_connection_t* const connection = x11->connection();
    const std::string names[] = {"_NET_STARTUP_ID", "UTF8_STRING"};
    xcb_atom_t atoms[2] = {};
    for (int i = 0; i < 2; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(names[i].size()),
                            names[i].c_str()),
            nullptr);
        if (reply == nullptr) return;
        atoms[i] = reply->atom;
        std::free(reply);
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE,
                        static_cast<xcb_window_t>(window.winId()), atoms[0], atoms[1], 8,
                        static_cast<std::uint32_t>(id.size()), id.data());
    xcb_flush(connection);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string startupId = argc > 3 ? recordActivation(argv[2]) : std::string();
    // Wayland unless the test asks for another platform (XWayland's X11).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    OtherWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/null"));
    if (argc > 3) window.setWindowTitle(QString::fromLocal8Bit(argv[3]));
    nameStartupSequence(window, startupId);
    window.show();
    return QApplication::exec();
}
