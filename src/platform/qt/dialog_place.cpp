#include "platform/qt/dialog_place.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "platform/window_system.h"

namespace quorel {

namespace {

QPointer<QWidget>& owner() {
    static QPointer<QWidget> window;
    return window;
}

// The owner's monitor, if it still exists; else the primary one.
QScreen* dialogScreen() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (owner()) {
        QScreen* screen = owner()->screen();
        if (screen != nullptr && screens.contains(screen)) return screen;
    }
    return QGuiApplication::primaryScreen();
}

// Centred on the monitor; a dialog larger than it begins at its top left.
QPoint centredOn(const QRect& monitor, const QSize& size) {
    const QPoint centred = monitor.center() - QRect(QPoint(), size).center();
    return QPoint(std::max(monitor.left(), centred.x()), std::max(monitor.top(), centred.y()));
}

// Lives with the dialog: keeps it centred until it shows at its final size
// (a message box sizes itself as it shows), and the owner under it.
const char* const kPlaceName = "quorel-dialog-place";

class DialogPlace : public QObject {
public:
    DialogPlace(QWidget& dialog, WindowSystem* windows)
        : QObject(&dialog), dialog_(&dialog), windows_(windows) {
        setObjectName(QLatin1String(kPlaceName));
        dialog.installEventFilter(this);
    }

    void centre() {
        QScreen* screen = dialogScreen();
        if (screen == nullptr || !dialog_) return;
        if (dialog_->screen() != screen) dialog_->setScreen(screen);
        // The dialog's own area, whatever frame the window manager adds
        // (move() would place the frame, as Qt guesses it).
        const QRect place(centredOn(screen->geometry(), dialog_->size()), dialog_->size());
        if (dialog_->geometry() != place) dialog_->setGeometry(place);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_) return false;
        switch (event->type()) {
            case QEvent::Show:
                QTimer::singleShot(0, this, [this] { centre(); });
                if (owner() && windows_ != nullptr) windows_->dialogShown(*dialog_, *owner());
                break;
            case QEvent::Hide:
                if (windows_ != nullptr) windows_->dialogHidden(*dialog_);
                // The owner was stepped down for the dialog only.
                if (owner() && owner()->isVisible()) owner()->raise();
                break;
            default:
                break;
        }
        return false;
    }

private:
    QPointer<QWidget> dialog_;
    WindowSystem* windows_;
};

}  // namespace

void setDialogOwner(QWidget* window) { owner() = window; }

void placeDialog(QWidget& dialog, WindowSystem* windows) {
    auto* place = dynamic_cast<DialogPlace*>(
        dialog.findChild<QObject*>(QLatin1String(kPlaceName), Qt::FindDirectChildrenOnly));
    if (place == nullptr) {
        // Its own size at the first showing; a dialog shown again (the
        // program picker) keeps the size the user gave it.
        dialog.adjustSize();
        place = new DialogPlace(dialog, windows);
    }
    place->centre();
}

void floatAsDialog(QWidget& dialog) {
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        dialog.setFixedSize(dialog.size());
}

}  // namespace quorel
