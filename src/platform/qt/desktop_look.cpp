/*
 * Chooses the application's palette from the desktop's colour scheme and offers the contrast
 * arithmetic for colours drawn on it. DesktopLook keeps the palette found at its construction,
 * applies the scheme known then, and applies again at each change the platform reports. The
 * platform is held by reference and used in the destructor, so it must outlive this object.
 */
#include "platform/qt/desktop_look.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace quorel {

namespace {

// Undoes the sRGB curve for one component in 0 to 1, since luminance adds up only in linear light.
double channel(double value) {
    const double c = value;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights sum to 1, so black gives 0 and white 1.
double luminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) +
           0.0722 * channel(rgb.blueF());
}

// A part of 0 gives `from`, 1 gives `to`; alpha is dropped and the result is opaque.
QColor mixed(const QColor& from, const QColor& to, double part) {
    const auto mix = [part](int a, int b) {
        return static_cast<int>(std::lround(a + (b - a) * part));
    };
    return {mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue())};
}

}  // namespace

bool isDarkPalette(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() <
           palette.color(QPalette::WindowText).lightness();
}

double contrastRatio(const QColor& one, const QColor& other) {
    // The 0.05 keeps the divisor above zero: black and white give 1.05 / 0.05 = 21, equal colours
    // 1.
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

QColor readableOn(const QColor& colour, const QColor& ground, double ratio) {
    // Near luminance 0.18 white and black contrast equally with the ground (1.05 / 0.23 and 0.23 /
    // 0.05, both about 4.6), so this picks the end that can reach further.
    const QColor toward = luminance(ground) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    const QColor start = colour.toRgb();
    // Step 0 is the colour itself, so one that already reads well comes back unmixed, and
    // otherwise the first hit is the smallest shift.
    for (int step = 0; step <= 100; ++step) {
        const QColor candidate = mixed(start, toward, step / 100.0);
        if (contrastRatio(candidate, ground) >= ratio) return candidate;
    }
    // Reached when even pure white or black misses the ratio.
    return toward;
}

// Grounds deep enough that white text on them has at least the contrast of
// black text on the light look's grounds (#efefef faces, white fields); the
// selection is the light look's, with its white text.
QPalette quorelDarkPalette() {
    const QColor face(0x14, 0x14, 0x14);
    const QColor field(0x00, 0x00, 0x00);
    const QColor text(0xff, 0xff, 0xff);
    const QColor disabledText(0x70, 0x70, 0x70);
    QPalette dark(text, face, QColor(0x5a, 0x5a, 0x5a), QColor(0x00, 0x00, 0x00),
                  QColor(0x3a, 0x3a, 0x3a), text, text, field, face);
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Midlight, QColor(0x46, 0x46, 0x46));
    dark.setColor(QPalette::Shadow, QColor(0x00, 0x00, 0x00));
    dark.setColor(QPalette::AlternateBase, QColor(0x0c, 0x0c, 0x0c));
    dark.setColor(QPalette::ToolTipBase, field);
    dark.setColor(QPalette::ToolTipText, text);
    // The light look's placeholder is its text at half strength; so is this one.
    dark.setColor(QPalette::PlaceholderText, QColor(0xff, 0xff, 0xff, 0x80));
    dark.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    dark.setColor(QPalette::HighlightedText, text);
    dark.setColor(QPalette::Link, QColor(0x6c, 0xb4, 0xff));
    dark.setColor(QPalette::LinkVisited, QColor(0xc0, 0x90, 0xff));
    // Comes after the calls without a group, which set every group and would overwrite these.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::HighlightedText})
        dark.setColor(QPalette::Disabled, role, disabledText);
    dark.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0x40, 0x40, 0x40));
    return dark;
}

QPalette paletteFor(ColourScheme scheme, const QPalette& theme) {
    // A theme that is already dark is kept, with its own colours.
    if (scheme != ColourScheme::Dark || isDarkPalette(theme)) return theme;
    return quorelDarkPalette();
}

DesktopLook::DesktopLook(Platform& platform)
    : platform_(platform), theme_(QApplication::palette()) {
    apply(platform_.colourScheme());
    platform_.watchColourScheme([this](ColourScheme scheme) { apply(scheme); });
}

DesktopLook::~DesktopLook() {
    // The watcher captured this object, so it is replaced before the object goes.
    platform_.watchColourScheme({});
    if (changed_) QApplication::setPalette(theme_);
}

void DesktopLook::apply(ColourScheme scheme) {
    // Worked out from the saved theme, not the current palette, so leaving dark brings the theme
    // back.
    const QPalette wanted = paletteFor(scheme, theme_);
    // The light look leaves the theme's palette as it is, untouched.
    if (!changed_ && wanted == theme_) return;
    QApplication::setPalette(wanted);
    changed_ = true;
}

}  // namespace quorel
