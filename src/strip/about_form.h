#pragma once
// The About box: a small borderless window in the middle of the screen that
// names the program; it goes away at the first key, click or change of
// activation.

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace quorel {

class TAboutForm : public QWidget {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;   // the title "Quorel 4.3"
    QLabel* Label1 = nullptr;   // the credit text
    QLabel* Image1 = nullptr;   // the logo, 32 x 32
    QFrame* Panel2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;  // the six-line notice

    // Shows the box centred on the screen, on top, active.
    void Show();
    void Close();

    void FormDeactivate();
    void FormKeyPress(char& Key);
    void Panel1Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

extern TAboutForm* AboutForm;

}  // namespace quorel
