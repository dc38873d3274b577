/*
 * Turns a desktop entry that GIO has loaded into plain C++ values, so that callers need not handle
 * GLib strings or icons. readEntry() first checks for a name and an Exec, then fills the facts,
 * with the helpers splitting lists and taking over strings that GLib allocated. The session's
 * desktops are read from the environment anew for each entry. The command line stays empty here.
 */
#include "platform/gio/gio_entry.h"

#include <algorithm>
#include <memory>

namespace quorel::gio {

namespace {

// Takes ownership: the text is copied and freed, so pass only strings the caller must free, never
// borrowed ones.
std::optional<std::string> taken(char* text) {
    if (text == nullptr) return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

// The non-empty items of a list such as "GNOME;GTK;" or "ubuntu:GNOME".
std::vector<std::string> itemsOf(const char* list, const char* separator) {
    std::vector<std::string> items;
    if (list == nullptr) return items;
    gchar** parts = g_strsplit(list, separator, -1);
    // A closing separator leaves an empty last part: "GNOME;GTK;" splits into "GNOME", "GTK" and
    // "", and gives two items.
    for (gchar** part = parts; *part != nullptr; ++part)
        if (**part != '\0') items.emplace_back(*part);
    g_strfreev(parts);
    return items;
}

std::vector<std::string> listOf(const char* semicolonList) { return itemsOf(semicolonList, ";"); }

bool namesAny(const std::vector<std::string>& names, const std::vector<std::string>& desktops) {
    for (const std::string& name : names)
        for (const std::string& desktop : desktops)
            if (g_ascii_strcasecmp(name.c_str(), desktop.c_str()) == 0) return true;
    return false;
}

std::string iconOf(GAppInfo* info) {
    GIcon* icon = g_app_info_get_icon(info);
    if (icon == nullptr) return {};
    if (G_IS_THEMED_ICON(icon)) {
        const gchar* const* names = g_themed_icon_get_names(G_THEMED_ICON(icon));
        return names != nullptr && names[0] != nullptr ? names[0] : "";
    }
    if (G_IS_FILE_ICON(icon)) {
        // The path is newly allocated, unlike the icon and its file, which stay GIO's. A file
        // without a local path gives "".
        const std::optional<std::string> path =
            taken(g_file_get_path(g_file_icon_get_file(G_FILE_ICON(icon))));
        return path.value_or("");
    }
    return {};
}

}  // namespace

std::vector<std::string> currentDesktops() { return itemsOf(g_getenv("XDG_CURRENT_DESKTOP"), ":"); }

std::optional<EntryFacts> readEntry(GDesktopAppInfo* info, const std::string& id) {
    // GLib gives no value that is not UTF-8: such a name or Exec is missing.
    std::optional<std::string> name = taken(g_desktop_app_info_get_locale_string(info, "Name"));
    std::optional<std::string> exec = taken(g_desktop_app_info_get_string(info, "Exec"));
    if (!name || name->empty() || !exec || exec->empty()) return std::nullopt;

    EntryFacts facts;
    facts.exec = std::move(*exec);
    facts.terminal = g_desktop_app_info_get_boolean(info, "Terminal");
    DesktopApplication& app = facts.application;
    app.id = id;
    app.name = std::move(*name);
    app.icon = iconOf(G_APP_INFO(info));
    app.categories = listOf(g_desktop_app_info_get_categories(info));
    app.shown = g_app_info_should_show(G_APP_INFO(info));
    const std::unique_ptr<char, decltype(&g_free)> onlyShowIn(
        g_desktop_app_info_get_string(info, "OnlyShowIn"), &g_free);
    const std::vector<std::string> desktops = currentDesktops();
    // With XDG_CURRENT_DESKTOP "ubuntu:GNOME", the categories "GNOME;GTK;" match on GNOME. A
    // missing key or variable gives an empty list, which matches nothing.
    app.ofDesktop =
        namesAny(listOf(onlyShowIn.get()), desktops) || namesAny(app.categories, desktops);
    const auto addName = [&facts](std::optional<std::string> text) {
        if (text && !text->empty() &&
            std::find(facts.names.begin(), facts.names.end(), *text) == facts.names.end())
            facts.names.push_back(std::move(*text));
    };
    addName(app.name);
    for (const char* key : {"Name", "GenericName"}) {
        addName(taken(g_desktop_app_info_get_locale_string(info, key)));
        addName(taken(g_desktop_app_info_get_string(info, key)));
    }
    // Each keyword becomes a name of its own, so a phrase looked for within one name cannot match
    // across two neighbouring keywords.
    for (const std::optional<std::string>& keywords :
         {taken(g_desktop_app_info_get_locale_string(info, "Keywords")),
          taken(g_desktop_app_info_get_string(info, "Keywords"))})
        if (keywords)
            for (std::string& word : listOf(keywords->c_str())) addName(std::move(word));
    return facts;
}

}  // namespace quorel::gio
