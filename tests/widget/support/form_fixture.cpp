/*
 * Runs the program's forms against the fixture's fake platform and windows, one set for each test.
 * The constructor waits until the start-up step is through and closes the About box, so tests
 * begin from a quiet state. Slides are then driven by calling the timer handlers directly until
 * the timer stops, without waiting for real time, while keys and mouse events go through the list
 * widget as from a user.
 */
#include "widget/support/form_fixture.h"

#include <unistd.h>

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <climits>

namespace quorel::test {

namespace {
// Far more steps than any slide in these tests takes.
constexpr int kMaxSteps = 100000;
// The start takes a few milliseconds; far more on a loaded machine.
constexpr int kStartBoundMs = 10000;
}  // namespace

std::string menuSectionText(int menuNo, const std::vector<Entry>& entries) {
    std::string text = "[MENU" + std::to_string(menuNo) + "]\r\n";
    for (const auto& [entryText, command] : entries) text += entryText + "=" + command + "\r\n";
    return text;
}

FormFixture::FormFixture() {
    char cwd[PATH_MAX];
    // If getcwd fails the string stays empty, and the destructor then leaves the directory alone.
    if (::getcwd(cwd, sizeof cwd) != nullptr) startDirectory_ = cwd;
    forms_ = std::make_unique<ProgramForms>(platform, windows);
    // qWaitFor keeps the event loop running, without which the start-up timer could not fire.
    if (!QTest::qWaitFor([&] { return forms_->started(); }, kStartBoundMs)) {
        ADD_FAILURE() << "the start did not reach its start-up step within " << kStartBoundMs
                      << " ms";
        return;
    }
    if (about().isVisible()) about().Panel1Click();
}

FormFixture::~FormFixture() {
    // The forms are destroyed first, so they still have the current directory they ran in.
    forms_.reset();
    if (!startDirectory_.empty() && ::chdir(startDirectory_.c_str()) != 0) {
        ADD_FAILURE() << "could not return to " << startDirectory_;
    }
}

void FormFixture::showMenu(int menuNo, int x) {
    // A number other than 1 or 2 falls to the right button, so it drops menu 3.
    const MouseButton button = menuNo == 1   ? MouseButton::Left
                               : menuNo == 2 ? MouseButton::Middle
                                             : MouseButton::Right;
    strip().FormMouseDown(button, ShiftState{}, x, 0);
}

bool FormFixture::slideToRest() {
    // The bound turns a slide that never ends into a false result instead of a hang.
    for (int i = 0; i < kMaxSteps && panel().Timer1->isActive(); ++i) panel().Timer1Timer();
    return !panel().Timer1->isActive();
}

bool FormFixture::slideOut() {
    for (int i = 0; i < kMaxSteps && panel().Timer2->isActive(); ++i) panel().Timer2Timer();
    return !panel().Timer2->isActive();
}

std::vector<int> FormFixture::slideInTops() {
    std::vector<int> tops;
    for (int i = 0; i < kMaxSteps && panel().Timer1->isActive(); ++i) {
        panel().Timer1Timer();
        // Noted after the step, so the starting position is not in the list and the last value is
        // the resting place.
        tops.push_back(panel().Top());
    }
    return tops;
}

std::vector<int> FormFixture::slideOutTops() {
    std::vector<int> tops;
    for (int i = 0; i < kMaxSteps && panel().Timer2->isActive(); ++i) {
        panel().Timer2Timer();
        tops.push_back(panel().Top());
    }
    return tops;
}

void FormFixture::typeChar(char key) {
    TListBox* list = panel().ListBox1;
    if (key == 13) {
        QTest::keyClick(list, Qt::Key_Return);
    } else if (key == 27) {
        QTest::keyClick(list, Qt::Key_Escape);
    } else {
        QTest::keyClick(list, key);
    }
}

QPoint FormFixture::rowPoint(int row) {
    // The middle of a row as shown, in viewport coordinates: with rows 16 high, row 3 gives y 3 *
    // 16 + 8 = 56. On a scrolled list, row 0 is the first one shown, not item 0.
    return {20, row * TListBox::kItemHeight + TListBox::kItemHeight / 2};
}

void FormFixture::clickRow(int row, Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    QTest::mouseClick(panel().ListBox1->viewport(), button, modifiers, rowPoint(row));
}

void FormFixture::moveOverRow(int row) {
    QWidget* viewport = panel().ListBox1->viewport();
    const QPoint at = rowPoint(row);
    // No button is held, which makes this a hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
}

}  // namespace quorel::test
