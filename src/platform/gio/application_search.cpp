/*
 * Builds an index of the installed applications that can be started, keyed by id, and answers
 * typed searches from it. GIO does the matching and ranking; the index decides which of its ids
 * are offered and supplies their command lines. The free functions either read a new index or
 * share the kept one, which is read again once it is marked outdated or its folders have changed.
 */
#include "platform/gio/application_search.h"

#include <optional>
#include <set>

#include "platform/gio/exec_line.h"
#include "platform/gio/gio_entry.h"
#include "platform/gio/installed_entries.h"

namespace quorel::gio {

ApplicationIndex::ApplicationIndex() {
    InstalledEntries installed = readInstalledEntries();
    folders_ = std::move(installed.folders);
    // Copies, gathered in a pass of their own: the terminal is picked from the whole list, and the
    // second pass moves the applications out of their entries.
    std::vector<EntryFacts> shown;
    for (const InstalledEntry& entry : installed.entries)
        if (entry.facts.application.shown && commandLineFromExec(entry.facts.exec))
            shown.push_back(entry.facts);
    std::map<std::string, std::string> idOfFile;  // the shortest id of each file
    std::optional<std::vector<std::string>> terminal;
    for (InstalledEntry& entry : installed.entries) {
        EntryFacts& facts = entry.facts;
        if (!facts.application.shown) continue;
        std::vector<std::string> prefix;
        if (facts.terminal) {
            // Looked up once, at the first entry that needs it. An empty answer is remembered too,
            // and leaves out every terminal application.
            if (!terminal) terminal = terminalWordsAmong(shown);
            if (terminal->empty()) continue;
            prefix = *terminal;
        }
        std::optional<std::string> line = commandLineFromExec(facts.exec, prefix);
        if (!line) continue;
        const std::string& id = facts.application.id;
        // One file can appear under several ids. The shortest wins and a tie keeps the earlier: an
        // id of 9 characters replaces one of 12, whose row must go or the application would be
        // offered twice.
        if (const auto seen = idOfFile.find(entry.file); seen != idOfFile.end()) {
            if (seen->second.size() <= id.size()) continue;
            byId_.erase(seen->second);
        }
        idOfFile[entry.file] = id;
        facts.application.commandLine = std::move(*line);
        byId_[id] = std::move(facts.application);
    }
}

ApplicationIndex::~ApplicationIndex() = default;

bool ApplicationIndex::foldersUnchanged() const { return gio::foldersUnchanged(folders_); }

std::vector<DesktopApplication> ApplicationIndex::search(const std::string& typed) const {
    std::vector<DesktopApplication> found;
    // GIO expects UTF-8, so other bytes find nothing.
    if (!g_utf8_validate(typed.c_str(), static_cast<gssize>(typed.size()), nullptr)) return found;
    gchar*** groups = g_desktop_app_info_search(typed.c_str());
    std::set<std::string> offered;
    for (gchar*** group = groups; *group != nullptr; ++group) {
        for (gchar** id = *group; *id != nullptr; ++id) {
            // Ids that the index left out are skipped, and a repeated id keeps its first,
            // best-ranked place.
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

std::shared_ptr<const ApplicationIndex> InstalledApplications::current() {
    // Held through the whole read, so callers arriving together wait for one index instead of each
    // reading their own. The shared pointer keeps an older index alive for whoever still searches
    // it.
    const std::lock_guard<std::mutex> lock(reading_);
    // Cleared before the read: a change seen while it reads reads again.
    if (outdated_.exchange(false) || !index_ || !index_->foldersUnchanged()) {
        auto fresh = std::make_shared<const ApplicationIndex>();
        // GIO builds its search index at the first search and keeps it
        // until its folders change: built here, off the first key.
        fresh->search("a");
        index_ = std::move(fresh);
    }
    return index_;
}

InstalledApplications& installedApplications() {
    static InstalledApplications kept;
    return kept;
}

std::size_t refreshInstalledApplications() { return installedApplications().current()->size(); }

std::vector<DesktopApplication> searchInstalledApplications(const std::string& typed) {
    return installedApplications().current()->search(typed);
}

namespace {

struct Watcher {
    void (*changed)(void*);
    void* data;
};

void onApplicationsChanged(GAppInfoMonitor*, gpointer watcher) {
    // Comes before the callback, which may search at once.
    installedApplications().outdated();
    const auto* w = static_cast<const Watcher*>(watcher);
    w->changed(w->data);
}

}  // namespace

// The handler is never disconnected, so `data` must stay valid as long as changes can be reported.
void watchInstalledApplications(void (*changed)(void* data), void* data) {
    // Kept for the program's life, as the monitor is.
    auto* watcher = new Watcher{changed, data};
    g_signal_connect(g_app_info_monitor_get(), "changed", G_CALLBACK(onApplicationsChanged),
                     watcher);
}

}  // namespace quorel::gio
