#pragma once
// Answers the program's real input dialogs (InputQueryDialog) as a user
// does, with keys into the shown field, while the dialog runs modally:
//
//   DialogDriver driver;
//   driver.then(DialogDriver::pressReturn());               // leave the text as it is
//   driver.then(DialogDriver::typeAndReturn("s"));          // add to the text, then OK
//   linuxPlatform.inputQuery("Quorel", "Delete:", value);   // runs the first step
//
// Each step gets the dialog once it is the active modal widget and must
// close it (Return, Esc). A dialog that no step was left for is cancelled
// and counted in unexpected().

#include <QTimer>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace quorel {
class InputQueryDialog;
}

namespace quorel::test {

class DialogDriver {
public:
    using Step = std::function<void(InputQueryDialog&)>;

    DialogDriver();
    ~DialogDriver();
    DialogDriver(const DialogDriver&) = delete;
    DialogDriver& operator=(const DialogDriver&) = delete;

    DialogDriver& then(Step step);

    // Return in the field: OK with whatever the field holds.
    static Step pressReturn();
    // Esc in the field: Cancel.
    static Step pressEscape();
    // Typed at the end of the field (the text first unselected), then Return.
    static Step typeAndReturn(const QString& typed);
    // The whole field replaced by typing (the selection is overwritten), then Return.
    static Step replaceAndReturn(const QString& typed);

    // What each dialog showed: its prompt and its field's text at the start.
    struct Seen {
        std::string prompt;
        QString field;
    };
    const std::vector<Seen>& seen() const { return seen_; }
    size_t stepsLeft() const { return steps_.size(); }
    int unexpected() const { return unexpected_; }

private:
    void poll();
    QTimer timer_;
    std::deque<Step> steps_;
    std::vector<Seen> seen_;
    int unexpected_ = 0;
};

}  // namespace quorel::test
