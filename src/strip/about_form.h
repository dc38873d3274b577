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
class WindowSystem;

// Show() and Close() are the box's own steps (centring it; handing the focus
// back to the strip); code outside the form calls those. Qt's show() and
// close(), which differ only by letter case, are private here.
class TAboutForm : public QWidget {
    Q_OBJECT
public:
    // The platform names the menu file in the notice and shows a failure
    // raised in one of the box's handlers. The window system hands the
    // keyboard back to the window it came from when the box goes.
    TAboutForm(Platform& platform, WindowSystem& windows, QWidget* parent = nullptr);
    ~TAboutForm() override;

    QFrame* Panel1 = nullptr;         // the raised frame holding everything; a click on it closes
    QLabel* Label2 = nullptr;         // the title: "Quorel" and the version
    QLabel* Label1 = nullptr;         // the credit text
    QLabel* Image1 = nullptr;         // the logo, 32 x 32
    QFrame* Panel2 = nullptr;         // the lowered frame around Memo1
    QPlainTextEdit* Memo1 = nullptr;  // the six-line notice

    // Shows the box centred on the screen, on top, active.
    void Show();
    void Close();

    void FormDeactivate();         // another window became active: Close()
    void FormKeyPress(char& Key);  // any typed character: Close()
    void Panel1Click();            // a click anywhere on the box: Close()

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Qt's steps of the same names but for case: the form's own code only.
    using QWidget::close;
    using QWidget::show;
    void buildComponents();
    // The faces and texts in the colours of the program's palette: the
    // designed ones in the light look, as readable ones in the dark.
    void applyColours();
    // The notice's last line: where the menu file is.
    void setNoticeMenuFile(const QString& path);
    // A typed character: the key event carries text (Esc, Enter and Tab do too).
    bool handleTypedKey(const QKeyEvent& event);

    Platform& platform_;
    WindowSystem& windows_;
    // While Close() hands the keyboard on and the box goes (behind the
    // window system's answer): the activation it loses then is its own
    // doing, not the window manager's.
    bool closing_ = false;
};

extern TAboutForm* AboutForm;

}  // namespace quorel
