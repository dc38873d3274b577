/*
 * Splits a file's bytes into lines, answers lookups by section and key, and applies edits by
 * pointing lines at new text. Lookups scan the raw bytes as long as nothing has been edited. The
 * first edit that has something to change calls split(), and from then on lines_ is the content
 * that reads, further edits and bytes() go by. Lines are views, so new text has to be stored in
 * added_ before a line may point at it. original_ is left as it was read, which lets a caller
 * compare it with bytes().
 */
#include "menufile/ini_document.h"

#include <algorithm>

#include "menufile/ini_text.h"

namespace quorel::ini {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kCrLf = "\r\n";

// Plain is a line with some text but no "=", neither header nor comment; write() can turn one into
// a key line.
enum class Kind { Blank, Header, Comment, Key, Plain };

// What one line is. Names and values are views into the line, trimmed.
struct Parsed {
    Kind kind = Kind::Blank;
    std::string_view name;   // header: the section; key line: the key; plain: the line
    std::string_view value;  // key line: the value, still quoted
    size_t equals = 0;       // key line: the position of its first "="
};

Parsed parseLine(std::string_view text) {
    size_t first = 0;
    while (first < text.size() && isBlank(text[first])) ++first;
    // Covers both an empty line and one of blanks alone.
    if (first == text.size()) return {};
    if (text[first] == '[') {
        // Text after the "]" is ignored, and without a "]" the name runs to the end of the line,
        // since find then gives npos: "[ Main ] x" and "[Main" both name "Main".
        const std::string_view rest = text.substr(first + 1);
        return {Kind::Header, trimBlanks(rest.substr(0, rest.find(']'))), {}, 0};
    }
    if (text[first] == ';') return {Kind::Comment, {}, {}, 0};
    // The first "=" divides the line, so "a=b=c" is key "a" with value "b=c", and "=x" is a key
    // line with an empty name.
    const size_t equals = text.find('=', first);
    if (equals == std::string_view::npos) return {Kind::Plain, trimBlanks(text), {}, 0};
    return {Kind::Key, trimBlanks(text.substr(0, equals)), trimBlanks(text.substr(equals + 1)),
            equals};
}

// The first character that is not a blank; NUL for a blank line. (A line
// starting with a NUL byte is data either way: neither header nor comment.)
char firstFilled(std::string_view text) {
    for (const char c : text) {
        if (!isBlank(c)) return c;
    }
    return '\0';
}

// A header line, without parsing anything else of the line.
bool isHeader(std::string_view text) { return firstFilled(text) == '['; }

std::string_view headerName(std::string_view text) { return parseLine(text).name; }

// Hands out the lines of a text one by one. CRLF, LF alone and CR alone each
// end a line. The next LF and the next CR are remembered, so a file of
// CR-only lines is split in one pass too.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view all)
        : all_(all), nextLf_(all.find('\n')), nextCr_(all.find('\r')) {}

    // Both results are views into the text. A break at the very end yields no further empty line:
    // "a\n" is one line, not two.
    bool next(std::string_view& text, std::string_view& eol) {
        constexpr size_t none = std::string_view::npos;
        if (pos_ >= all_.size()) return false;
        // A remembered break is searched for again once pos_ has passed it; npos stays as it is,
        // so a kind of break that has run out costs no further scan.
        if (nextLf_ != none && nextLf_ < pos_) nextLf_ = all_.find('\n', pos_);
        if (nextCr_ != none && nextCr_ < pos_) nextCr_ = all_.find('\r', pos_);
        // npos is the largest size_t, so min picks whichever break exists.
        const size_t lineBreak = std::min(nextLf_, nextCr_);
        if (lineBreak == none) {
            text = all_.substr(pos_);
            eol = {};
            pos_ = all_.size();
            return true;
        }
        // A CR directly before an LF counts as one break: in "a\r\nb" the CR is at 1, eol takes
        // two characters and pos_ becomes 3, past the remembered LF at 2.
        const bool crLf =
            all_[lineBreak] == '\r' && lineBreak + 1 < all_.size() && all_[lineBreak + 1] == '\n';
        text = all_.substr(pos_, lineBreak - pos_);
        eol = all_.substr(lineBreak, crLf ? 2 : 1);
        pos_ = lineBreak + eol.size();
        return true;
    }

private:
    std::string_view all_;
    size_t pos_ = 0;
    size_t nextLf_;
    size_t nextCr_;
};

}  // namespace

// The packed field has to start at zero because setText and setEol each carry over the other's
// bits.
IniDocument::Line::Line(std::string_view text, std::string_view eol)
    : data_(text.data()), sizeAndEol_(0) {
    setText(text);
    setEol(eol);
}

