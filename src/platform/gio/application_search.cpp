#include "platform/gio/application_search.h"

#include <stdlib.h>

#include <optional>
#include <set>

#include "platform/gio/desktop_role_lookup.h"
#include "platform/gio/exec_line.h"
#include "platform/gio/gio_entry.h"

namespace quorel::gio {

namespace {

// The file itself, so that an entry reached twice (a folder linked into
// another, a loop of links) counts once.
std::string realPathOf(const char* file) {
    const std::unique_ptr<char, decltype(&::free)> real(::realpath(file, nullptr), &::free);
    return real ? std::string(real.get()) : std::string(file);
}

}  // namespace

ApplicationIndex::ApplicationIndex() {
    std::map<std::string, std::string> idOfFile;  // the shortest id of each file
    std::optional<std::vector<std::string>> terminal;
    GList* all = g_app_info_get_all();
    for (GList* item = all; item != nullptr; item = item->next) {
        auto* info = static_cast<GAppInfo*>(item->data);
        if (!G_IS_DESKTOP_APP_INFO(info)) continue;
        std::optional<EntryFacts> facts = readEntry(G_DESKTOP_APP_INFO(info));
        if (!facts || !facts->application.shown) continue;
        std::vector<std::string> prefix;
        if (facts->terminal) {
            if (!terminal) terminal = terminalWords();
            if (terminal->empty()) continue;
            prefix = *terminal;
        }
        std::optional<std::string> line = commandLineFromExec(facts->exec, prefix);
        if (!line) continue;
        const std::string file =
            realPathOf(g_desktop_app_info_get_filename(G_DESKTOP_APP_INFO(info)));
        const std::string& id = facts->application.id;
        if (const auto seen = idOfFile.find(file); seen != idOfFile.end()) {
            if (seen->second.size() <= id.size()) continue;
            byId_.erase(seen->second);
        }
        idOfFile[file] = id;
        facts->application.commandLine = std::move(*line);
        byId_[id] = std::move(facts->application);
    }
    g_list_free_full(all, g_object_unref);
}

std::vector<DesktopApplication> ApplicationIndex::search(const std::string& typed) const {
    std::vector<DesktopApplication> found;
    if (!g_utf8_validate(typed.c_str(), static_cast<gssize>(typed.size()), nullptr)) return found;
    gchar*** groups = g_desktop_app_info_search(typed.c_str());
    std::set<std::string> offered;
    for (gchar*** group = groups; *group != nullptr; ++group) {
        for (gchar** id = *group; *id != nullptr; ++id) {
            const auto app = byId_.find(*id);
            if (app != byId_.end() && offered.insert(*id).second) found.push_back(app->second);
        }
        g_strfreev(*group);
    }
    g_free(groups);
    return found;
}

std::vector<DesktopApplication> searchApplications(const std::string& typed) {
    return ApplicationIndex().search(typed);
}

std::shared_ptr<const ApplicationIndex> readApplicationIndex() {
    return std::make_shared<const ApplicationIndex>();
}

std::vector<DesktopApplication> searchIndex(const ApplicationIndex& index,
                                            const std::string& typed) {
    return index.search(typed);
}

}  // namespace quorel::gio
