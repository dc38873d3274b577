// Another program's window for the Wayland tests: an ordinary toplevel that
// writes each key it receives, and each gain and loss of the keyboard, as a
// line to the file named by its argument.
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QWidget>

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

}  // namespace

int main(int argc, char** argv) {
    // Wayland unless the test asks for another platform (XWayland's X11).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "wayland");
    QApplication application(argc, argv);
    OtherWindow window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/dev/null"));
    window.show();
    return QApplication::exec();
}