// The views point at static literals rather than file bytes, so a line's break can be changed
// without storing any text.
std::string_view IniDocument::Line::eol() const {
    static constexpr std::string_view byCode[] = {"", "\n", "\r", "\r\n"};
    return byCode[sizeAndEol_ >> kEolShift];
}

// Keeps the line's break code. The characters are not copied and must outlive the line, and the
// length has to stay below 2^62.
void IniDocument::Line::setText(std::string_view text) {
    data_ = text.data();
    sizeAndEol_ = (sizeAndEol_ & ~kSizeMask) | text.size();
}

void IniDocument::Line::setEol(std::string_view eol) {
    const size_t code = eol == "\r\n" ? 3 : eol == "\r" ? 2 : eol == "\n" ? 1 : 0;
    sizeAndEol_ = (sizeAndEol_ & kSizeMask) | (code << kEolShift);
}

// body_ is a view of original_ and depends on original_ being declared, and so initialized, before
// it.
IniDocument::IniDocument(std::string bytes) : original_(std::move(bytes)), body_(original_) {
    if (body_.starts_with(kByteOrderMark)) {
        bom_ = true;
        body_.remove_prefix(kByteOrderMark.size());
    }
}

void IniDocument::split() {
    if (split_) return;
    split_ = true;
    // Counts LFs alone, plus one for a last line without a break; a file of CR-only lines simply
    // makes the vector grow.
    lines_.reserve(static_cast<size_t>(std::count(body_.begin(), body_.end(), '\n')) + 1);
    LineSplitter splitter(body_);
    std::string_view text;
    std::string_view eol;
    while (splitter.next(text, eol)) lines_.emplace_back(text, eol);
}

template <class Visit>
void IniDocument::eachLineOfSection(std::string_view name, Visit&& visit,
                                    bool everyOccurrence) const {
    name = trimBlanks(name);
    bool inside = false;
    // true: go on; false: the section has ended.
    auto onLine = [&](std::string_view text) {
        if (isHeader(text)) {
            // Another header ends the section even if it repeats the same name, unless all
            // occurrences are wanted.
            if (inside && !everyOccurrence) return false;
            inside = namesEqual(headerName(text), name);
            return true;
        }
        if (inside) visit(text);
        return true;
    };
    if (split_) {
        for (const Line& line : lines_) {
            if (!onLine(line.text())) return;
        }
        return;
    }
    LineSplitter splitter(body_);
    std::string_view text;
    std::string_view eol;
    while (splitter.next(text, eol)) {
        if (!onLine(text)) return;
    }
}

std::string IniDocument::bytes() const {
    // The unsplit bytes still include the byte order mark; the lines were made from body_, so
    // below it has to be put back.
    if (!split_) return original_;
    size_t size = bom_ ? kByteOrderMark.size() : 0;
    for (const Line& line : lines_) size += line.text().size() + line.eol().size();
    std::string out;
    out.reserve(size);
    if (bom_) out += kByteOrderMark;
    for (const Line& line : lines_) {
        out += line.text();
        out += line.eol();
    }
    return out;
}

size_t IniDocument::sectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && !isHeader(lines_[i].text())) ++i;
    return i;
}

// Looks in lines_, so split() must have run first; before that the list is empty and no section
// would be found.
std::optional<IniDocument::Range> IniDocument::firstSection(std::string_view name) const {
    name = trimBlanks(name);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (isHeader(lines_[i].text()) && namesEqual(headerName(lines_[i].text()), name)) {
            return Range{i, sectionEnd(i)};
        }
    }
    return std::nullopt;
}

std::optional<std::string_view> IniDocument::value(std::string_view section,
                                                   std::string_view key) const {
    key = trimBlanks(key);
    std::optional<std::string_view> found;
    eachLineOfSection(section, [&](std::string_view text) {
        // The walk cannot be stopped from here, so later lines are skipped; the first of several
        // equal keys wins.
        if (found) return;
        const Parsed p = parseLine(text);
        if (p.kind == Kind::Key && namesEqual(p.name, key)) found = unquote(p.value);
    });
    return found;
}

std::vector<std::string> IniDocument::keys(std::string_view section) const {
    std::vector<std::string> out;
    eachLineOfSection(section, [&](std::string_view text) {
        const Parsed p = parseLine(text);
        if (p.kind == Kind::Key) out.emplace_back(p.name);
    });
    return out;
}

std::vector<KeyValue> IniDocument::keyLines(std::string_view section) const {
    std::vector<KeyValue> out;
    visitKeyLines(section, [&](std::string_view key, std::string_view value) {
        out.push_back({std::string(key), std::string(value)});
    });
    return out;
}

