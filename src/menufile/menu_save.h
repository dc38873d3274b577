#pragma once
// The save of the menu that the panel shows, which another program (or this
// program on another display) may have changed in the file since the panel
// loaded it.

#include <string>

#include "menufile/menu_file.h"
#include "menufile/menu_merge.h"

namespace quorel {

// Writes menu menuNo of QUOREL.INI in `directory` as `edited` merged with
// what another writer changed in its section since `loaded` was read from it
// (menu_merge.h), under the folder lock that keeps two saves of the file
// apart (folder_lock.h): read, merge and write are one step for every
// program that takes the lock. Returns the merged menu, which the file holds
// afterwards. An edit that changed nothing reads and writes nothing; merged
// rows that the file already holds write nothing either. Throws what the
// lock and IniFile::commit throw; the file is then as it was.
MergedMenu saveOpenMenu(const std::string& directory, int menuNo, const MenuLists& loaded,
                        const MenuLists& edited);

}  // namespace quorel
