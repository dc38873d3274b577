#include "platform/gio/application_search.h"

#include <stdlib.h>

#include <memory>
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

std::vector<DesktopApplication> searchApplications(const std::string& typed) {
    std::vector<DesktopApplication> found;
    if (!g_utf8_validate(typed.c_str(), static_cast<gssize>(typed.size()), nullptr)) return found;
    gchar*** groups = g_desktop_app_info_search(typed.c_str());
    std::set<std::string> files;
    std::optional<std::vector<std::string>> terminal;
    for (gchar*** group = groups; *group != nullptr; ++group) {
        for (gchar** id = *group; *id != nullptr; ++id) {
            GObjectRef<GDesktopAppInfo> info(g_desktop_app_info_new(*id));
            if (info.object == nullptr) continue;  // Hidden, or its TryExec is not there
            std::optional<EntryFacts> facts = readEntry(info.object);
            if (!facts || !facts->application.shown) continue;
            if (!files.insert(realPathOf(g_desktop_app_info_get_filename(info.object))).second)
                continue;
            std::vector<std::string> prefix;
            if (facts->terminal) {
                if (!terminal) terminal = terminalWords();
                if (terminal->empty()) continue;
                prefix = *terminal;
            }
            std::optional<std::string> line = commandLineFromExec(facts->exec, prefix);
            if (!line) continue;
            facts->application.commandLine = std::move(*line);
            found.push_back(std::move(facts->application));
        }
        g_strfreev(*group);
    }
    g_free(groups);
    return found;
}

}  // namespace quorel::gio
