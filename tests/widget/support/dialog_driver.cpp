/*
 * Plays the user for modal input dialogs from a queue of steps. A timer started by the constructor
 * looks for the active dialog; as a modal dialog runs its own event loop, the timer still fires
 * while the code under test is blocked in it. A found dialog is marked, its prompt and text are
 * recorded, and the next step is run on it. Steps must be queued before the dialog opens.
 */
#include "widget/support/dialog_driver.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "platform/qt/input_query_dialog.h"

namespace quorel::test {

DialogDriver::DialogDriver() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
    timer_.start();
}

DialogDriver::~DialogDriver() { timer_.stop(); }

DialogDriver& DialogDriver::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

DialogDriver::Step DialogDriver::pressReturn() {
    return [](InputQueryDialog& dialog) { QTest::keyClick(dialog.field(), Qt::Key_Return); };
}

DialogDriver::Step DialogDriver::pressEscape() {
    return [](InputQueryDialog& dialog) { QTest::keyClick(dialog.field(), Qt::Key_Escape); };
}

DialogDriver::Step DialogDriver::typeAndReturn(const QString& typed) {
    return [typed](InputQueryDialog& dialog) {
        QTest::keyClick(dialog.field(), Qt::Key_End);
        QTest::keyClicks(dialog.field(), typed);
        QTest::keyClick(dialog.field(), Qt::Key_Return);
    };
}

DialogDriver::Step DialogDriver::replaceAndReturn(const QString& typed) {
    return [typed](InputQueryDialog& dialog) {
        QTest::keyClicks(dialog.field(), typed);
        QTest::keyClick(dialog.field(), Qt::Key_Return);
    };
}

void DialogDriver::poll() {
    auto* dialog = qobject_cast<InputQueryDialog*>(QApplication::activeModalWidget());
    // Each dialog once; a later one may well stand at the same address.
    if (dialog == nullptr || !dialog->isVisible() || dialog->property("driven").toBool()) return;
    dialog->setProperty("driven", true);
    const QLabel* label = dialog->findChild<QLabel*>();
    // Recorded before the step runs, since the step's keys change the field.
    seen_.push_back(
        {label != nullptr ? label->text().toStdString() : std::string(), dialog->field()->text()});
    if (steps_.empty()) {
        ++unexpected_;
        // Without this the modal call would never return and the test would hang.
        dialog->reject();
        return;
    }
    // Taken off the queue before it runs, so stepsLeft() no longer counts a step in progress.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    step(*dialog);
}

}  // namespace quorel::test
