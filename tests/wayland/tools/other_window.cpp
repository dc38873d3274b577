// Another program's window for the Wayland tests: an ordinary toplevel that
// writes each key it receives, and each gain and loss of the keyboard, as a
// line to the file named by its argument. With two more arguments it is a
// program the launcher starts: it first writes the variables that pass the
// user's action on, as it was given them, to the file named by the second
// ("NAME=value" or "NAME unset", a line each; the file appears whole), and
// its window is titled by the third. Qt then reads them as any program does.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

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
void recordActivation(const std::string& path) {
    std::string text;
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
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 3) recordActivation(argv[2]);
    // Wayland unless the test asks for another platform (XWayland's X11).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    OtherWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/null"));
    if (argc > 3) window.setWindowTitle(QString::fromLocal8Bit(argv[3]));
    window.show();
    return QApplication::exec();
}
