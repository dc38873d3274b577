#pragma once
// The strip's part on the top edge of a monitor other than the primary one:
// a window of the strip's look that hands its clicks and keys to the strip.

#include <QWidget>

#include <functional>

namespace quorel {

class WindowSystem;

// The look of every part of the strip: black, the up-arrow cursor, taking
// the keyboard when clicked.
void giveStripLook(QWidget& window);

class TopEdge : public QWidget {
    Q_OBJECT
public:
    explicit TopEdge(WindowSystem& windows);

    std::function<void(QMouseEvent*)> OnPress;
    std::function<void(QKeyEvent*)> OnKey;
    // The window became the active one.
    std::function<void()> OnActivated;

protected:
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace quorel
