#pragma once
// The names the program reads and writes in its two files, spelled once.
// Section and key names match without regard to case; these are the
// spellings the program writes.

#include <string>

namespace quorel {

// The files, both in the Windows directory.
inline const std::string kMenuFileName = "QUOREL.INI";
inline const std::string kWinIniName = "WIN.INI";

// --- QUOREL.INI ---
inline const std::string kOptionsSection = "OPTIONS";
inline const std::string kSpeedKey = "Speed";        // the panel's slide step in pixels
inline const std::string kAutoLoadKey = "AutoLoad";  // 0 keeps the start-up entry away
inline const std::string kAboutKey = "About";        // 0: no About box at start
inline const std::string kLastDateKey = "LastDate";  // the day LASTACTIONS belongs to
// "MENU1" to "MENU3", one per menu (see menuSection).
inline const std::string kMenuSectionPrefix = "MENU";
// Command line = the directory to make current when it runs.
inline const std::string kWorkDirectorySection = "WORKDIRECTORY";
// Date and time = command line, for each launch of the day.
inline const std::string kLastActionsSection = "LASTACTIONS";

// --- WIN.INI ---
// Extension = the opener's command line, with "^" for the file.
inline const std::string kExtensionsSection = "EXTENSIONS";
// AutoLoad, the second switch for the start-up entry.
inline const std::string kQuorelSection = "QUOREL";
// Load, the programs started with the session.
inline const std::string kWindowsSection = "WINDOWS";
inline const std::string kLoadKey = "Load";

}  // namespace quorel
