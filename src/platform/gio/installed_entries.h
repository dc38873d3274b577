#pragma once
// The desktop entries installed for this user, read from the applications/
// folders of XDG_DATA_HOME and XDG_DATA_DIRS (as GLib gives them) by a walk
// of our own. g_app_info_get_all compares each entry's id with those found
// before it, which takes seconds at 20,000 entries; this walk is one pass
// with a set of ids, and it looks at a file's size before reading it, so
// that an entry of megabytes is skipped without being read. Included by the
// GIO layer's sources only.

#include <sys/types.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/gio/gio_entry.h"

namespace quorel::gio {

struct InstalledEntry {
    EntryFacts facts;
    std::string file;  // the entry's file, its links followed
};

// What a folder said when it was read: an entry added, removed or renamed
// in it changes this.
struct FolderStamp {
    std::string path;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    timespec modified{};
    timespec changed{};
};

struct InstalledEntries {
    // Each desktop file id once, the first folder's entry winning (the
    // user's before the system's); an entry that is Hidden or of another
    // type hides the ids of later folders and is not listed.
    std::vector<InstalledEntry> entries;
    std::vector<FolderStamp> folders;  // every folder looked into, those missing too
};

InstalledEntries readInstalledEntries();

// The words that run a program in the desktop's terminal, chosen among
// these entries, those the menus show whose Exec reads (desktop_role_lookup.h,
// terminalWords).
std::vector<std::string> terminalWordsAmong(const std::vector<EntryFacts>& shown);

// Whether every folder still says what it said when it was read.
bool foldersUnchanged(const std::vector<FolderStamp>& folders);

}  // namespace quorel::gio