void IniDocument::visitKeyLines(
    std::string_view section,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    // Every occurrence: a menu is saved back as one section in place of all
    // of them, so a row of a repeated section that was not loaded would be lost.
    eachLineOfSection(
        section,
        [&](std::string_view text) {
            const Parsed p = parseLine(text);
            if (p.kind == Kind::Key) visit(p.name, unquote(p.value));
        },
        /*everyOccurrence=*/true);
}

// Each string sits behind a shared_ptr so its characters stay put when added_ grows; a short
// string moved within the vector would take its characters along and leave the lines' views
// dangling.
std::string_view IniDocument::keep(std::string text) {
    added_.push_back(std::make_shared<const std::string>(std::move(text)));
    return *added_.back();
}

// Without this, text appended after a last line that has no break would run into it: "k=v" and
// "[B]" would become "k=v[B]".
void IniDocument::endLastLine() {
    if (!lines_.empty() && lines_.back().eol().empty()) lines_.back().setEol(kCrLf);
}

void IniDocument::write(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = oneLine(trimBlanks(section));
    const std::string keyName = oneLine(trimBlanks(key));
    const std::string stored = protectValue(value);
    split();

    const auto range = firstSection(sectionName);
    if (!range) {
        endLastLine();
        lines_.push_back({keep("[" + sectionName + "]"), kCrLf});
        lines_.push_back({keep(keyName + "=" + stored), kCrLf});
        return;
    }
    size_t lastFilled = range->header;  // the new key goes after it, above end comments
    for (size_t i = range->header + 1; i < range->end; ++i) {
        Line& line = lines_[i];
        const Parsed p = parseLine(line.text());
        // Everything up to and including the "=" is kept, as is the line's break: writing "new"
        // over "  Key = old" gives "  Key =new".
        if (p.kind == Kind::Key && namesEqual(p.name, keyName)) {
            // In place, in the file's own spelling of the key.
            line.setText(keep(std::string(line.text().substr(0, p.equals + 1)) + stored));
            return;
        }
        if (p.kind == Kind::Plain && namesEqual(p.name, keyName)) {
            // The name is a view into this same line, so the pointer difference is its offset. For
            // "  Key  " that is 2 + 3 = 5, and the line becomes "  Key=new", without the trailing
            // blanks.
            const size_t nameEnd =
                static_cast<size_t>(p.name.data() - line.text().data()) + p.name.size();
            line.setText(keep(std::string(line.text().substr(0, nameEnd)) + "=" + stored));
            return;
        }
        if (p.kind != Kind::Comment && p.kind != Kind::Blank) lastFilled = i;
    }
    // The line before the new one may be the file's last and lack a break. In a section without
    // filled lines, lastFilled is still the header.
    if (lines_[lastFilled].eol().empty()) lines_[lastFilled].setEol(kCrLf);
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(lastFilled + 1),
                  Line(keep(keyName + "=" + stored), kCrLf));
}

void IniDocument::eraseSection(std::string_view section) {
    const std::string_view name = trimBlanks(section);
    split();
    // Set at a header and carried over to the lines below it, so repeated sections are all caught.
    // Blank lines go as well; comments that stay end up under whatever section precedes them.
    bool erasing = false;
    std::erase_if(lines_, [&](const Line& line) {
        const char first = firstFilled(line.text());
        if (first == '[') {
            erasing = namesEqual(headerName(line.text()), name);
            return erasing;
        }
        return erasing && first != ';';
    });
}

std::string IniDocument::renderSection(std::string_view section,
                                       const std::vector<KeyValue>& lines) {
    std::string text;
    if (lines.empty()) return text;
    // 4 is for the brackets and CRLF; the 5 per line below is for "=", CRLF and a possible pair of
    // quotes. Key "a" with value " b" fills its 1 + 2 + 5 = 8 bytes exactly.
    size_t size = section.size() + 4;
    for (const KeyValue& kv : lines) size += kv.key.size() + kv.value.size() + 5;
    text.reserve(size);
    text += '[';
    appendOneLine(text, trimBlanks(section));
    text += "]\r\n";
    for (const KeyValue& kv : lines) {
        appendOneLine(text, trimBlanks(kv.key));
        text += '=';
        appendProtectedValue(text, kv.value);
        text += "\r\n";
    }
    return text;
}

void IniDocument::appendRendered(std::shared_ptr<const std::string> rendered) {
    if (rendered->empty()) return;
    // Taken before the pointer is moved away; the string itself stays where it is, and added_ now
    // shares in keeping it alive for the new lines.
    const std::string_view block = *rendered;
    added_.push_back(std::move(rendered));
    split();
    endLastLine();
    lines_.reserve(lines_.size() +
                   static_cast<size_t>(std::count(block.begin(), block.end(), '\n')));
    LineSplitter splitter(block);
    std::string_view text;
    std::string_view eol;
    while (splitter.next(text, eol)) lines_.emplace_back(text, eol);
}

}  // namespace quorel::ini
