#include "platform/gio/desktop_role_lookup.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/gio/exec_line.h"
#include "platform/gio/gio_entry.h"
#include "platform/gio/installed_entries.h"

namespace quorel::gio {

namespace {

// How a desktop keeps the program for a role.
struct RoleRule {
    DesktopRole role;
    const char* contentType;          // the type whose default serves it, or null
    std::vector<std::string> allOf;   // categories it must have
    std::vector<std::string> anyOf;   // and one of these, when any are given
    std::vector<std::string> noneOf;  // and none of these
};

const std::vector<RoleRule>& roleRules() {
    static const std::vector<RoleRule> rules = {
        {DesktopRole::Terminal, nullptr, {"TerminalEmulator"}, {}, {}},
        {DesktopRole::SoftwareManager, nullptr, {"PackageManager"}, {}, {}},
        {DesktopRole::FileManager, "inode/directory", {"FileManager"}, {}, {}},
        {DesktopRole::PrinterSettings, nullptr, {"Printing"}, {"Settings", "HardwareSettings"}, {}},
        {DesktopRole::Calculator, nullptr, {"Calculator"}, {}, {}},
        // An image viewer is of the same category, but paints nothing.
        {DesktopRole::PaintProgram, nullptr, {"RasterGraphics"}, {}, {"Viewer"}},
        {DesktopRole::WordProcessor,
         "application/vnd.oasis.opendocument.text",
         {"WordProcessor"},
         {},
         {}},
        {DesktopRole::TextEditor, "text/plain", {"TextEditor"}, {}, {}},
        {DesktopRole::DesktopSettings, nullptr, {"Settings", "DesktopSettings"}, {}, {}},
        {DesktopRole::SystemMonitor, nullptr, {"Monitor", "System"}, {}, {}},
    };
    return rules;
}

bool has(const DesktopApplication& app, const std::string& category) {
    return std::find(app.categories.begin(), app.categories.end(), category) !=
           app.categories.end();
}

bool fits(const DesktopApplication& app, const RoleRule& rule) {
    return std::all_of(rule.allOf.begin(), rule.allOf.end(),
                       [&](const std::string& c) { return has(app, c); }) &&
           (rule.anyOf.empty() || std::any_of(rule.anyOf.begin(), rule.anyOf.end(),
                                              [&](const std::string& c) { return has(app, c); })) &&
           std::none_of(rule.noneOf.begin(), rule.noneOf.end(),
                        [&](const std::string& c) { return has(app, c); });
}

// The installed entries that can be offered: shown in the menus, with a
// name and an Exec that reads.
std::vector<EntryFacts> shownEntries() {
    std::vector<EntryFacts> entries;
    for (InstalledEntry& entry : readInstalledEntries().entries)
        if (entry.facts.application.shown && commandLineFromExec(entry.facts.exec))
            entries.push_back(std::move(entry.facts));
    return entries;
}

// The user's default for the type, when it is one of the role's kind.
std::optional<std::string> defaultFor(const RoleRule& rule,
                                      const std::vector<EntryFacts>& entries) {
    if (rule.contentType == nullptr) return std::nullopt;
    GObjectRef<GAppInfo> info(g_app_info_get_default_for_type(rule.contentType, FALSE));
    if (info.object == nullptr || g_app_info_get_id(info.object) == nullptr) return std::nullopt;
    const std::string id = g_app_info_get_id(info.object);
    for (const EntryFacts& entry : entries)
        if (entry.application.id == id && fits(entry.application, rule)) return id;
    return std::nullopt;
}

const EntryFacts* serving(const RoleRule& rule, const std::vector<EntryFacts>& entries) {
    const std::optional<std::string> preferred = defaultFor(rule, entries);
    const EntryFacts* best = nullptr;
    const auto rank = [&](const EntryFacts& e) {
        return std::make_tuple(preferred && e.application.id == *preferred,
                               e.application.ofDesktop);
    };
    for (const EntryFacts& entry : entries) {
        if (!fits(entry.application, rule)) continue;
        if (best == nullptr || rank(entry) > rank(*best) ||
            (rank(entry) == rank(*best) &&
             std::tie(entry.application.name, entry.application.id) <
                 std::tie(best->application.name, best->application.id)))
            best = &entry;
    }
    return best;
}

const RoleRule& ruleOf(DesktopRole role) {
    return *std::find_if(roleRules().begin(), roleRules().end(),
                         [role](const RoleRule& r) { return r.role == role; });
}

std::vector<std::string> terminalWordsFrom(const std::vector<EntryFacts>& entries) {
    const std::unique_ptr<char, decltype(&g_free)> debianTerminal(
        g_find_program_in_path("x-terminal-emulator"), &g_free);
    if (debianTerminal) return {"x-terminal-emulator", "-e"};
    const EntryFacts* terminal = serving(ruleOf(DesktopRole::Terminal), entries);
    if (terminal == nullptr || terminal->terminal) return {};
    std::vector<std::string> words = *execWords(terminal->exec);
    words.emplace_back("-e");
    return words;
}

}  // namespace

std::vector<std::string> terminalWords() { return terminalWordsFrom(shownEntries()); }

std::vector<std::string> terminalWordsAmong(const std::vector<EntryFacts>& shown) {
    return terminalWordsFrom(shown);
}

RoleCommands findRoleCommands() {
    const std::vector<EntryFacts> entries = shownEntries();
    std::optional<std::vector<std::string>> terminal;
    RoleCommands found;
    for (const RoleRule& rule : roleRules()) {
        const EntryFacts* entry = serving(rule, entries);
        if (entry == nullptr) continue;
        std::vector<std::string> prefix;
        if (entry->terminal) {
            if (!terminal) terminal = terminalWordsFrom(entries);
            if (terminal->empty()) continue;
            prefix = *terminal;
        }
        if (std::optional<std::string> line = commandLineFromExec(entry->exec, prefix))
            found[rule.role] = std::move(*line);
    }
    return found;
}

}  // namespace quorel::gio
