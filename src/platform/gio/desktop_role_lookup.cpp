#include "platform/gio/desktop_role_lookup.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

#include "platform/gio/exec_line.h"
#include "platform/gio/gio_entry.h"
#include "platform/gio/installed_entries.h"
#include "platform/gio/window_systems.h"

namespace quorel::gio {

namespace {

// How a desktop keeps the program for a role.
struct RoleRule {
    DesktopRole role;
    const char* contentType;          // the type whose default serves it, or null
    std::vector<std::string> allOf;   // categories it must have
    std::vector<std::string> anyOf;   // and one of these, when any are given
    std::vector<std::string> noneOf;  // and none of these
    // Where no entry has the categories: words that name the job in an
    // application's name, generic name or keywords (galculator's entry is
    // of Utility alone, its generic name is "Calculator").
    std::vector<std::string> jobNames;
};

// In the order the roles are chosen: the settings centre before the
// machine's setup, which must then be another program.
const std::vector<RoleRule>& roleRules() {
    static const std::vector<RoleRule> rules = {
        {DesktopRole::Terminal, nullptr, {"TerminalEmulator"}, {}, {}, {"terminal emulator"}},
        {DesktopRole::SoftwareManager,
         nullptr,
         {"PackageManager"},
         {},
         {},
         {"package manager", "software manager"}},
        {DesktopRole::FileManager, "inode/directory", {"FileManager"}, {}, {}, {"file manager"}},
        {DesktopRole::PrinterSettings,
         nullptr,
         {"Printing"},
         {"Settings", "HardwareSettings"},
         {},
         {"printer settings"}},
        {DesktopRole::Calculator, nullptr, {"Calculator"}, {}, {}, {"calculator"}},
        // An image viewer is of the same category, but paints nothing.
        {DesktopRole::PaintProgram,
         nullptr,
         {"RasterGraphics"},
         {},
         {"Viewer"},
         {"paint program", "painting program"}},
        {DesktopRole::WordProcessor,
         "application/vnd.oasis.opendocument.text",
         {"WordProcessor"},
         {},
         {},
         {"word processor"}},
        {DesktopRole::TextEditor, "text/plain", {"TextEditor"}, {}, {}, {"text editor"}},
        {DesktopRole::DesktopSettings,
         nullptr,
         {"Settings", "DesktopSettings"},
         {},
         {},
         {"system settings", "settings manager", "control center", "control centre"}},
        // The display, keyboard and mouse; printers have a row of their own.
        {DesktopRole::SystemSetup, nullptr, {"Settings", "HardwareSettings"}, {}, {"Printing"}, {}},
        {DesktopRole::SystemMonitor,
         nullptr,
         {"Monitor", "System"},
         {},
         {},
         {"system monitor", "task manager"}},
    };
    return rules;
}

bool has(const DesktopApplication& app, const std::string& category) {
    return std::find(app.categories.begin(), app.categories.end(), category) !=
           app.categories.end();
}

bool hasNoneOf(const DesktopApplication& app, const RoleRule& rule) {
    return std::none_of(rule.noneOf.begin(), rule.noneOf.end(),
                        [&](const std::string& c) { return has(app, c); });
}

bool fits(const DesktopApplication& app, const RoleRule& rule) {
    return std::all_of(rule.allOf.begin(), rule.allOf.end(),
                       [&](const std::string& c) { return has(app, c); }) &&
           (rule.anyOf.empty() || std::any_of(rule.anyOf.begin(), rule.anyOf.end(),
                                              [&](const std::string& c) { return has(app, c); })) &&
           hasNoneOf(app, rule);
}

// The words of a text, in small letters (ASCII), split at everything that
// is not a letter or a digit.
std::vector<std::string> wordsOf(const std::string& text) {
    std::vector<std::string> words(1);
    for (const char c : text) {
        if (g_ascii_isalnum(c) || (static_cast<unsigned char>(c) & 0x80) != 0) {
            words.back() += g_ascii_tolower(c);
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// Whether one of the entry's names holds one of the phrases, word for word.
bool namesJob(const EntryFacts& entry, const RoleRule& rule) {
    for (const std::string& phrase : rule.jobNames) {
        const std::vector<std::string> wanted = wordsOf(phrase);
        for (const std::string& name : entry.names) {
            const std::vector<std::string> words = wordsOf(name);
            if (std::search(words.begin(), words.end(), wanted.begin(), wanted.end()) !=
                words.end())
                return true;
        }
    }
    return false;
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

std::optional<std::string> taken(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

bool namesDesktop(const std::vector<std::string>& desktops, const char* desktop) {
    return std::any_of(desktops.begin(), desktops.end(), [desktop](const std::string& d) {
        return g_ascii_strcasecmp(d.c_str(), desktop) == 0;
    });
}

// A terminal: the words that start it and the option after which it takes
// the words of a program to run.
struct Terminal {
    std::vector<std::string> words;
    std::string execArg = "-e";
};

std::optional<Terminal> terminalOfLine(const std::optional<std::string>& line,
                                       std::string execArg = "-e") {
    if (!line) return std::nullopt;
    std::optional<std::vector<std::string>> words = execWords(*line);
    if (!words || words->empty() || words->front().empty()) return std::nullopt;
    return Terminal{std::move(*words), std::move(execArg)};
}

// KDE's choice, TerminalApplication in [General] of kdeglobals: the user's
// file, then the system's.
std::optional<Terminal> kdeTerminal() {
    std::vector<std::string> files = {std::string(g_get_user_config_dir()) + "/kdeglobals"};
    for (const gchar* const* dir = g_get_system_config_dirs(); *dir != nullptr; ++dir)
        files.push_back(std::string(*dir) + "/kdeglobals");
    for (const std::string& file : files) {
        GKeyFile* keys = g_key_file_new();
        std::optional<std::string> value;
        if (g_key_file_load_from_file(keys, file.c_str(), G_KEY_FILE_NONE, nullptr))
            value = taken(g_key_file_get_string(keys, "General", "TerminalApplication", nullptr));
        g_key_file_free(keys);
        if (value) return terminalOfLine(value);
    }
    return std::nullopt;
}

// GNOME's choice, where its schema is installed: the terminal and the
// option it takes a program after.
std::optional<Terminal> gnomeTerminal() {
    constexpr const char* kSchema = "org.gnome.desktop.default-applications.terminal";
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (source == nullptr) return std::nullopt;
    GSettingsSchema* schema = g_settings_schema_source_lookup(source, kSchema, TRUE);
    if (schema == nullptr) return std::nullopt;
    // A schema of that name that is not the one meant has other keys.
    const auto isText = [schema](const char* key) {
        if (!g_settings_schema_has_key(schema, key)) return false;
        GSettingsSchemaKey* k = g_settings_schema_get_key(schema, key);
        const bool text =
            g_variant_type_equal(g_settings_schema_key_get_value_type(k), G_VARIANT_TYPE_STRING);
        g_settings_schema_key_unref(k);
        return text;
    };
    std::optional<Terminal> terminal;
    if (isText("exec") && isText("exec-arg")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        const std::optional<std::string> arg = taken(g_settings_get_string(settings, "exec-arg"));
        terminal = terminalOfLine(taken(g_settings_get_string(settings, "exec")), arg.value_or(""));
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return terminal;
}

// Which installed application serves each role, for one reading of the
// entries.
class RoleLookup {
public:
    RoleLookup() : RoleLookup(shownEntries()) {}
    explicit RoleLookup(std::vector<EntryFacts> shown)
        : entries_(std::move(shown)),
          reachable_(reachableWindowSystems()),
          desktops_(currentDesktops()) {
        for (const EntryFacts& entry : entries_)
            if (!has(entry.application, "Settings"))
                if (const auto words = execWords(entry.exec); words && !words->empty())
                    applicationPrograms_.insert(words->front());
    }

    RoleCommands roleCommands() {
        RoleCommands found;
        std::optional<std::string> settingsProgram;  // the settings centre's
        for (const RoleRule& rule : roleRules()) {
            if (rule.role == DesktopRole::Terminal) {
                if (const std::optional<Terminal>& t = terminal())
                    if (std::optional<std::string> line = commandLineOfWords(t->words))
                        found[rule.role] = std::move(*line);
                continue;
            }
            const std::optional<std::string> unlike =
                rule.role == DesktopRole::SystemSetup ? settingsProgram : std::nullopt;
            const EntryFacts* entry = serving(rule, unlike);
            if (entry == nullptr) {
                // Without a setup program of its own the machine is set up
                // in the desktop's settings centre, as before.
                if (rule.role == DesktopRole::SystemSetup)
                    if (const auto centre = found.find(DesktopRole::DesktopSettings);
                        centre != found.end())
                        found[rule.role] = centre->second;
                continue;
            }
            std::vector<std::string> prefix;
            if (entry->terminal) prefix = terminalWords();
            if (std::optional<std::string> line = commandLineFromExec(entry->exec, prefix)) {
                found[rule.role] = std::move(*line);
                if (rule.role == DesktopRole::DesktopSettings) settingsProgram = programOf(*entry);
            }
        }
        return found;
    }

    // The words that run a program in the terminal chosen; empty for none.
    std::vector<std::string> terminalWords() {
        const std::optional<Terminal>& t = terminal();
        if (!t) return {};
        std::vector<std::string> words = t->words;
        if (!t->execArg.empty()) words.push_back(t->execArg);
        return words;
    }

private:
    static std::string programOf(const EntryFacts& entry) {
        const auto words = execWords(entry.exec);
        return words && !words->empty() ? words->front() : std::string();
    }

    // The terminal: the desktop's own choice where the desktop names one,
    // then the user's $TERMINAL, then the system's x-terminal-emulator,
    // then an installed terminal emulator; each only when it is there and
    // opens a window in this session.
    const std::optional<Terminal>& terminal() {
        if (terminalRead_) return terminal_;
        terminalRead_ = true;
        std::vector<std::optional<Terminal>> named;
        if (namesDesktop(desktops_, "KDE")) named.push_back(kdeTerminal());
        // GSettings only where GNOME runs: elsewhere its backend may start
        // a session bus of its own.
        if (namesDesktop(desktops_, "GNOME")) named.push_back(gnomeTerminal());
        const char* variable = g_getenv("TERMINAL");
        named.push_back(terminalOfLine(variable != nullptr && *variable != '\0'
                                           ? std::optional<std::string>(variable)
                                           : std::nullopt));
        named.push_back(Terminal{{"x-terminal-emulator"}, "-e"});
        for (std::optional<Terminal>& t : named) {
            if (t && opensWindowHere(t->words.front(), reachable_)) {
                terminal_ = std::move(t);
                return terminal_;
            }
        }
        if (const EntryFacts* entry = serving(ruleOf(DesktopRole::Terminal), std::nullopt))
            if (std::optional<std::vector<std::string>> words = execWords(entry->exec))
                terminal_ = Terminal{std::move(*words), "-e"};
        return terminal_;
    }

    static const RoleRule& ruleOf(DesktopRole role) {
        return *std::find_if(roleRules().begin(), roleRules().end(),
                             [role](const RoleRule& r) { return r.role == role; });
    }

    // Whether the entry's program is there and opens a window here, in a
    // terminal that does when it wants one.
    bool runsHere(const EntryFacts& entry, const RoleRule& rule) {
        const std::string program = programOf(entry);
        if (!opensWindowHere(program, reachable_)) return false;
        if (!entry.terminal) return true;
        // A terminal in a terminal is no terminal emulator.
        return rule.role != DesktopRole::Terminal && terminal().has_value();
    }

    // A settings entry that runs another application's program with an
    // option (pcmanfm --desktop-pref, the file manager's dialog for the
    // desktop it draws) is a part of that application: it may need the
    // application running in a mode ("Desktop manager is not active"
    // otherwise), which nothing here can tell, so it serves no role.
    bool isDialogOfAnotherApplication(const EntryFacts& entry) const {
        if (!has(entry.application, "Settings")) return false;
        const auto words = execWords(entry.exec);
        return words && words->size() > 1 && applicationPrograms_.contains(words->front());
    }

    // The user's default for the type, when it is one of the role's kind.
    std::optional<std::string> defaultFor(const RoleRule& rule) const {
        if (rule.contentType == nullptr) return std::nullopt;
        GObjectRef<GAppInfo> info(g_app_info_get_default_for_type(rule.contentType, FALSE));
        if (info.object == nullptr || g_app_info_get_id(info.object) == nullptr)
            return std::nullopt;
        const std::string id = g_app_info_get_id(info.object);
        for (const EntryFacts& entry : entries_)
            if (entry.application.id == id && fits(entry.application, rule)) return id;
        return std::nullopt;
    }

    // The user's default first, then an entry of the role's categories,
    // then one whose names name the job; those made for this desktop
    // first, then by name. Never the program `unlike`.
    const EntryFacts* serving(const RoleRule& rule, const std::optional<std::string>& unlike) {
        const std::optional<std::string> preferred = defaultFor(rule);
        const EntryFacts* best = nullptr;
        std::tuple<bool, bool, bool> bestRank;
        for (const EntryFacts& entry : entries_) {
            const bool byCategory = fits(entry.application, rule);
            if (!byCategory && !(hasNoneOf(entry.application, rule) && namesJob(entry, rule)))
                continue;
            if (isDialogOfAnotherApplication(entry) || (unlike && programOf(entry) == *unlike) ||
                !runsHere(entry, rule))
                continue;
            const std::tuple<bool, bool, bool> rank(preferred && entry.application.id == *preferred,
                                                    byCategory, entry.application.ofDesktop);
            if (best == nullptr || rank > bestRank ||
                (rank == bestRank && std::tie(entry.application.name, entry.application.id) <
                                         std::tie(best->application.name, best->application.id))) {
                best = &entry;
                bestRank = rank;
            }
        }
        return best;
    }

    std::vector<EntryFacts> entries_;
    ReachableWindowSystems reachable_;
    std::vector<std::string> desktops_;
    std::set<std::string> applicationPrograms_;  // of the applications that are no settings
    bool terminalRead_ = false;
    std::optional<Terminal> terminal_;
};

}  // namespace

std::vector<std::string> terminalWords() { return RoleLookup().terminalWords(); }

std::vector<std::string> terminalWordsAmong(const std::vector<EntryFacts>& shown) {
    return RoleLookup(shown).terminalWords();
}

RoleCommands findRoleCommands() { return RoleLookup().roleCommands(); }

}  // namespace quorel::gio
