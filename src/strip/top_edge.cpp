#include "strip/top_edge.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/window_system.h"

namespace quorel {

void giveStripLook(QWidget& window) {
    QPalette black = window.palette();
    black.setColor(QPalette::Window, Qt::black);
    window.setPalette(black);
    window.setAutoFillBackground(true);
    window.setCursor(Qt::UpArrowCursor);
    window.setFocusPolicy(Qt::StrongFocus);
    // One row from the start: the window system may make the native window
    // before the edges are laid out, and Qt 6.8's Wayland platform gives a
    // window the height it was made with back at its first showing.
    window.resize(window.width(), 1);
}

TopEdge::TopEdge(WindowSystem& windows)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    giveStripLook(*this);
    setWindowTitle(QCoreApplication::applicationName());
    windows.makeStripEdge(*this);
}

void TopEdge::mousePressEvent(QMouseEvent* event) {
    if (OnPress) OnPress(event);
    event->accept();
}

void TopEdge::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && OnActivated) OnActivated();
}

void TopEdge::keyPressEvent(QKeyEvent* event) {
    if (OnKey) OnKey(event);
}

}  // namespace quorel
