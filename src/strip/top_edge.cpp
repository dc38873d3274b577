#include "strip/top_edge.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "platform/qt/window_roles.h"

namespace quorel {

TopEdge::TopEdge()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    setCursor(Qt::UpArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QCoreApplication::applicationName());
    window_roles::makeStripEdge(*this);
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
