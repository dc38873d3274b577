#pragma once
// The program's windows light or dark as the desktop prefers them. The light
// look is the toolkit theme's palette as Qt found it; the dark look is the
// theme's own where it is a dark one (a platform theme that follows the
// desktop, such as Qt's GTK or portal theme under a dark desktop), else
// Quorel's dark palette, whose every pair of text and ground has at least
// the contrast the light look has.
//
// The forms that set colours of their own read them from the application's
// palette through the calls below, so they follow a change on their
// QEvent::PaletteChange.

#include <QColor>
#include <QObject>
#include <QPalette>

#include "platform/platform.h"

namespace quorel {

// A palette whose windows are darker than their text.
bool isDarkPalette(const QPalette& palette);
// The contrast ratio of two colours, 1 to 21 (WCAG 2's formula).
double contrastRatio(const QColor& one, const QColor& other);
// `colour`, as near as it can stay, with at least `ratio` of contrast on
// `ground`: mixed toward white on a dark ground, toward black on a light one.
QColor readableOn(const QColor& colour, const QColor& ground, double ratio);

// Quorel's own dark palette.
QPalette quorelDarkPalette();
// The palette the program uses for `scheme` when the theme's is `theme`.
QPalette paletteFor(ColourScheme scheme, const QPalette& theme);

// Sets the application's palette for the platform's preference now and at
// each change; the theme's palette comes back when it goes.
class DesktopLook : public QObject {
public:
    explicit DesktopLook(Platform& platform);
    ~DesktopLook() override;
    DesktopLook(const DesktopLook&) = delete;
    DesktopLook& operator=(const DesktopLook&) = delete;

private:
    void apply(ColourScheme scheme);
    Platform& platform_;
    QPalette theme_;
    bool changed_ = false;
};

}  // namespace quorel
