// The floor the launcher's start is measured against: a bare Qt window of
// the strip's shape, shown as soon as the application exists.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QWidget strip(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    strip.setGeometry(0, 0, 1024, 1);
    strip.show();
    return QApplication::exec();
}
