// Light or dark as GTK's settings.ini and KDE's kdeglobals say it, for
// desktops where no portal answers.
#include "platform/linux/toolkit_colour_scheme.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel::os {
namespace {

// One row for either parser: the file's text goes in, the scheme comes out, and no file is
// written. The rule also becomes the test's name through paramName, so rules must stay distinct
// within a suite.
struct FileCase {
    const char* rule;
    std::string text;
    ColourScheme scheme;
};

class GtkSettings : public ::testing::TestWithParam<FileCase> {};

TEST_P(GtkSettings, SayWhatGtkReadsInThem) {
    EXPECT_EQ(gtkSettingsScheme(GetParam().text), GetParam().scheme);
}

// Light needs a statement: prefer-dark set to 0, or a theme name without "dark", such as Adwaita.
// NoPreference is left for text where [Settings] holds neither key, as when the key stands in
// [Other] or behind "#". The name is matched in either case, Arc-Dark and Adwaita-dark, and the CR
// before the line feed must not get in the way.
INSTANTIATE_TEST_SUITE_P(
    Cases, GtkSettings,
    ::testing::Values(
        FileCase{"prefer dark on", "[Settings]\ngtk-application-prefer-dark-theme=1\n",
                 ColourScheme::Dark},
        FileCase{"prefer dark true, blanks around",
                 "[Settings]\n  gtk-application-prefer-dark-theme = true \n", ColourScheme::Dark},
        FileCase{"a dark theme's name", "[Settings]\ngtk-theme-name=Arc-Dark\n",
                 ColourScheme::Dark},
        FileCase{"prefer dark off", "[Settings]\ngtk-application-prefer-dark-theme=0\n",
                 ColourScheme::Light},
        FileCase{"a light theme", "[Settings]\ngtk-theme-name=Adwaita\n", ColourScheme::Light},
        FileCase{"the last line wins",
                 "[Settings]\ngtk-application-prefer-dark-theme=1\n"
                 "gtk-application-prefer-dark-theme=0\n",
                 ColourScheme::Light},
        FileCase{"another section's key", "[Other]\ngtk-application-prefer-dark-theme=1\n",
                 ColourScheme::NoPreference},
        FileCase{"a comment", "[Settings]\n# gtk-application-prefer-dark-theme=1\n",
                 ColourScheme::NoPreference},
        FileCase{"CR LF lines", "[Settings]\r\ngtk-theme-name=Adwaita-dark\r\n",
                 ColourScheme::Dark},
        FileCase{"empty", "", ColourScheme::NoPreference}),
    [](const auto& row) { return test::paramName(row.param.rule); });

class KdeGlobals : public ::testing::TestWithParam<FileCase> {};

TEST_P(KdeGlobals, SayWhatKdeWroteInThem) {
    EXPECT_EQ(kdeGlobalsScheme(GetParam().text), GetParam().scheme);
}

// The ground is judged by its three numbers: 32,35,38 is dark and 239,240,241 is light. Where both
// keys are present the colour decides, so BreezeDark over 239,240,241 gives Light; the name counts
// when no ground is given. A key such as widgetStyle says nothing, even with Breeze as its value.
INSTANTIATE_TEST_SUITE_P(
    Cases, KdeGlobals,
    ::testing::Values(
        FileCase{"a dark window ground", "[Colors:Window]\nBackgroundNormal=32,35,38\n",
                 ColourScheme::Dark},
        FileCase{"a light window ground", "[Colors:Window]\nBackgroundNormal=239,240,241\n",
                 ColourScheme::Light},
        FileCase{
            "the ground wins over the name",
            "[General]\nColorScheme=BreezeDark\n[Colors:Window]\nBackgroundNormal=239,240,241\n",
            ColourScheme::Light},
        FileCase{"a dark scheme's name", "[General]\nColorScheme=BreezeDark\n", ColourScheme::Dark},
        FileCase{"a light scheme's name", "[General]\nColorScheme=BreezeLight\n",
                 ColourScheme::Light},
        FileCase{"nothing said", "[General]\nwidgetStyle=Breeze\n", ColourScheme::NoPreference}),
    [](const auto& row) { return test::paramName(row.param.rule); });

struct DesktopCase {
    const char* rule;
    std::string desktop;
    std::string gtk;  // settings.ini, "" for none
    std::string kde;  // kdeglobals, "" for none
    ColourScheme scheme;
};

class ToolkitFiles : public ::testing::TestWithParam<DesktopCase> {};

TEST_P(ToolkitFiles, TheDesktopsOwnToolkitIsAskedFirst) {
    const DesktopCase c = GetParam();
    test::TempDir config;
    // An empty string means that the file is absent, not that it is empty. settings.ini lies one
    // folder deeper than kdeglobals, so its folder has to be made first.
    if (!c.gtk.empty()) {
        std::filesystem::create_directories(config.file("gtk-3.0"));
        test::writeFile(config.file("gtk-3.0/settings.ini"), c.gtk);
    }
    if (!c.kde.empty()) test::writeFile(config.file("kdeglobals"), c.kde);
    EXPECT_EQ(toolkitColourScheme(config.path(), c.desktop), c.scheme);
}

// The two texts contradict each other, so the scheme that comes back shows which file was asked
// first.
const std::string kGtkDark = "[Settings]\ngtk-application-prefer-dark-theme=1\n";
const std::string kKdeLight = "[General]\nColorScheme=BreezeLight\n";

// With both files present, KDE gives Light from kdeglobals and XFCE gives Dark from settings.ini.
// The third row takes kdeglobals away under KDE, and the answer turns to GTK's Dark: the order is
// a preference, not a choice of one file. With neither file the result is NoPreference, not a
// failure.
INSTANTIATE_TEST_SUITE_P(Cases, ToolkitFiles,
                         ::testing::Values(DesktopCase{"KDE asks kdeglobals first", "KDE", kGtkDark,
                                                       kKdeLight, ColourScheme::Light},
                                           DesktopCase{"XFCE asks GTK first", "XFCE", kGtkDark,
                                                       kKdeLight, ColourScheme::Dark},
                                           DesktopCase{"the other file when the first says nothing",
                                                       "KDE", kGtkDark, "", ColourScheme::Dark},
                                           DesktopCase{"no files", "", "", "",
                                                       ColourScheme::NoPreference}),
                         [](const auto& row) { return test::paramName(row.param.rule); });

}  // namespace
}  // namespace quorel::os
