#pragma once
// The one-line input dialog: a caption, a prompt above one edit field whose
// text starts all selected, "OK" (Enter) and "Cancel" (Esc), centred on the
// screen.

#include <QDialog>
#include <QString>

class QLineEdit;

namespace quorel {

class InputQueryDialog : public QDialog {
    Q_OBJECT
public:
    // The field takes at most 255 characters; a longer text given to it is
    // kept whole, so that OK never cuts what was already there.
    static constexpr int kMaxLength = 255;

    InputQueryDialog(const QString& caption, const QString& prompt, const QString& value,
                     QWidget* parent = nullptr);

    QString text() const;
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};

}  // namespace quorel
