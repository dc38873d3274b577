#pragma once
// The stacking of a window no window manager stacks (an override-redirect
// window, such as the menu panel) against one that a window manager frames.
// Does nothing off the xcb platform.

#include <xcb/xcb.h>

#include <QAbstractNativeEventFilter>
#include <QPointer>

class QWidget;

namespace quorel::x11 {

// When `lower` lies above `upper` (the frame a window manager put around it,
// if any), `lower` steps down to just below it: over every window it was
// over before but `upper`.
void stackUnder(QWidget& lower, QWidget& upper);

// While it lives, `lower` stays under `upper` whenever both show: a window
// manager stacks a window when it maps it, maybe some moments after it was
// shown, and again when it restacks its own. The X server tells of each
// restacking of the root's children, which is selected only while a keeper
// lives.
class KeptUnder : public QAbstractNativeEventFilter {
public:
    KeptUnder(QWidget& lower, QWidget& upper);
    ~KeptUnder() override;
    KeptUnder(const KeptUnder&) = delete;
    KeptUnder& operator=(const KeptUnder&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void keep();

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    QPointer<QWidget> lower_;
    QPointer<QWidget> upper_;
};

}  // namespace quorel::x11
