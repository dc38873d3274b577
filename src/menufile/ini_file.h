#pragma once
// An INI-file object on a file named without a directory, over the project's
// own profile engine (the rules of the Windows profile functions, without
// their cut-offs).
//
// Calling sequence:
//   IniFile ini(windowsDirectory, "QUOREL.INI");   // reads the file once
//   ini.readString(...); ini.writeString(...); ...  // reads see earlier writes
//   ini.commit();                                   // at most one replacement
//
// Error handling: reads never fail (a missing or unreadable file, section or
// key gives the default). commit() throws WriteFailure ("Unable to write to
// QUOREL.INI") when the file cannot be replaced; the file on disk is then
// exactly as it was. commit() replaces the file atomically (a temporary file
// in the same directory, flushed and synced, renamed over the old one; a
// symlink is written through to its target; mode kept). When the file has
// changed on disk since it was read, the object's edits are applied to the
// new content, so a hand edit made meanwhile is not lost. Edits that leave
// the bytes as they are write nothing, so they cannot fail either.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "menufile/file_snapshot.h"

namespace quorel {

// One key line of a section, as the file spells it (value already trimmed and unquoted).
struct KeyValue {
    std::string key;
    std::string value;
};

class IniFile {
public:
    IniFile(std::string directory, std::string bareFileName);
    ~IniFile();
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    const std::string& fileName() const;  // the bare name, as in messages
    // What the file's inode said when it was read, and when (its bytes are
    // not kept here): a reader that keeps what it read can tell later
    // whether the file may have changed since (mayHaveChanged).
    const FileSnapshot& reading() const;

    // --- reads ---
    std::string readString(const std::string& section, const std::string& key,
                           const std::string& defaultValue) const;
    // Decimal with an optional sign, or hexadecimal after 0x, 0X or $;
    // anything else (missing, empty, malformed, out of range) gives the default.
    long readInteger(const std::string& section, const std::string& key, long defaultValue) const;
    // 0 is off, any other number on; otherwise the default.
    bool readBool(const std::string& section, const std::string& key, bool defaultValue) const;
    // Every key of the section in file order, duplicates included.
    std::vector<std::string> readSection(const std::string& section) const;
    // Every key line of the section in file order, each with its own value:
    // the menu is read by position, so equal keys keep their own commands.
    // A section named twice gives the lines of both, since replaceSection
    // stands in for all of them.
    std::vector<KeyValue> readSectionLines(const std::string& section) const;
    // The same lines handed to `visit` one by one, for readers that fill
    // lists of their own; the views last only for the call.
    void visitSectionLines(
        const std::string& section,
        const std::function<void(std::string_view key, std::string_view value)>& visit) const;

    // --- writes (held until commit) ---
    // The value is written protected where needed, so that it reads back
    // byte for byte (blanks at its ends, a pair of outer quotes).
    void writeString(const std::string& section, const std::string& key, const std::string& value);
    void eraseSection(const std::string& section);
    // Erases the section, then writes its lines in the order given at the end
    // of the file, never merging equal keys. No lines: no section at all.
    void replaceSection(const std::string& section, const std::vector<KeyValue>& lines);

    // Writes the edits made since opening; does nothing when there are none,
    // or when they leave the file's bytes as they are.
    void commit();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quorel
