#pragma once
// The program picker, "Program to run": the executable files of a folder
// (and the old program suffixes) or all files. One picker serves the whole
// run: it opens in the home folder, later on the last file and filter chosen.

#include <QFileDialog>

#include "platform/x11/focus_keeper.h"

#include <optional>
#include <string>

namespace quorel {

class ProgramFileDialog : public QFileDialog {
    Q_OBJECT
public:
    static const QString kProgramsFilter;
    static const QString kAllFilter;

    // The first pick starts in `homeFolder`; the keeper, when given, gives
    // the focus back when the picker closes.
    explicit ProgramFileDialog(x11::FocusKeeper* keeper, const std::string& homeFolder,
                               QWidget* parent = nullptr);

    // Runs the picker; the chosen file's full path, or nothing on Cancel.
    std::optional<std::string> choose();

    void accept() override;
    void done(int result) override;

private:
    QString lastFile_;
    x11::FocusKeeper* keeper_;
    x11::DialogFocus focus_;
};

}  // namespace quorel
