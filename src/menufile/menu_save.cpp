/*
 * Saves an edited menu by rereading its section under a lock, merging, and committing only when
 * the merged rows differ from those held.
 */
#include "menufile/menu_save.h"

#include <numeric>

#include "menufile/folder_lock.h"
#include "menufile/ini_file.h"

namespace quorel {

MergedMenu saveOpenMenu(const std::string& directory, int menuNo, const MenuLists& loaded,
                        const MenuLists& edited) {
    if (edited.texts == loaded.texts && edited.commands == loaded.commands) {
        MergedMenu same{edited, std::vector<int>(edited.texts.size())};
        // No merge took place, so each row maps to itself: three rows give 0, 1, 2.
        std::iota(same.editedRowAt.begin(), same.editedRowAt.end(), 0);
        return same;
    }
    const std::string path = directory.empty() ? kMenuFileName : directory + "/" + kMenuFileName;
    // Taken before the file is read and held until the return, past the commit.
    const FolderLock lock(path, kMenuFileName);
    IniFile ini(directory, kMenuFileName);
    MergedMenu merged = mergeMenus(loaded, loadMenu(ini, menuNo), edited);
    if (!menuHolds(ini, menuNo, merged.menu.texts, merged.menu.commands)) {
        saveMenu(ini, menuNo, merged.menu.texts, merged.menu.commands);
        ini.commit();
    }
    return merged;
}

}  // namespace quorel
