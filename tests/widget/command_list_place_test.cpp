// The list under "Command:" as the user sees it: where it opens against the
// dialog's field and buttons, how many rows it shows, and each row's icon.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <filesystem>

#include <string>
#include <vector>

#include "platform/qt/application_completer.h"
#include "platform/qt/input_query_dialog.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel::test {
namespace {

// The place test moves a real dialog to a chosen spot on the screen, shows it, offers it numbered
// applications and measures the popup in global coordinates against the dialog's frame, field and
// buttons. The icon test shows no window: it writes two small icon themes into a temporary folder,
// points Qt's theme lookup there and asks the list model for each row's decoration. Each icon is
// one flat colour, so a single pixel tells which file was found. Both tests take their entries
// from the same builder, in which just the numbers and the icon vary.
std::vector<gio::DesktopApplication> applications(int count, const std::string& icon = {}) {
    std::vector<gio::DesktopApplication> found;
    for (int i = 1; i <= count; ++i)
        found.push_back({"app" + std::to_string(i) + ".desktop",
                         "Application " + std::to_string(i),
                         "app" + std::to_string(i),
                         icon,
                         {},
                         true,
                         false});
    return found;
}

// A child's geometry() is relative to its parent, while the popup's is global, so the field and
// the buttons are mapped to the screen before they are compared with it.
QRect onScreen(const QWidget& widget) { return {widget.mapToGlobal(QPoint(0, 0)), widget.size()}; }

struct PlaceCase {
    const char* name;
    // Twenty offered with eight in `rowsShown` means that the rest is reached by scrolling.
    int offered;
    double across;  // where the dialog's middle is put, as parts of the screen's width
    double down;    // and height
    int rowsShown;
    bool above;  // the list opens above the dialog
};

class CommandListPlace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CommandListPlace, OpensBesideTheDialogWithItsRowsAndCoversNothing) {
    const PlaceCase c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    InputQueryDialog dialog(QStringLiteral("Quorel"), QStringLiteral("Command:"), "");
    // This callback yields no applications, so the rows under test are the ones handed to offer()
    // below.
    ApplicationCompleter completer(
        dialog.field(), [](const std::string&) { return std::vector<gio::DesktopApplication>{}; });
    // On a screen of 1000 by 800 at the origin, 0.5 across and 0.4 down give the point (500, 320).
    const QPoint middle(screen.x() + static_cast<int>(c.across * screen.width()),
                        screen.y() + static_cast<int>(c.down * screen.height()));
    dialog.move(middle - QPoint(dialog.width() / 2, dialog.height() / 2));
    dialog.show();
    // The window's frame has its final place only once the window system has shown it, so nothing
    // is measured before.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.field()->setText("a");
    completer.offer("a", applications(c.offered));
    QAbstractItemView* list = completer.completer()->popup();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 5000));

    const QRect placed = list->geometry();
    const QRect frame = dialog.frameGeometry();
    const QWidget* buttons = dialog.findChild<QDialogButtonBox*>();
    EXPECT_FALSE(placed.intersects(onScreen(*dialog.field()))) << "the list covers the field";
    EXPECT_FALSE(placed.intersects(onScreen(*buttons))) << "the list covers OK and Cancel";
    EXPECT_GE(placed.width(), frame.width());
    EXPECT_TRUE(screen.contains(placed)) << "the list leaves the monitor";
    if (c.above)
        EXPECT_LE(placed.bottom(), frame.top());
    else
        EXPECT_GE(placed.top(), frame.bottom());
    // Every row shown whole, the list no taller than its rows.
    const int rowHeight = list->sizeHintForRow(0);
    // The viewport leaves out the list's own border, so its height must be an exact multiple of
    // the row height: eight rows of 20 pixels make 160.
    const int rowsArea = list->viewport()->height();
    EXPECT_EQ(rowsArea, c.rowsShown * rowHeight) << "no part of a further row shows";
    // The scroll bar has a range only while rows are hidden: 20 offered and 8 shown gives true on
    // both sides, 8 and 8 gives false.
    EXPECT_EQ(list->verticalScrollBar()->maximum() > 0, c.offered > c.rowsShown);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandListPlace,
    ::testing::Values(PlaceCase{"three below a centred dialog", 3, 0.5, 0.4, 3, false},
                      PlaceCase{"eight below a centred dialog", 8, 0.5, 0.4, 8, false},
                      PlaceCase{"twenty scroll below eight", 20, 0.5, 0.4, 8, false},
                      PlaceCase{"above a dialog at the bottom", 8, 0.5, 0.85, 8, true},
                      PlaceCase{"at the right edge", 8, 0.95, 0.3, 8, false},
                      PlaceCase{"at the left edge", 8, 0.05, 0.3, 8, false}),
    [](const auto& row) { return paramName(row.param.name); });

