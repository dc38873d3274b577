#include "menufile/ini_file.h"

#include <time.h>

#include <variant>

#include "menufile/atomic_file.h"
#include "menufile/file_snapshot.h"
#include "menufile/ini_document.h"
#include "menufile/ini_text.h"
#include "platform/failure.h"

namespace quorel {

namespace {

struct WriteEdit {
    std::string section, key, value;
};
struct EraseEdit {
    std::string section;
};
struct ReplaceEdit {
    std::string section;
    std::shared_ptr<const std::string> rendered;  // the new section's text, made once
};
using Edit = std::variant<WriteEdit, EraseEdit, ReplaceEdit>;

void applyEdit(ini::IniDocument& doc, const Edit& edit) {
    std::visit(
        [&doc](const auto& e) {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, WriteEdit>) {
                doc.write(e.section, e.key, e.value);
            } else if constexpr (std::is_same_v<E, EraseEdit>) {
                doc.eraseSection(e.section);
            } else {
                doc.eraseSection(e.section);
                doc.appendRendered(e.rendered);
            }
        },
        edit);
}

}  // namespace

// The edits are kept as well as applied: when the file changed on disk before
// commit, they are applied again to what is there now.
struct IniFile::State {
    std::string bareName;
    std::string path;
    FileSnapshot snapshot;
    std::unique_ptr<ini::IniDocument> doc;
    std::vector<Edit> edits;

    void edit(Edit e) {
        applyEdit(*doc, e);
        edits.push_back(std::move(e));
    }
};

IniFile::IniFile(std::string directory, std::string bareFileName)
    : state_(std::make_unique<State>()) {
    state_->path = directory.empty() ? bareFileName : directory + "/" + bareFileName;
    state_->bareName = std::move(bareFileName);
    state_->snapshot = readSnapshot(state_->path);
    state_->doc = std::make_unique<ini::IniDocument>(std::move(state_->snapshot.bytes));
}

IniFile::~IniFile() = default;

const std::string& IniFile::fileName() const { return state_->bareName; }

const FileSnapshot& IniFile::reading() const { return state_->snapshot; }

std::string IniFile::readString(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
    const auto v = state_->doc->value(section, key);
    return v ? std::string(*v) : defaultValue;
}

long IniFile::readInteger(const std::string& section, const std::string& key,
                          long defaultValue) const {
    const auto v = state_->doc->value(section, key);
    if (!v) return defaultValue;
    return ini::parseInteger(*v).value_or(defaultValue);
}

bool IniFile::readBool(const std::string& section, const std::string& key,
                       bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

std::vector<std::string> IniFile::readSection(const std::string& section) const {
    return state_->doc->keys(section);
}

std::vector<KeyValue> IniFile::readSectionLines(const std::string& section) const {
    return state_->doc->keyLines(section);
}

void IniFile::visitSectionLines(
    const std::string& section,
    const std::function<void(std::string_view key, std::string_view value)>& visit) const {
    state_->doc->visitKeyLines(section, visit);
}

void IniFile::writeString(const std::string& section, const std::string& key,
                          const std::string& value) {
    state_->edit(WriteEdit{section, key, value});
}

void IniFile::eraseSection(const std::string& section) { state_->edit(EraseEdit{section}); }

void IniFile::replaceSection(const std::string& section, const std::vector<KeyValue>& lines) {
    state_->edit(ReplaceEdit{section, std::make_shared<const std::string>(
                                          ini::IniDocument::renderSection(section, lines))});
}

void IniFile::commit() {
    State& s = *state_;
    if (s.edits.empty()) return;
    // Something we could not read is never replaced by our edits alone.
    if (s.snapshot.unreadable) throw WriteFailure(s.bareName);

    const std::string target = finalTarget(s.path);
    // Whether a regular file holding the document's original bytes stands there.
    bool present = s.snapshot.stamp.regular;
    if (mayHaveChanged(s.snapshot, target)) {
        FileSnapshot now = readSnapshot(target);
        if (now.unreadable) throw WriteFailure(s.bareName);
        present = now.stamp.regular;
        if (now.bytes != s.doc->original()) {
            auto fresh = std::make_unique<ini::IniDocument>(std::move(now.bytes));
            for (const Edit& e : s.edits) applyEdit(*fresh, e);
            s.doc = std::move(fresh);
        }
    }
    std::string written = s.doc->bytes();
    // Edits that leave the bytes as they are write nothing: no replacement,
    // no sync, and no failure on a file that could not be written.
    if (present && written == s.doc->original()) {
        s.edits.clear();
        return;
    }
    FileSnapshot after;
    ::clock_gettime(CLOCK_REALTIME, &after.readAt);
    replaceFileAtomically(s.path, written, s.bareName);

    // What is on disk now is the document: further edits start from it.
    after.stamp = stampOf(target);
    s.snapshot = std::move(after);
    s.doc = std::make_unique<ini::IniDocument>(std::move(written));
    s.edits.clear();
}

}  // namespace quorel
