#include "panel/list_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <optional>

#include "platform/failure.h"
#include "platform/qt/readable_text.h"

namespace quorel {

namespace {

// Every row is exactly kItemHeight high, whatever the font says.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return {QStyledItemDelegate::sizeHint(option, index).width(), TListBox::kItemHeight};
    }
};

Failure indexOutOfBounds(int row) {
    return Failure("List index out of bounds (" + std::to_string(row) + ")");
}

// A row keeps the bytes it was given; the shown text is their readable
// reading (UTF-8, else Latin-1). Going through QString alone would replace
// bytes that are not UTF-8 and so change the menu file at the next save.
constexpr int kBytesRole = Qt::UserRole;

QListWidgetItem* newRow(const std::string& text) {
    auto* row = new QListWidgetItem(readableText(text));
    row->setData(kBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    return row;
}

}  // namespace

TListBox::TListBox(QWidget* parent) : QListWidget(parent) {
    setItemDelegate(new FixedRowDelegate(this));
    setUniformItemSizes(true);
    setSpacing(0);
    setSortingEnabled(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setDragEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A sunken border of 2 pixels: the rows begin 2 pixels inside the list.
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    connect(model(), &QAbstractItemModel::rowsInserted, this, &TListBox::placeMarks);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, &TListBox::placeMarks);
    connect(model(), &QAbstractItemModel::modelReset, this, &TListBox::placeMarks);
    // The marks change as the rows scroll.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { update(); });
}

// The rows go with the list's base classes, after this part of it.
TListBox::~TListBox() { disconnect(model(), nullptr, this, nullptr); }

bool TListBox::MoreAbove() const { return scrolls_ && verticalScrollBar()->value() > 0; }

bool TListBox::MoreBelow() const {
    return scrolls_ && verticalScrollBar()->value() < verticalScrollBar()->maximum();
}

void TListBox::placeMarks() {
    // The place the frame leaves, not the rows' view, decides: the bands
    // never take away the room that would make the rows fit.
    const long rowsHeight = static_cast<long>(count()) * kItemHeight;
    const bool scrolls = rowsHeight > height() - 2 * frameWidth();
    if (scrolls == scrolls_) return;
    scrolls_ = scrolls;
    const int band = scrolls_ ? kMarkHeight : 0;
    setViewportMargins(0, band, 0, band);
    update();
}

void TListBox::resizeEvent(QResizeEvent* event) {
    QListWidget::resizeEvent(event);
    placeMarks();
}

bool TListBox::event(QEvent* event) {
    const bool handled = QListWidget::event(event);
    if (event->type() == QEvent::Paint && scrolls_) paintMarks();
    return handled;
}

// The bands in the rows' ground colour; in each, while rows lie beyond it,
// an arrow pointing their way in the rows' text colour.
void TListBox::paintMarks() {
    QPainter painter(this);
    const QRect inside = contentsRect();
    const QRect above(inside.left(), inside.top(), inside.width(), kMarkHeight);
    const QRect below(inside.left(), inside.bottom() - kMarkHeight + 1, inside.width(),
                      kMarkHeight);
    painter.fillRect(above, palette().color(QPalette::Base));
    painter.fillRect(below, palette().color(QPalette::Base));
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Text));
    const int middle = inside.left() + inside.width() / 2;
    const int half =
        kMarkHeight - 1;  // an arrow twice as wide as it is high, a pixel inside its band
    if (MoreAbove()) {
        const int tip = above.top() + 1;
        painter.drawPolygon(QPolygon({QPoint(middle, tip), QPoint(middle + half, tip + half - 1),
                                      QPoint(middle - half, tip + half - 1)}));
    }
    if (MoreBelow()) {
        const int tip = below.bottom() - 1;
        painter.drawPolygon(QPolygon({QPoint(middle, tip), QPoint(middle + half, tip - half + 1),
                                      QPoint(middle - half, tip - half + 1)}));
    }
}

int TListBox::ItemIndex() const {
    const int row = currentRow();
    if (row < 0 || row >= count()) return -1;
    return item(row)->isSelected() ? row : -1;
}