// A theme folder of the test's own: an icon of one colour in it.
void writeIcon(const std::string& folder, const std::string& name, const QColor& colour) {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(colour);
    std::filesystem::create_directories(folder);
    // A failed ASSERT here leaves this helper only; the calling test goes on, already marked as
    // failed.
    ASSERT_TRUE(image.save(QString::fromStdString(folder + "/" + name + ".png")));
}

void writeTheme(const std::string& root, const std::string& theme, const std::string& inherits) {
    std::filesystem::create_directories(root + "/" + theme);
    // An empty `inherits` leaves the whole line out. Both folders are listed in every theme,
    // whether or not an icon is put there.
    writeFile(root + "/" + theme + "/index.theme",
              "[Icon Theme]\nName=" + theme + "\n" +
                  (inherits.empty() ? "" : "Inherits=" + inherits + "\n") +
                  "Directories=48x48/apps,48x48/mimetypes\n\n[48x48/apps]\nSize=48\n"
                  "Type=Fixed\n\n[48x48/mimetypes]\nSize=48\nType=Fixed\n");
}

QColor iconColour(const QIcon& icon) {
    // The invalid colour returned for a null icon equals none of the expected ones, so a row
    // without an icon fails.
    if (icon.isNull()) return {};
    return icon.pixmap(16, 16).toImage().pixelColor(8, 8);
}

// A row's icon: the theme's, else the toolkits' fallback theme's (Adwaita,
// where Qt knows only hicolor), else the generic icon of a program.
TEST(CommandListIcons, EveryRowHasTheNearestIconTheThemesHave) {
    TempDir icons;
    writeTheme(icons.path(), "hicolor", "");
    // Adwaita inherits hicolor but not the other way round, so from hicolor the green and blue
    // icons are out of reach of plain inheritance.
    writeTheme(icons.path(), "Adwaita", "hicolor");
    writeIcon(icons.file("hicolor/48x48/apps"), "fixture-editor", Qt::red);
    writeIcon(icons.file("Adwaita/48x48/apps"), "system-file-manager", Qt::green);
    writeIcon(icons.file("Adwaita/48x48/mimetypes"), "application-x-executable", Qt::blue);
    writeIcon(icons.file("pixmaps"), "own", Qt::yellow);
    // This replaces the list of theme folders instead of adding to it, so that themes installed
    // there cannot decide the colours.
    QIcon::setThemeSearchPaths({QString::fromStdString(icons.path())});
    QIcon::setThemeName(QStringLiteral("hicolor"));

    struct Row {
        std::string icon;
        QColor shown;
    };
    // A name with ".png" must find the same icon as without it, a full path is used directly, and
    // an unknown name, a missing file and an empty name all end at the blue generic icon.
    const std::vector<Row> rows = {
        {"fixture-editor", Qt::red},
        {"system-file-manager", Qt::green},
        {"system-file-manager.png", Qt::green},
        {icons.file("pixmaps/own.png"), Qt::yellow},
        {"no-such-icon", Qt::blue},
        {icons.file("pixmaps/missing.png"), Qt::blue},
        {"", Qt::blue},
    };
    ApplicationListModel model;
    std::vector<gio::DesktopApplication> offered;
    for (const Row& row : rows) offered.push_back(applications(1, row.icon).front());
    model.setApplications(offered);
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        SCOPED_TRACE(rows[static_cast<size_t>(i)].icon);
        const QIcon icon = model.data(model.index(i), Qt::DecorationRole).value<QIcon>();
        EXPECT_EQ(iconColour(icon), rows[static_cast<size_t>(i)].shown);
    }
}

}  // namespace
}  // namespace quorel::test
