#pragma once
// The one-line input dialog: a caption, a prompt above one edit field whose
// text starts all selected, "OK" (Enter) and "Cancel" (Esc), centred on the
// screen.

#include <QDialog>
#include <QString>

#include <string>

class QLineEdit;

namespace quorel {

class InputQueryDialog : public QDialog {
    Q_OBJECT
public:
    // `value` is the text's bytes; the field shows them readably (see
    // readable_text.h). The field takes texts of any length.
    InputQueryDialog(const QString& caption, const QString& prompt, const std::string& value,
                     QWidget* parent = nullptr);

    QString text() const;
    // The answer as bytes: the very bytes given when the field holds the text
    // it was shown with, so that a text or command the user left as it was
    // comes back unchanged, whatever its encoding; otherwise the field's
    // text in UTF-8.
    std::string answer() const;
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
    std::string given_;
    QString shown_;
};

}  // namespace quorel
