// Light or dark as the desktop prefers: the panel, a dialog and the About
// box as they are drawn, under a scripted preference that is there at the
// start or changes while the program runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "app/program_forms.h"
#include "platform/qt/desktop_look.h"
#include "platform/qt/input_query_dialog.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

const char* const kMenu =
    "[OPTIONS]\r\nAbout=0\r\nSpeed=100000\r\n[MENU1]\r\nTea=tea\r\nCoffee=coffee\r\n";

QImage rendered(QWidget& widget) { return widget.grab().toImage(); }

// The lightest and the darkest pixel of an area: a row's ground and its text.
struct Extremes {
    int lightest = 0;
    int darkest = 255;
};
Extremes extremesIn(const QImage& image, const QRect& area) {
    Extremes found;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const int l = QColor(image.pixel(x, y)).lightness();
            found.lightest = std::max(found.lightest, l);
            found.darkest = std::min(found.darkest, l);
        }
    return found;
}

// What the user sees of the resting panel: its frame's face, the ground of
// the second row (the first is selected) right of its text, and that row's text.
struct PanelLook {
    QColor face;
    QColor rowGround;
    Extremes row;
};

// What the user sees of the input dialog: its ground and its field's.
struct DialogLook {
    QColor ground;
    QColor field;
};

DialogLook dialogLook() {
    InputQueryDialog dialog(QStringLiteral("Quorel"), QStringLiteral("Command:"), "gedit");
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage image = rendered(dialog);
    const QLineEdit& field = *dialog.field();
    const QPoint inField =
        field.geometry().topLeft() + QPoint(field.width() - 6, field.height() / 2);
    return {QColor(image.pixel(3, 3)), QColor(image.pixel(inField))};
}

class DesktopLookTest : public FormFixture {
protected:
    DesktopLookTest() { writeIni(kMenu); }

    // The desktop says it; the windows take it on from the event loop.
    void desktopSays(ColourScheme scheme) {
        platform.setColourScheme(scheme);
        QCoreApplication::processEvents();
    }

    PanelLook panelLook() {
        if (!panel().isVisible()) {
            showMenu(1, 500);
            EXPECT_TRUE(slideToRest());
        }
        TListBox& list = *panel().ListBox1;
        const QImage image = rendered(panel());
        const QRect second = list.visualItemRect(list.item(1))
                                 .translated(list.viewport()->mapTo(&panel(), QPoint(0, 0)));
        return {QColor(image.pixel(2, 2)),
                QColor(image.pixel(second.right() - 4, second.center().y())),
                extremesIn(image, QRect(second.left(), second.top(), 60, second.height()))};
    }
};

// The look of today, drawn before any preference was said, stays the look
// of "light" and of "no preference", pixel for pixel.
TEST_F(DesktopLookTest, DarkWhileRunningAndBackToTheLightLookPixelForPixel) {
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    const QImage today = rendered(panel());
    const DialogLook todaysDialog = dialogLook();
    const PanelLook light = panelLook();
    EXPECT_EQ(light.face, QApplication::palette().color(QPalette::Window));
    EXPECT_GT(light.rowGround.lightness(), 200);
    EXPECT_LT(light.row.darkest, 60) << "black text on the row";

    desktopSays(ColourScheme::Dark);
    const PanelLook dark = panelLook();
    EXPECT_LT(dark.face.lightness(), 60);
    EXPECT_LT(dark.rowGround.lightness(), 60);
    EXPECT_GT(dark.row.lightest, 200) << "light text on the row";
    const DialogLook darkDialog = dialogLook();
    EXPECT_LT(darkDialog.ground.lightness(), 60);
    EXPECT_LT(darkDialog.field.lightness(), 60);

    for (const ColourScheme back : {ColourScheme::Light, ColourScheme::NoPreference}) {
        desktopSays(ColourScheme::Dark);
        desktopSays(back);
        EXPECT_EQ(rendered(panel()), today);
        const DialogLook dialog = dialogLook();
        EXPECT_EQ(dialog.ground, todaysDialog.ground);
        EXPECT_EQ(dialog.field, todaysDialog.field);
    }
}

