// The strip on the monitors as they are now: the strip itself on the
// primary monitor's top edge, a window of its look on every other monitor's,
// laid out anew whenever the monitors change.
#include <QShowEvent>

#include "panel/user_form.h"
#include "platform/platform.h"
#include "platform/window_system.h"
#include "strip/main_form.h"
#include "strip/top_edge.h"

namespace quorel {

void TMainForm::LayOutEdges() {
    // The edges of monitors that went go first: while the panel has the
    // keyboard, the window system keeps it the program's as they go, and
    // an edge may so go a moment later, once the window system has answered.
    while (edges_.size() + 1 > platform_.screens().size()) {
        std::shared_ptr<TopEdge> going = std::move(edges_.back());
        edges_.pop_back();
        windows_.removeStripEdge(*going, [going]() mutable { going.reset(); });
    }
    const std::vector<ScreenArea> screens = platform_.screens();
    const ScreenArea& primary = screens.front();
    origin_ = QPoint(primary.left, primary.top);
    setGeometry(primary.left, primary.top, primary.width, 1);
    windows_.lieAlongTopEdge(*this);

    const size_t others = screens.size() - 1;
    while (edges_.size() < others) {
        auto edge = std::make_unique<TopEdge>(windows_);
        TopEdge* const self = edge.get();
        edge->OnPress = [this, self](QMouseEvent* event) { pressAt(event, self->pos()); };
        edge->OnKey = [this](QKeyEvent* event) { keyPressEvent(event); };
        edge->OnActivated = [this] { handFocusToPanel(); };
        edges_.push_back(std::move(edge));
    }
    for (size_t i = 0; i < others; ++i) {
        const ScreenArea& screen = screens[i + 1];
        edges_[i]->setGeometry(screen.left, screen.top, screen.width, 1);
        windows_.lieAlongTopEdge(*edges_[i]);
        if (isVisible()) edges_[i]->show();
    }
}

void TMainForm::ScreensChanged() {
    LayOutEdges();
    if (UserForm != nullptr && UserForm->isVisible()) UserForm->KeepOnScreen(platform_.screens());
}

void TMainForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    for (const auto& edge : edges_) edge->show();
}

}  // namespace quorel
