/*
 * Walks the applications folders of the user and then of the system, depth first, and collects the
 * facts of the entries it accepts. One Walk serves all the base folders, so its sets of visited
 * folders and taken ids carry over from earlier folders to later ones. The walk also stamps the
 * folders it is sent into, and foldersUnchanged() later takes fresh stamps of the same paths to
 * tell whether they differ.
 */
#include "platform/gio/installed_entries.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <memory>
#include <set>
#include <utility>

namespace quorel::gio {

namespace {

// A path that is missing or is not a folder gives a stamp with present false and the other fields
// at their defaults. stat follows links, so a linked folder is stamped by its target.
FolderStamp stampOf(const std::string& path) {
    FolderStamp stamp;
    stamp.path = path;
    struct stat st = {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return stamp;
    stamp.present = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modified = st.st_mtim;
    stamp.changed = st.st_ctim;
    return stamp;
}

bool same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool operator==(const FolderStamp& a, const FolderStamp& b) {
    if (a.present != b.present) return false;
    // Two absent folders are equal, so a data folder that was missing and still is counts as
    // unchanged. The change time also shows a modification time that was set back.
    return !a.present || (a.device == b.device && a.inode == b.inode &&
                          same(a.modified, b.modified) && same(a.changed, b.changed));
}

std::string realPathOf(const std::string& file) {
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(file.c_str(), nullptr), &::free);
    return real ? std::string(real.get()) : file;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class Walk {
public:
    InstalledEntries result;

    void folder(const std::string& path, const std::string& idPrefix) {
        result.folders.push_back(stampOf(path));
        // This reference is good only until the recursion below, whose push_back may move the
        // vector's elements.
        const FolderStamp& stamp = result.folders.back();
        // A folder reached again through a link is not read twice, nor
        // forever when it holds itself.
        if (!stamp.present || !visited_.insert({stamp.device, stamp.inode}).second) return;
        // The names are gathered and the folder closed before any descent, so a deep tree does not
        // hold a descriptor open per level.
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(path.c_str())) {
            while (const dirent* item = ::readdir(dir)) {
                const std::string name = item->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            ::closedir(dir);
        }
        for (const std::string& name : names) {
            const std::string file = path + "/" + name;
            struct stat st = {};
            if (::stat(file.c_str(), &st) != 0) continue;
            if (S_ISDIR(st.st_mode)) {
                // Subfolders become part of the id: kde/foo.desktop below the base gets the id
                // "kde-foo.desktop".
                folder(file, idPrefix + name + "-");
            } else if (S_ISREG(st.st_mode) && endsWith(name, ".desktop")) {
                entry(file, idPrefix + name, st);
            }
        }
    }

private:
    void entry(const std::string& file, const std::string& id, const struct stat& st) {
        // The id is taken before the file is judged, so an oversized or unreadable file also hides
        // the same id in later folders.
        if (!ids_.insert(id).second) return;
        if (st.st_size > kLargestEntry) return;
        GKeyFile* keys = g_key_file_new();
        const bool loaded = g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr);
        // Not an application, or a TryExec that is not there: nothing.
        GObjectRef<GDesktopAppInfo> info(loaded ? g_desktop_app_info_new_from_keyfile(keys)
                                                : nullptr);
        g_key_file_unref(keys);
        if (info.object == nullptr || g_desktop_app_info_get_is_hidden(info.object)) return;
        std::optional<EntryFacts> facts = readEntry(info.object, id);
        if (facts) result.entries.push_back({std::move(*facts), realPathOf(file)});
    }

    std::set<std::pair<dev_t, ino_t>> visited_;
    std::set<std::string> ids_;
};

}  // namespace

InstalledEntries readInstalledEntries() {
    Walk walk;
    std::set<std::string> folders;
    const auto dataFolder = [&](const char* base) {
        if (base == nullptr || *base == '\0') return;
        const std::string path = std::string(base) + "/applications";
        // This catches a base listed twice with the same spelling; visited_ catches one folder
        // reached by different spellings.
        if (folders.insert(path).second) walk.folder(path, "");
    };
    dataFolder(g_get_user_data_dir());
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir != nullptr; ++dir)
        dataFolder(*dir);
    // A member of a local object is not moved implicitly on return, so without std::move the lists
    // would be copied.
    return std::move(walk.result);
}

bool foldersUnchanged(const std::vector<FolderStamp>& folders) {
    for (const FolderStamp& folder : folders)
        if (!(stampOf(folder.path) == folder)) return false;
    return true;
}

}  // namespace quorel::gio
