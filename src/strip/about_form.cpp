// PLACEHOLDER until the About box is written: the owner replaces this file.
#include "strip/about_form.h"
#include <QEvent>
#include <QKeyEvent>
namespace quorel {
TAboutForm* AboutForm = nullptr;
TAboutForm::TAboutForm(QWidget* parent) : QWidget(parent) { setWindowTitle("About Quorel"); }
TAboutForm::~TAboutForm() = default;
void TAboutForm::Show() { show(); }
void TAboutForm::Close() { hide(); }
void TAboutForm::FormDeactivate() { Close(); }
void TAboutForm::FormKeyPress(char&) { Close(); }
void TAboutForm::Panel1Click() { Close(); }
bool TAboutForm::eventFilter(QObject* w, QEvent* e) { return QWidget::eventFilter(w, e); }
void TAboutForm::keyPressEvent(QKeyEvent* e) { QWidget::keyPressEvent(e); }
void TAboutForm::changeEvent(QEvent* e) { QWidget::changeEvent(e); }
}  // namespace quorel
