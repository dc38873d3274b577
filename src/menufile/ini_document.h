#pragma once
// The profile engine's line model: a file's bytes split into lines, each line
// kept with its own line break, so that everything an edit does not touch is
// written back byte for byte.
//
// Lines refer into the bytes as read or into text the edits added; the object
// owns both and therefore neither copies nor moves.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "menufile/ini_file.h"

namespace quorel::ini {

class IniDocument {
public:
    // A UTF-8 byte order mark at the start is set aside and written back.
    explicit IniDocument(std::string bytes);
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // The bytes as they were given.
    const std::string& original() const { return original_; }
    // The bytes with every edit applied.
    std::string bytes() const;

    // --- reads: names trimmed and compared without regard to case; the first
    // occurrence of a section counts ---
    std::optional<std::string_view> value(std::string_view section, std::string_view key) const;
    std::vector<std::string> keys(std::string_view section) const;
    // The key lines of every occurrence of the section: what a menu holds.
    std::vector<KeyValue> keyLines(std::string_view section) const;
    void visitKeyLines(
        std::string_view section,
        const std::function<void(std::string_view key, std::string_view value)>& visit) const;

    // --- edits ---
    void write(std::string_view section, std::string_view key, std::string_view value);
    // Removes every occurrence of the section but its comment lines.
    void eraseSection(std::string_view section);
    // The text of a section with these lines: header and key lines, each with CRLF.
    static std::string renderSection(std::string_view section, const std::vector<KeyValue>& lines);
    // Adds text made by renderSection at the end, sharing it rather than copying.
    void appendRendered(std::shared_ptr<const std::string> rendered);

private:
    // 16 bytes a line: the line break is kept as a code in the top bits of the size.
    class Line {
    public:
        Line(std::string_view text, std::string_view eol);
        std::string_view text() const { return {data_, sizeAndEol_ & kSizeMask}; }
        std::string_view eol() const;  // "\r\n", "\n", "\r" or "" (last line without one)
        void setText(std::string_view text);
        void setEol(std::string_view eol);

    private:
        static constexpr unsigned kEolShift = 62;
        static constexpr size_t kSizeMask = (size_t{1} << kEolShift) - 1;
        const char* data_;
        size_t sizeAndEol_;
    };
    struct Range {  // a section's lines: the header at `header`, its body up to `end`
        size_t header;
        size_t end;
    };

    // Calls visit(text) for each line of the first occurrence of the section
    // (of every occurrence, when asked) below its header, in order. Reads scan
    // the bytes themselves until an edit has split them into lines_.
    template <class Visit>
    void eachLineOfSection(std::string_view name, Visit&& visit,
                           bool everyOccurrence = false) const;

    void split();
    std::optional<Range> firstSection(std::string_view name) const;
    size_t sectionEnd(size_t header) const;
    std::string_view keep(std::string text);
    void endLastLine();

    std::string original_;
    std::string_view body_;  // original_ without the byte order mark
    bool bom_ = false;
    bool split_ = false;
    std::vector<Line> lines_;
    std::vector<std::shared_ptr<const std::string>> added_;  // text of changed and new lines
};

}  // namespace quorel::ini
