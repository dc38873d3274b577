#include "platform/qt/input_query_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

#include "platform/qt/dialog_place.h"
#include "platform/qt/readable_text.h"

namespace quorel {

InputQueryDialog::InputQueryDialog(const QString& caption, const QString& prompt,
                                   const std::string& value, QWidget* parent)
    : QDialog(parent), given_(value), shown_(readableText(value)) {
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(prompt, this);
    field_ = new QLineEdit(this);
    // A command line may be long; the field's own limit would cut it silently.
    field_->setMaxLength(std::numeric_limits<int>::max());
    field_->setText(shown_);
    field_->selectAll();
    label->setBuddy(field_);
    field_->setMinimumWidth(field_->fontMetrics().averageCharWidth() * 40);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    layout->addWidget(label);
    layout->addWidget(field_);
    layout->addWidget(buttons);
    field_->setFocus();

    // Placed where it is shown (dialog_place.h): Qt would place a dialog
    // without a parent by a guessed frame of 10 x 40 pixels, well off the
    // screen's centre.
    adjustSize();
    floatAsDialog(*this);
}

QString InputQueryDialog::text() const { return field_->text(); }

std::string InputQueryDialog::answer() const {
    const QString typed = field_->text();
    if (typed == shown_) return given_;
    return typed.toStdString();
}

}  // namespace quorel