TEST_F(DesktopLookTest, TheAboutBoxTurnsDarkWithItsTextsReadable) {
    desktopSays(ColourScheme::Dark);
    writeIni("[MENU1]\r\nTea=tea\r\n");
    strip().Timer1Timer();  // the start-up step again: the About box shows
    ASSERT_NE(AboutForm, nullptr);
    ASSERT_TRUE(about().isVisible());
    const QImage image = rendered(about());
    const QColor face(image.pixel(about().Panel1->geometry().topLeft() + QPoint(4, 4)));
    EXPECT_LT(face.lightness(), 60);
    const QColor title = about().Label2->palette().color(QPalette::WindowText);
    const QColor credit = about().Label1->palette().color(QPalette::WindowText);
    EXPECT_GE(contrastRatio(title, face),
              contrastRatio(QColor(0x00, 0x80, 0x80), QColor(0xef, 0xef, 0xef)));
    EXPECT_GE(contrastRatio(credit, face), 15.0);
    // The credit's text is drawn in that colour on that face.
    const QRect creditArea = about().Label1->geometry();
    EXPECT_GT(extremesIn(image, creditArea).lightest, 200);
}

// A preference the desktop states before the start: the first showing is dark,
// and the theme's palette comes back when the program ends.
TEST(DesktopLookAtStart, TheFirstShowingIsDarkAndTheThemeComesBackAfter) {
    const QPalette theme = QApplication::palette();
    TempDir dir;
    FakePlatform platform(dir.path());
    platform.scheme = ColourScheme::Dark;
    writeFile(dir.file("QUOREL.INI"), kMenu);
    ScriptedWindowSystem windows;
    {
        ProgramForms forms(platform, windows);
        ASSERT_TRUE(QTest::qWaitFor([&] { return forms.started(); }, 10000));
        UserForm->Drop(1, platform.screens().front(), 500);
        for (int i = 0; i < 100 && UserForm->Timer1->isActive(); ++i) UserForm->Timer1Timer();
        const QImage image = rendered(*UserForm);
        EXPECT_LT(QColor(image.pixel(2, 2)).lightness(), 60);
        UserForm->Close();
    }
    EXPECT_EQ(QApplication::palette(), theme);
}

// Every pair of text and ground of Quorel's dark palette has at least the
// contrast the same pair has in the light look.
struct Pair {
    const char* name;
    QPalette::ColorGroup group;
    QPalette::ColorRole text;
    QPalette::ColorRole ground;
};

class DarkContrast : public ::testing::TestWithParam<Pair> {};

TEST_P(DarkContrast, IsAtLeastTheLightLooks) {
    const Pair p = GetParam();
    const QPalette light = QApplication::palette();
    const QPalette dark = quorelDarkPalette();
    ASSERT_FALSE(isDarkPalette(light));
    ASSERT_TRUE(isDarkPalette(dark));
    EXPECT_GE(contrastRatio(dark.color(p.group, p.text), dark.color(p.group, p.ground)),
              contrastRatio(light.color(p.group, p.text), light.color(p.group, p.ground)));
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, DarkContrast,
    ::testing::Values(
        Pair{"window text", QPalette::Active, QPalette::WindowText, QPalette::Window},
        Pair{"field text", QPalette::Active, QPalette::Text, QPalette::Base},
        Pair{"button text", QPalette::Active, QPalette::ButtonText, QPalette::Button},
        Pair{"selection", QPalette::Active, QPalette::HighlightedText, QPalette::Highlight},
        Pair{"placeholder", QPalette::Active, QPalette::PlaceholderText, QPalette::Base},
        Pair{"tooltip", QPalette::Active, QPalette::ToolTipText, QPalette::ToolTipBase},
        Pair{"disabled text", QPalette::Disabled, QPalette::Text, QPalette::Base},
        Pair{"disabled button", QPalette::Disabled, QPalette::ButtonText, QPalette::Button}),
    [](const auto& row) { return paramName(row.param.name); });

// A theme that is dark itself serves as it is; a light one is replaced.
TEST(DarkPalette, IsTheThemesWhereTheThemeIsDark) {
    QPalette themeDark(QColor(0xdd, 0xdd, 0xdd), QColor(0x30, 0x30, 0x40));
    ASSERT_TRUE(isDarkPalette(themeDark));
    EXPECT_EQ(paletteFor(ColourScheme::Dark, themeDark), themeDark);
    const QPalette light = QApplication::palette();
    EXPECT_EQ(paletteFor(ColourScheme::Dark, light), quorelDarkPalette());
    EXPECT_EQ(paletteFor(ColourScheme::Light, light), light);
    EXPECT_EQ(paletteFor(ColourScheme::NoPreference, light), light);
}

}  // namespace
}  // namespace quorel::test
