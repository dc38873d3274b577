#pragma once
// The menu file QUOREL.INI: its default text, its creation, and the loading
// and saving of one menu as two parallel lists (texts and commands).

#include <optional>
#include <string>
#include <vector>

#include "menufile/ini_file.h"
#include "menufile/menu_file_names.h"

namespace quorel {

class Platform;

// The 22 lines of a new menu file (the panel's hidden Memo1).
const std::vector<std::string>& defaultMenuLines();
// The same lines, each followed by CR LF: the bytes of a new menu file.
std::string defaultMenuText();

// "MENU" followed by the menu number in decimal.
std::string menuSection(int menuNo);

// The two parallel lists of one menu: row i of texts belongs to row i of commands.
struct MenuLists {
    std::vector<std::string> texts;
    std::vector<std::string> commands;
};

// The steps of CheckIniFile: winDir becomes the Windows directory, which is
// made the current directory (EInOutError on failure); when no regular file
// QUOREL.INI exists there, it is written from the default text with each
// row's command mapped to this desktop's application for its role
// (first_menu.h), whole or not at all ("Cannot create file QUOREL.INI" on failure). An existing
// file is never overwritten, even an empty one.
void checkIniFile(Platform& platform, std::string& winDir);

// Menu menuNo, read by position: a key beginning with "_" becomes a
// separator row (empty text) that keeps its own command.
MenuLists loadMenu(const IniFile& ini, int menuNo);

// Replaces the menu's section by the lists, in order; an empty text is
// written as "_" followed by its row index. An empty menu leaves no section.
void saveMenu(IniFile& ini, int menuNo, const std::vector<std::string>& texts,
              const std::vector<std::string>& commands);

// Whether menu menuNo as the file holds it has exactly these rows, so that
// saving them would change nothing a user could see.
bool menuHolds(const IniFile& ini, int menuNo, const std::vector<std::string>& texts,
               const std::vector<std::string>& commands);

// Why the menu file could not keep this entry text, or nothing when it can.
// The text is taken as entered, after its end blanks were dropped.
std::optional<std::string> entryTextRefusal(const std::string& text);

// Why the menu file could not keep a working directory for this command line
// (the command line is its key), or nothing when it can.
std::optional<std::string> workDirectoryRefusal(const std::string& commandLine);

// Why the menu file could not store a picked program's file name as it is,
// or nothing when it can. The file is line based and UTF-8 (what the program
// writes and its dialogs give), so a line break, a carriage return, a NUL or
// bytes that are not UTF-8 would come back as another name, or none.
std::optional<std::string> programFileRefusal(const std::string& path);

// Why the menu file could not store a typed command line or working
// directory as it is (a line break, a carriage return, a NUL), or nothing.
// `what` names it for the message ("A command line", "A working directory").
// Bytes that are not UTF-8 are kept: an unchanged value comes back with the
// bytes another editor wrote.
std::optional<std::string> typedValueRefusal(const std::string& what, const std::string& value);

// Drops blanks (spaces and tabs) at both ends of an entered text.
std::string trimEntryText(const std::string& text);

}  // namespace quorel
