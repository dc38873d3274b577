// The About box on the offscreen platform: its layout as the user sees it,
// and the three ways it goes away.
#include "strip/about_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "widget/support/scripted_window_system.h"

namespace quorel {
namespace {

// Records the key presses that reach an object.
class KeySpy : public QObject {
public:
    // Read after a key has been sent: 0 means that the event did not reach any of the watched
    // objects.
    int keys = 0;
    // An event filter runs before the watched object handles the event. Returning false lets the
    // event go on to it, so the spy counts without changing what the form does.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) ++keys;
        return false;
    }
};

// Each test gets a new form on a fake platform with its own temporary folder. SetUp leaves the
// form hidden, so a test that needs it on the screen calls Show itself.
class AboutFormTest : public ::testing::Test {
protected:
    void SetUp() override { form = std::make_unique<TAboutForm>(platform, windows); }

    // For tests that depend on activation: the form must hold it before it can be seen to lose it.
    // A failed ASSERT here returns from this helper alone, and the calling test still runs on.
    void showAndWaitActive() {
        form->Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    // The order of these members matters. dir comes before platform, which is built from its path,
    // and form comes last, so that it is destroyed first, while the platform and window system it
    // was given still exist.
    test::TempDir dir;
    test::FakePlatform platform{dir.path()};
    test::ScriptedWindowSystem windows;
    std::unique_ptr<TAboutForm> form;
};

// One expected component. The geometry is relative to the parent, as QWidget::geometry() reports
// it, so Memo1's 6, 6 counts from the corner of Panel2 and not of the form.
struct Place {
    const char* name;
    std::function<QWidget*(TAboutForm&)> component;
    std::function<QWidget*(TAboutForm&)> parent;
    QRect geometry;
};

// The numbers fit together, so changing one moves others. Inside Panel1 a margin of 7 leaves 276 -
// 14 = 262 for the labels. Downwards, 7 + 37 = 44, 44 + 26 = 70 and 70 + 93 = 163, which is 7
// short of 170. Across, Image1 ends at 7 + 32 = 39, where Panel2 starts, and 39 + 230 = 269. Memo1
// keeps 6 on each side of Panel2: 230 - 12 = 218 and 93 - 12 = 81.
TEST_F(AboutFormTest, ComponentsSitWhereTheBoxIsDesigned) {
    EXPECT_EQ(form->size(), QSize(276, 170));
    const std::vector<Place> places = {
        {"Panel1", [](TAboutForm& f) { return f.Panel1; }, [](TAboutForm& f) { return &f; },
         QRect(0, 0, 276, 170)},
        {"Label2", [](TAboutForm& f) { return f.Label2; }, [](TAboutForm& f) { return f.Panel1; },
         QRect(7, 7, 262, 37)},
        {"Label1", [](TAboutForm& f) { return f.Label1; }, [](TAboutForm& f) { return f.Panel1; },
         QRect(7, 44, 262, 26)},
        {"Image1", [](TAboutForm& f) { return f.Image1; }, [](TAboutForm& f) { return f.Panel1; },
         QRect(7, 70, 32, 93)},
        {"Panel2", [](TAboutForm& f) { return f.Panel2; }, [](TAboutForm& f) { return f.Panel1; },
         QRect(39, 70, 230, 93)},
        {"Memo1", [](TAboutForm& f) { return f.Memo1; }, [](TAboutForm& f) { return f.Panel2; },
         QRect(6, 6, 218, 81)},
    };
    // A child counts as visible once its window is shown, so the visibility check in the loop
    // needs this first.
    form->Show();
    for (const Place& place : places) {
        SCOPED_TRACE(place.name);
        QWidget* component = place.component(*form);
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->parentWidget(), place.parent(*form));
        EXPECT_EQ(component->geometry(), place.geometry);
        EXPECT_TRUE(component->isVisible());
    }
}

TEST_F(AboutFormTest, IsABorderlessStayOnTopWindowCalledAboutQuorel) {
    EXPECT_TRUE(form->isWindow());
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(form->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(form->windowTitle(), "About Quorel");
    EXPECT_FALSE(form->isVisible());  // created hidden
}

TEST_F(AboutFormTest, PanelsHaveTheirBevelsAndTheButtonFace) {
    EXPECT_EQ(form->Panel1->frameShadow(), QFrame::Raised);
    EXPECT_EQ(form->Panel1->frameWidth(), 2);
    EXPECT_EQ(form->Panel2->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(form->Panel2->frameWidth(), 1);
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    for (QWidget* w :
         std::vector<QWidget*>{form->Panel1, form->Panel2, form->Label1, form->Label2}) {
        SCOPED_TRACE(w->metaObject()->className());
        // A child widget fills itself with its palette's Window colour when this flag is set. The
        // colour checked next would not show without it.
        EXPECT_TRUE(w->autoFillBackground());
        EXPECT_EQ(w->palette().color(QPalette::Window), buttonFace);
    }
    // The notice takes the colour of its panel.
    EXPECT_EQ(form->Memo1->palette().color(QPalette::Base),
              form->Panel2->palette().color(QPalette::Window));
}

TEST_F(AboutFormTest, TitleIsLargeBoldItalicTeal) {
    const QLabel& title = *form->Label2;
    EXPECT_EQ(title.text(), "Quorel 4.3");
    // pixelSize() gives -1 for a font set in points, so this also requires a size in pixels, which
    // does not change with the screen's resolution.
    EXPECT_EQ(title.font().pixelSize(), 32);
    EXPECT_TRUE(title.font().bold());
    EXPECT_TRUE(title.font().italic());
    EXPECT_EQ(title.palette().color(QPalette::WindowText), QColor(0x00, 0x80, 0x80));
    EXPECT_TRUE(title.alignment().testFlag(Qt::AlignHCenter));
    EXPECT_TRUE(title.wordWrap());
    // The title stands on one line inside its 262-pixel width.
    EXPECT_LE(QFontMetrics(title.font()).horizontalAdvance(title.text()), title.width());
}

TEST_F(AboutFormTest, CreditIsOneSentenceOnTwoBoldLines) {
    const QLabel& credit = *form->Label1;
    const QString text = credit.text();
    EXPECT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.endsWith('.'));
    EXPECT_EQ(text.count('.'), 1);
    EXPECT_EQ(credit.font().pixelSize(), 11);
    EXPECT_TRUE(credit.font().bold());
    EXPECT_FALSE(credit.font().italic());
    EXPECT_EQ(credit.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_TRUE(credit.alignment().testFlag(Qt::AlignHCenter));
    ASSERT_TRUE(credit.wordWrap());
    const QFontMetrics metrics(credit.font());
    // Wraps the text as the label would, at the label's width but with 1000 pixels of height to
    // grow into, so the height that comes back tells how many lines the text takes.
    const QRect wrapped = metrics.boundingRect(QRect(0, 0, credit.width(), 1000),
                                               Qt::TextWordWrap | Qt::AlignHCenter, text);
    EXPECT_EQ(wrapped.height(), 2 * metrics.lineSpacing()) << "the credit should take two lines";
    // One pixel of excess is allowed. For a label 26 high, two lines of 13 pass (26) and two lines
    // of 14 fail (28 against 27).
    EXPECT_LE(wrapped.height(), credit.height() + 1);
}

TEST_F(AboutFormTest, PictureIsTheLogoAtTheTopOfItsArea) {
    const QPixmap logo = form->Image1->pixmap();
    ASSERT_FALSE(logo.isNull()) << "the logo resource is missing";
    EXPECT_EQ(logo.size(), QSize(32, 32));
    EXPECT_TRUE(form->Image1->alignment().testFlag(Qt::AlignTop));
    // The box's icon is the same picture.
    const QIcon icon = form->windowIcon();
    ASSERT_FALSE(icon.isNull());
    // Images of different formats compare as unequal even when they look the same, so both are
    // converted to one format first.
    EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
              logo.toImage().convertToFormat(QImage::Format_ARGB32));
}

TEST_F(AboutFormTest, NoticeShowsSixCentredLinesWithoutScrolling) {
    form->Show();
    QPlainTextEdit& memo = *form->Memo1;
    EXPECT_TRUE(memo.isReadOnly());
    EXPECT_EQ(memo.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(memo.font().pixelSize(), 11);
    const QTextDocument& notice = *memo.document();
    ASSERT_EQ(notice.blockCount(), 6);
    // A maximum of 0 means there is nothing to scroll to: the whole notice fits in the viewport.
    EXPECT_EQ(memo.verticalScrollBar()->maximum(), 0) << "the notice does not fit";
    EXPECT_EQ(memo.horizontalScrollBar()->maximum(), 0) << "a line of the notice is too wide";
    const int width = memo.viewport()->width();
    for (QTextBlock line = notice.begin(); line.isValid(); line = line.next()) {
        SCOPED_TRACE(line.text().toStdString());
        EXPECT_FALSE(line.text().trimmed().isEmpty());
        // A block is a paragraph and may wrap into several lines. Six blocks of one line each make
        // the six lines seen.
        ASSERT_EQ(line.layout()->lineCount(), 1);
        const QTextLine shown = line.layout()->lineAt(0);
        // The free space on both sides of the text. In a viewport 218 wide, text from 50 to 167
        // leaves 50 and 51, which is within the tolerance of 2.
        const double left = shown.naturalTextRect().left();
        const double right = width - shown.naturalTextRect().right();
        // A centred line that is too wide would stick out equally on both sides and pass the
        // comparison below, so the gap must not be negative either.
        EXPECT_GE(left, 0);
        EXPECT_NEAR(left, right, 2.0) << "the line is not centred";
    }
}

TEST_F(AboutFormTest, ShowsCentredOnTheScreenActiveAndOnTop) {
    showAndWaitActive();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The window has no frame, so its frame geometry is the bare 276 by 170. On an 800 by 800
    // screen at 0, 0 it stands at 262, 315.
    EXPECT_EQ(form->frameGeometry(), QRect(screen.x() + (screen.width() - 276) / 2,
                                           screen.y() + (screen.height() - 170) / 2, 276, 170));
    EXPECT_TRUE(form->isActiveWindow());
}

// In the rows below, closes is true exactly where character is not 0: it is the typed text that
// counts, so Esc and Tab close the box while Shift and Left leave it.
struct TypedKey {
    const char* name;
    Qt::Key key;
    char character;  // 0: a key that types none
    bool closes;
};

TEST_F(AboutFormTest, ATypedCharacterClosesAndGoesNoFurther) {
    const std::vector<TypedKey> keys = {
        {"1", Qt::Key_1, '1', true},           {"a", Qt::Key_A, 'a', true},
        {"space", Qt::Key_Space, ' ', true},   {"Esc", Qt::Key_Escape, '\x1b', true},
        {"Enter", Qt::Key_Return, '\r', true}, {"Tab", Qt::Key_Tab, '\t', true},
        {"Shift", Qt::Key_Shift, 0, false},    {"Left", Qt::Key_Left, 0, false},
    };
    for (const TypedKey& typed : keys) {
        for (const bool onMemo : {true, false}) {
            SCOPED_TRACE(std::string(typed.name) + (onMemo ? " on Memo1" : " on the form"));
            form->Show();
            ASSERT_TRUE(form->isVisible());
            // Qt passes a key that a widget ignores to its parent, here from Memo1 to Panel2 and
            // then Panel1. The spy on both panels shows whether a closing key got that far.
            KeySpy parents;
            form->Panel2->installEventFilter(&parents);
            form->Panel1->installEventFilter(&parents);
            QWidget* target = onMemo ? static_cast<QWidget*>(form->Memo1) : form.get();
            // A key without a character must carry an empty text. A string made from character 0
            // would have length 1 and not be empty.
            QKeyEvent press(QEvent::KeyPress, typed.key, Qt::NoModifier,
                            typed.character ? QString(QChar(typed.character)) : QString());
            // Delivered at once and straight to the target, whichever widget has the focus, so the
            // result can be checked on the next line.
            QApplication::sendEvent(target, &press);
            EXPECT_EQ(form->isVisible(), !typed.closes);
            if (typed.closes) {
                EXPECT_EQ(parents.keys, 0) << "the character was passed on";
            }
            form->Panel2->removeEventFilter(&parents);
            form->Panel1->removeEventFilter(&parents);
            // Shift and Left leave the form open. Closing it here lets each round start from a
            // hidden form.
            form->Close();
        }
    }
}

struct ClickPoint {
    const char* name;
    std::function<QWidget*(TAboutForm&)> target;
    QPoint at;  // relative to the target
};

// The points follow from the layout. Panel1's bevel is 2 wide and its components start at 7, so 1,
// 1 is on the bevel and 4, 100 on the bare border. Panel2's bevel is 1 wide and Memo1 starts at 6,
// so 3, 3 lies between them. Image1 is 93 high with a picture of 32, so 16, 80 is below the
// picture. Memo1 is clicked through its viewport, the widget that receives the mouse in a scroll
// area.
TEST_F(AboutFormTest, AClickOnAnyComponentCloses) {
    const std::vector<ClickPoint> points = {
        {"Panel1 bevel", [](TAboutForm& f) { return f.Panel1; }, QPoint(1, 1)},
        {"Panel1 border", [](TAboutForm& f) { return f.Panel1; }, QPoint(4, 100)},
        {"Label2", [](TAboutForm& f) { return f.Label2; }, QPoint(131, 18)},
        {"Label1", [](TAboutForm& f) { return f.Label1; }, QPoint(131, 13)},
        {"Image1 picture", [](TAboutForm& f) { return f.Image1; }, QPoint(16, 16)},
        {"Image1 below the picture", [](TAboutForm& f) { return f.Image1; }, QPoint(16, 80)},
        {"Panel2 bevel", [](TAboutForm& f) { return f.Panel2; }, QPoint(0, 50)},
        {"Panel2 border", [](TAboutForm& f) { return f.Panel2; }, QPoint(3, 3)},
        {"Memo1", [](TAboutForm& f) { return f.Memo1->viewport(); }, QPoint(100, 40)},
    };
    for (const ClickPoint& point : points) {
        for (const Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
            SCOPED_TRACE(std::string(point.name) + (button == Qt::LeftButton ? " left" : " right"));
            form->Show();
            QWidget* target = point.target(*form);
            // Guards the table: a point outside its target would not test the component it names.
            ASSERT_TRUE(target->rect().contains(point.at));
            // The press alone leaves it; the click is made by the release.
            QTest::mousePress(target, button, {}, point.at);
            EXPECT_TRUE(form->isVisible());
            QTest::mouseRelease(target, button, {}, point.at);
            EXPECT_FALSE(form->isVisible());
        }
    }
}

TEST_F(AboutFormTest, AnotherWindowOfTheProgramBecomingActiveCloses) {
    // The box must be active first, or the other window would take nothing from it.
    showAndWaitActive();
    QWidget other;
    other.setWindowTitle("other");
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    // The change of activation arrives through the event loop, so the box is checked after this
    // wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(form->isVisible());
}

struct MenuFileCase {
    const char* name;
    QString directory;  // %H is the home folder
    QString line;       // the notice's last line; empty: shortened to fit
};

// The notice's last line names the menu file the program really uses: its
// configuration folder may be anywhere. The whole path is the tooltip.
TEST(AboutFormMenuFile, TheNoticeNamesTheMenuFileInUse) {
    const QString longFolder =
        QStringLiteral("/srv/configuration/of/a/user/with/a/long/path/quorel");
    const std::vector<MenuFileCase> cases = {
        {"under the home folder", "%H/.config/quorel", "Menus: ~/.config/quorel/QUOREL.INI"},
        {"elsewhere", "/etc/q", "Menus: /etc/q/QUOREL.INI"},
        {"too long for a line", longFolder, {}},
    };
    for (const MenuFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString directory = c.directory;
        // The home folder differs between accounts, so it is filled in at run time. The notice is
        // expected to shorten it to ~, the tooltip to keep it in full.
        directory.replace("%H", QDir::homePath());
        // The folder is fixed when the platform is made, so each case builds its own platform,
        // window system and form in place of the fixture's.
        test::FakePlatform platform(directory.toStdString());
        test::ScriptedWindowSystem windows;
        TAboutForm form(platform, windows);
        form.Show();
        const QTextDocument& notice = *form.Memo1->document();
        ASSERT_EQ(notice.blockCount(), 6);
        const QString last = notice.lastBlock().text();
        if (!c.line.isEmpty()) {
            EXPECT_EQ(last, c.line);
        } else {
            // Where the path is cut depends on the font, so the test checks the start, the file
            // name at the end and an ellipsis (U+2026) rather than an exact text.
            EXPECT_TRUE(last.startsWith("Menus: /srv/")) << last.toStdString();
            EXPECT_TRUE(last.endsWith("/QUOREL.INI")) << last.toStdString();
            EXPECT_TRUE(last.contains(QChar(0x2026))) << last.toStdString();
        }
        EXPECT_EQ(form.Memo1->toolTip(), directory + "/QUOREL.INI");
        EXPECT_EQ(form.Memo1->horizontalScrollBar()->maximum(), 0) << "the line is too wide";
        // Together with the scroll bar's check this rules out both ways of not fitting: running
        // past the edge and wrapping onto a second line.
        EXPECT_EQ(notice.lastBlock().layout()->lineCount(), 1);
        form.Close();
    }
}

}  // namespace
}  // namespace quorel
