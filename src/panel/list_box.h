#pragma once
// A list of text rows in the manner the forms need it: a selection index
// (-1 for none), row operations that fail with the system's messages, a
// fixed row height of 16 logical pixels, and plain handler hooks for the
// mouse and for typed characters, so that the forms' handlers read like
// their algorithms.

#include <QListWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/input_events.h"

namespace quorel {

// Rows go in and out through the calls below, which keep each row's bytes.
// QListWidget's own addItem/insertItem would add rows without them (they
// would read back as empty texts and be saved as separators), so those are
// private here; a row made another way reads back as its shown text.
class TListBox : public QListWidget {
    Q_OBJECT
    using QListWidget::addItem;
    using QListWidget::addItems;
    using QListWidget::insertItem;
    using QListWidget::insertItems;

public:
    static constexpr int kItemHeight = 16;
    // A list whose rows are taller than its place keeps a band of this
    // height above and below its rows; a small arrow in a band says that
    // rows lie beyond it that way.
    static constexpr int kMarkHeight = 6;

    explicit TListBox(QWidget* parent = nullptr);
    ~TListBox() override;

    int ItemHeight() const { return kItemHeight; }
    int ItemIndex() const;         // -1 when no row is selected
    void setItemIndex(int index);  // an index outside the rows selects none
    int rowCount() const { return count(); }
    // How far the rows are scrolled up, in pixels: the rows of a list taller
    // than its place scroll with the wheel and the navigation keys.
    int ScrollOffset() const;
    // Whether the rows are taller than the list's place, and whether more
    // of them lie above or below the rows in view.
    bool Scrolls() const { return scrolls_; }
    bool MoreAbove() const;
    bool MoreBelow() const;

    std::string text(int row) const;  // Failure "List index out of bounds (%d)"
    void setText(int row, const std::string& text);
    void append(const std::string& text);
    void insert(int row, const std::string& text);  // -1 or count() appends
    void remove(int row);
    // Every row's text, in order; setRows replaces all rows at once.
    std::vector<std::string> rows() const;
    void setRows(const std::vector<std::string>& texts);

    // Handler hooks; x and y are in the list's client (viewport) coordinates.
    std::function<void(MouseButton, ShiftState, int x, int y)> OnMouseDown;
    std::function<void(ShiftState, int x, int y)> OnMouseMove;
    std::function<void(MouseButton, ShiftState, int x, int y)> OnMouseUp;
    // A typed character (Enter is 13, Esc 27), passed by reference; the
    // list's own handling of the character follows the hook.
    std::function<void(char& key)> OnKeyPress;
    // The toolkit's stamp of the input event the hooks handle now, or
    // handled last: what a program started at it is told of the user's action.
    std::uint64_t InputTime() const { return inputTime_; }

protected:
    // The pointer on the rows: presses, moves, releases and the wheel go to
    // the hooks (a double click's second press is a press like the first).
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The bands where the rows are taller than the list's place, none otherwise.
    void placeMarks();
    void paintMarks();
    bool scrolls_ = false;
    void pressed(const QMouseEvent& event);
    void wheeled(const QWheelEvent& event);
    std::uint64_t inputTime_ = 0;
};

}  // namespace quorel
