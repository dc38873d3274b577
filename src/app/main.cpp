// Quorel: the program's start. The title, the three forms in their order,
// then the event loop.
#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Quorel");
    return QApplication::exec();
}
