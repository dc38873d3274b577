#pragma once
// The program picker, "Program to run": the executable files of a folder
// (and the old program suffixes) or all files. One picker serves the whole
// run: it opens in the home folder, later on the last file and filter chosen.

#include <QFileDialog>

#include <QPointer>

#include "platform/window_system.h"

#include <optional>
#include <string>

namespace quorel {

class ProgramFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static const QString kProgramsFilter;
    static const QString kAllFilter;

    // The first pick starts in `homeFolder`; the window system, when given,
    // gives the focus back when the picker closes and keeps it above its owner.
    explicit ProgramFileDialog(WindowSystem* windows, const std::string& homeFolder,
                               QWidget* parent = nullptr);

    // Runs the picker; the chosen file's full path in the bytes the file
    // system holds (also for a name that is not UTF-8), or nothing on Cancel.
    std::optional<std::string> choose();

    void accept() override;
    void done(int result) override;

private:
    QString lastFile_;
    WindowSystem* windows_;
    // Where the focus goes back to when the running pick ends; given once.
    QPointer<QWidget> cameFrom_;
    bool focusGiven_ = false;
};

}  // namespace quorel