void TListBox::setItemIndex(int index) {
    if (index >= 0 && index < count()) {
        setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    } else {
        clearSelection();
        setCurrentItem(nullptr, QItemSelectionModel::Clear);
    }
}

std::string TListBox::text(int row) const {
    if (row < 0 || row >= count()) throw indexOutOfBounds(row);
    const QListWidgetItem* shown = item(row);
    const QVariant kept = shown->data(kBytesRole);
    // A row made past append/insert/setRows has no bytes; its shown text stands in.
    const QByteArray bytes = kept.isValid() ? kept.toByteArray() : shown->text().toUtf8();
    return {bytes.constData(), static_cast<size_t>(bytes.size())};
}

void TListBox::setText(int row, const std::string& text) {
    if (row < 0 || row >= count()) throw indexOutOfBounds(row);
    QListWidgetItem* shown = item(row);
    shown->setText(readableText(text));
    shown->setData(kBytesRole, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void TListBox::append(const std::string& text) { addItem(newRow(text)); }

void TListBox::insert(int row, const std::string& text) {
    if (row == -1) row = count();
    if (row < 0 || row > count()) throw Failure("Unable to insert a line");
    insertItem(row, newRow(text));
}

void TListBox::remove(int row) {
    if (row < 0 || row >= count()) throw indexOutOfBounds(row);
    delete takeItem(row);  // takeItem hands the item's ownership back
}

std::vector<std::string> TListBox::rows() const {
    std::vector<std::string> texts;
    texts.reserve(static_cast<size_t>(count()));
    for (int row = 0; row < count(); ++row) texts.push_back(text(row));
    return texts;
}

void TListBox::setRows(const std::vector<std::string>& texts) {
    clear();
    for (const auto& t : texts) addItem(newRow(t));
}

int TListBox::ScrollOffset() const { return verticalScrollBar()->value(); }

bool TListBox::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            pressed(static_cast<const QMouseEvent&>(*event));
            event->accept();
            return true;
        case QEvent::MouseMove: {
            const auto& move = static_cast<const QMouseEvent&>(*event);
            const QPoint p = move.position().toPoint();
            if (OnMouseMove) OnMouseMove(shiftStateOf(move), p.x(), p.y());
            event->accept();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const auto& release = static_cast<const QMouseEvent&>(*event);
            inputTime_ = release.timestamp();
            const std::optional<MouseButton> button = mouseButtonOf(release);
            const QPoint p = release.position().toPoint();
            if (OnMouseUp && button) OnMouseUp(*button, shiftStateOf(release), p.x(), p.y());
            event->accept();
            return true;
        }
        case QEvent::Wheel: {
            const bool handled = QListWidget::viewportEvent(event);
            wheeled(static_cast<const QWheelEvent&>(*event));
            return handled;
        }
        default:
            return QListWidget::viewportEvent(event);
    }
}

void TListBox::pressed(const QMouseEvent& event) {
    // As a standard list does, a press first selects the row under the
    // mouse; everything else is the handlers' affair.
    const QPoint p = event.position().toPoint();
    const QModelIndex under = indexAt(p);
    if (under.isValid()) setItemIndex(under.row());
    const std::optional<MouseButton> button = mouseButtonOf(event);
    if (OnMouseDown && button) OnMouseDown(*button, shiftStateOf(event), p.x(), p.y());
}

// The rows moved under a resting pointer: the selection follows it as if it
// had moved, so that it stays in view.
void TListBox::wheeled(const QWheelEvent& event) {
    if (!OnMouseMove) return;
    const QPoint p = event.position().toPoint();
    OnMouseMove(shiftStateOf(event.modifiers(), event.buttons()), p.x(), p.y());
}

void TListBox::keyPressEvent(QKeyEvent* event) {
    inputTime_ = event->timestamp();
    const std::optional<char> typed = typedCharacter(*event);
    if (typed && OnKeyPress) {
        char key = *typed;
        OnKeyPress(key);
        if (key == 0) {  // the handler swallowed the character
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

}  // namespace quorel
