#pragma once
// Whether a launched program can start in its folder, checked without
// entering it (the folder is the program's alone), and, when it cannot,
// why, in words that name the folder.

#include <optional>
#include <string>

namespace quorel {

// The folder as a user names it: a program's folder comes as "DIR/.",
// which names DIR; the trailing "/." is dropped ("/." stays "/").
std::string shownFolder(const std::string& folder);

// Nothing when a program can start in the folder; otherwise the reason,
// naming the folder as shownFolder() gives it:
//   "the folder /media/disk/backup does not exist"  (nor does a folder above it)
//   "/home/u/notes.txt is not a folder"
//   "the folder /srv/x cannot be entered: Permission denied"  (the system's message)
std::optional<std::string> startFolderFault(const std::string& folder);

}  // namespace quorel
