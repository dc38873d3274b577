#pragma once
// The About box: a small borderless window in the middle of the screen that
// names the program; it goes away at the first key, click or change of
// activation.

#include <QWidget>

class QFrame;
class QLabel;
class QPlainTextEdit;

namespace quorel {

class Platform;

class TAboutForm : public QWidget {
    Q_OBJECT
public:
    // The platform shows a failure raised in one of the box's handlers. Without
    // one (a box built on its own), such a failure goes to the log.
    explicit TAboutForm(Platform& platform, QWidget* parent = nullptr);
    explicit TAboutForm(QWidget* parent = nullptr);
    ~TAboutForm() override;

    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr;  // the title "Quorel 4.3"
    QLabel* Label1 = nullptr;  // the credit text
    QLabel* Image1 = nullptr;  // the logo, 32 x 32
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

private:
    template <class Body>
    void runHandler(Body&& body) noexcept;
    void buildComponents();
    // The notice's last line: where the menu file is.
    void setNoticeMenuFile(const QString& path);
    // A typed character: the key event carries text (Esc, Enter and Tab do too).
    bool handleTypedKey(const QKeyEvent& event);

    Platform* platform_ = nullptr;
};

extern TAboutForm* AboutForm;

}  // namespace quorel
