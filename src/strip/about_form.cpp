#include "strip/about_form.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextDocument>
#include <QTextOption>
#include <exception>
#include <optional>
#include <utility>

#include "menufile/menu_file.h"
#include "panel/user_form.h"
#include "platform/exception_guard.h"
#include "platform/failure.h"
#include "platform/qt/desktop_look.h"
#include "platform/qt/input_events.h"
#include "platform/qt/readable_text.h"
#include "platform/window_system.h"
#include "strip/main_form.h"
#include "strip/program_icon.h"

namespace quorel {

TAboutForm* AboutForm = nullptr;

namespace {

constexpr int kClientWidth = 276;
constexpr int kClientHeight = 170;
// Panel1: a raised bevel of 2 pixels and a border of 5, so its children begin 7 pixels in.
constexpr int kPanel1Bevel = 2;
constexpr int kPanel1Inset = 7;
// Panel2: a lowered inner bevel of 1 pixel and a border of 5.
constexpr int kPanel2Inset = 6;

const char* const kTitle = "Quorel " QUOREL_VERSION_SHORT;
const char* const kCredit =
    "Quorel keeps your programs one click away at the top edge of the screen.";
// The notice's first five lines; the sixth names the menu file.
const char* const kNotice =
    "Click the top edge of the screen,\n"
    "left, middle or right: three menus.\n"
    "Keys 1, 2 and 3 drop them as well.\n"
    "Edit the open menu: + _ = - |\n"
    "or Shift+drag an entry to move it.\n";
const char* const kMenusLabel = "Menus: ";
// Where the menus are when the program cannot say (a box built on its own).
const char* const kUsualMenuFile = "~/.config/quorel/QUOREL.INI";

// A path under the home folder, written from "~" as a shell user reads it.
QString withHomeAsTilde(const QString& path) {
    const QString home = QDir::homePath();
    if (home.isEmpty() || home == QStringLiteral("/")) return path;
    if (path.startsWith(home + QLatin1Char('/')))
        return QStringLiteral("~") + path.mid(home.size());
    return path;
}

// The title's colour.
QColor teal() { return {0x00, 0x80, 0x80}; }
// The face the box was designed on, for the title's contrast in a dark look.
QColor designedFace() { return {0xef, 0xef, 0xef}; }

QFont pixelFont(const QFont& base, int pixels, bool bold, bool italic) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// Paints a component in the button-face colour, as the box's panels and
// labels are, its text in `text`.
void paintOnButtonFace(QWidget& widget, const QColor& text) {
    QPalette palette = widget.palette();
    const QColor face = QApplication::palette().color(QPalette::Button);
    palette.setColor(QPalette::Window, face);
    palette.setColor(QPalette::WindowText, text);
    widget.setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const char* text, const QRect& place, const QFont& font) {
    auto* label = new QLabel(QString::fromUtf8(text), parent);  // owned by its parent
    label->setGeometry(place);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAutoFillBackground(true);
    return label;
}

}  // namespace

TAboutForm::TAboutForm(Platform& platform, WindowSystem& windows, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform_(platform),
      windows_(windows) {
    setWindowIcon(QIcon(programIconPath()));
    setWindowTitle(QStringLiteral("About Quorel"));
    setFixedSize(kClientWidth, kClientHeight);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);  // covered entirely by Panel1
    setPalette(palette);
    setAutoFillBackground(true);
    // The form's font, used by the notice.
    setFont(pixelFont(QApplication::font(), 11, false, false));
    buildComponents();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::buildComponents() {
    Panel1 = new QFrame(this);  // owned by the form, as every component below by its parent
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(kPanel1Bevel);
    Panel1->setGeometry(0, 0, kClientWidth, kClientHeight);
    Panel1->setAutoFillBackground(true);

    const int innerWidth = kClientWidth - 2 * kPanel1Inset;  // 262
    Label2 = makeLabel(Panel1, kTitle, QRect(kPanel1Inset, 7, innerWidth, 37),
                       pixelFont(font(), 32, true, true));
    Label1 = makeLabel(Panel1, kCredit, QRect(kPanel1Inset, 44, innerWidth, 26),
                       pixelFont(font(), 11, true, false));

    const int lowerTop = 70;
    const int lowerHeight = kClientHeight - kPanel1Inset - lowerTop;  // 93
    Image1 = new QLabel(Panel1);
    Image1->setGeometry(kPanel1Inset, lowerTop, 32, lowerHeight);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(programIconPath()));
    Image1->setAutoFillBackground(true);

    Panel2 = new QFrame(Panel1);
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel2->setLineWidth(1);
    Panel2->setGeometry(kPanel1Inset + 32, lowerTop, innerWidth - 32, lowerHeight);
    Panel2->setAutoFillBackground(true);

    Memo1 = new QPlainTextEdit(Panel2);
    Memo1->setGeometry(kPanel2Inset, kPanel2Inset, Panel2->width() - 2 * kPanel2Inset,
                       Panel2->height() - 2 * kPanel2Inset);
    Memo1->setFrameStyle(QFrame::NoFrame);
    Memo1->setReadOnly(true);
    Memo1->setFocusPolicy(Qt::NoFocus);  // typed keys reach the form
    Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
    Memo1->setContextMenuPolicy(Qt::NoContextMenu);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    applyColours();
    QTextDocument* notice = Memo1->document();
    notice->setDocumentMargin(0);
    QTextOption centred = notice->defaultTextOption();
    centred.setAlignment(Qt::AlignHCenter);
    notice->setDefaultTextOption(centred);
    setNoticeMenuFile(QString::fromUtf8(kUsualMenuFile));

    // A click on any component, and a key typed while any of them has the
    // focus, come to the form first.
    for (QWidget* component : findChildren<QWidget*>()) component->installEventFilter(this);
}

void TAboutForm::applyColours() {
    const QPalette program = QApplication::palette();
    const QColor face = program.color(QPalette::Button);
    const bool dark = isDarkPalette(program);
    // Black on the face, as designed; the palette's own text on a dark one.
    const QColor text = dark ? program.color(QPalette::ButtonText) : QColor(Qt::black);
    const QColor title =
        dark ? readableOn(teal(), face, contrastRatio(teal(), designedFace())) : teal();
    for (QWidget* component : std::initializer_list<QWidget*>{Panel1, Panel2, Image1, Label1})
        paintOnButtonFace(*component, text);
    paintOnButtonFace(*Label2, title);
    QPalette memoPalette = Memo1->palette();  // the colour of Panel2
    memoPalette.setColor(QPalette::Base, face);
    memoPalette.setColor(QPalette::Text, text);
    Memo1->setPalette(memoPalette);
}

void TAboutForm::setNoticeMenuFile(const QString& path) {
    // The last line must fit the notice's width: a long path loses its middle,
    // and the whole of it is the notice's tooltip.
    const QString line = QString::fromUtf8(kMenusLabel) + withHomeAsTilde(path);
    const int room = Memo1->width() - 2;
    Memo1->setPlainText(QString::fromUtf8(kNotice) +
                        Memo1->fontMetrics().elidedText(line, Qt::ElideMiddle, room));
    Memo1->setToolTip(path);
}

void TAboutForm::Show() {
    // The menu file the program really uses, wherever the configuration is.
    try {
        setNoticeMenuFile(readableText(platform_.windowsDirectory() + "/" + kMenuFileName));
    } catch (const Failure&) {
        // The box still shows; the start-up step has said what failed.
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    windows_.keyboardTaken();
    show();
    raise();
    activateWindow();
}

void TAboutForm::Close() {
    // Closed by a key or a click, the box hands the keyboard back to the
    // window it took it from; without one, to the strip, so that the keys 1
    // to 3 reach it. Closed because something else became active, it takes
    // nothing back.
    // The focus moves to the strip before the box goes: a window manager
    // hands the focus of a window that goes to a window of its own choosing
    // (see platform/x11/focus_keeper.h).
    // The box goes once the window system has the focus where it goes.
    if (closing_) return;
    closing_ = true;
    const bool hadFocus = isVisible() && isActiveWindow();
    const bool handedBack = hadFocus && windows_.keyboardReleased();
    const bool toStrip = hadFocus && !handedBack && MainForm != nullptr && MainForm->isVisible();
    if (toStrip) {
        MainForm->activateWindow();
        windows_.moveFocus(*this, *MainForm);
    }
    QPointer<TAboutForm> self(this);
    windows_.afterHandOver([self] {
        if (self == nullptr) return;
        self->hide();
        self->closing_ = false;
    });
}

void TAboutForm::FormDeactivate() { Close(); }

void TAboutForm::FormKeyPress(char& /*Key*/) { Close(); }

void TAboutForm::Panel1Click() { Close(); }

bool TAboutForm::handleTypedKey(const QKeyEvent& event) {
    const std::optional<char> typed = typedCharacter(event);
    if (!typed) return false;  // Shift, an arrow key...: no character
    guarded(platform_, [&] {
        char key = *typed;
        FormKeyPress(key);
    });
    return true;
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            // The character goes no further than the box.
            if (handleTypedKey(*static_cast<QKeyEvent*>(event))) return true;
            break;
        case QEvent::MouseButtonRelease:
            guarded(platform_, [&] { Panel1Click(); });
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return true;  // the release makes the click
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void TAboutForm::keyPressEvent(QKeyEvent* event) {
    if (handleTypedKey(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The box closes when something else becomes active, with one exception: a
// window manager may activate the strip on its own, after the box, while the
// program's windows come up (xfwm4 does at start). No user input does that:
// a click on the strip drops a menu, and the panel then takes the activation;
// keys go to the box. So the box takes the activation back from the strip
// while no panel shows, and stays until the user closes it.
void TAboutForm::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The program's palette changed (the desktop went light or dark).
    if (event->type() == QEvent::PaletteChange && Memo1 != nullptr) {
        applyColours();
        return;
    }
    if (event->type() != QEvent::ActivationChange || !isVisible() || isActiveWindow() || closing_)
        return;
    guarded(platform_, [&] {
        const bool stripTookIt = MainForm != nullptr && QApplication::activeWindow() == MainForm &&
                                 (UserForm == nullptr || !UserForm->isVisible());
        if (stripTookIt) {
            activateWindow();
            return;
        }
        FormDeactivate();
    });
}

}  // namespace quorel
