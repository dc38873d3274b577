#pragma once
// Light or dark as the toolkits' own settings say it, for desktops whose
// portal does not (or where no portal runs): GTK's settings.ini and KDE's
// kdeglobals in the user's configuration folder. Read when asked; a file
// that is missing or says nothing gives no preference.

#include <string>

#include "platform/platform.h"

namespace quorel::os {

// GTK's settings.ini: [Settings] gtk-application-prefer-dark-theme on
// (1 or true), or a gtk-theme-name ending in "-dark" (any case), is dark;
// the switch set off with a theme that is not a dark one is light.
ColourScheme gtkSettingsScheme(const std::string& text);

// KDE's kdeglobals: the window background its colour scheme wrote
// ([Colors:Window] BackgroundNormal=r,g,b) is dark or light by its
// lightness; without it, a [General] ColorScheme whose name holds "dark"
// (BreezeDark) is dark and any other name light.
ColourScheme kdeGlobalsScheme(const std::string& text);

// The two files in `configHome`: KDE's first where `currentDesktop` (the
// value of XDG_CURRENT_DESKTOP) names KDE, GTK's first elsewhere; the first
// that states a preference wins.
ColourScheme toolkitColourScheme(const std::string& configHome, const std::string& currentDesktop);

// The same for this process's environment (XDG_CONFIG_HOME by the XDG rule,
// XDG_CURRENT_DESKTOP).
ColourScheme toolkitColourScheme();

}  // namespace quorel::os
