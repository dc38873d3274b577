#include "menufile/menu_merge.h"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "platform/failure.h"

namespace quorel {

namespace {

using Entry = std::pair<const std::string*, const std::string*>;  // text, command

bool same(const Entry& a, const Entry& b) { return *a.first == *b.first && *a.second == *b.second; }

std::vector<Entry> entriesOf(const MenuLists& menu) {
    if (menu.texts.size() != menu.commands.size()) {
        throw Failure("List index out of bounds (" +
                      std::to_string(std::min(menu.texts.size(), menu.commands.size())) + ")");
    }
    std::vector<Entry> out;
    out.reserve(menu.texts.size());
    for (size_t i = 0; i < menu.texts.size(); ++i)
        out.emplace_back(&menu.texts[i], &menu.commands[i]);
    return out;
}

constexpr long kNone = -1;
// Beyond this many cells the changed middle of two versions is taken as one
// change rather than aligned row by row: the table would cost more memory
// than a menu is worth, and the merge stays correct, only coarser.
constexpr size_t kLargestTable = size_t{1} << 22;

// For each loaded row, the row of `later` it is aligned with, or kNone; the
// alignment is a longest common subsequence and keeps the order.
std::vector<long> align(const std::vector<Entry>& loaded, const std::vector<Entry>& later) {
    std::vector<long> at(loaded.size(), kNone);
    size_t head = 0;
    while (head < loaded.size() && head < later.size() && same(loaded[head], later[head])) {
        at[head] = static_cast<long>(head);
        ++head;
    }
    size_t tail = 0;
    while (tail < loaded.size() - head && tail < later.size() - head &&
           same(loaded[loaded.size() - 1 - tail], later[later.size() - 1 - tail])) {
        at[loaded.size() - 1 - tail] = static_cast<long>(later.size() - 1 - tail);
        ++tail;
    }
    const size_t n = loaded.size() - head - tail;
    const size_t m = later.size() - head - tail;
    if (n == 0 || m == 0 || (n + 1) * (m + 1) > kLargestTable) return at;
    // length[i][j]: the longest common subsequence of the middles from i and j on.
    std::vector<uint32_t> length((n + 1) * (m + 1), 0);
    const auto cell = [m](size_t i, size_t j) { return i * (m + 1) + j; };
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;) {
            length[cell(i, j)] = same(loaded[head + i], later[head + j])
                                     ? length[cell(i + 1, j + 1)] + 1
                                     : std::max(length[cell(i + 1, j)], length[cell(i, j + 1)]);
        }
    }
    for (size_t i = 0, j = 0; i < n && j < m;) {
        if (same(loaded[head + i], later[head + j])) {
            at[head + i] = static_cast<long>(head + j);
            ++i;
            ++j;
        } else if (length[cell(i + 1, j)] >= length[cell(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    return at;
}

// Loaded rows [from, to) replaced by rows [laterFrom, laterTo) of one later version.
struct Change {
    size_t from, to;
    size_t laterFrom, laterTo;
    bool byUser;
    bool adds() const { return from == to; }
};

std::vector<Change> changesOf(const std::vector<long>& at, size_t laterSize, bool byUser) {
    std::vector<Change> out;
    size_t i = 0;
    size_t j = 0;
    for (;;) {
        size_t k = i;
        while (k < at.size() && at[k] == kNone) ++k;
        const size_t laterEnd = k < at.size() ? static_cast<size_t>(at[k]) : laterSize;
        if (k > i || laterEnd > j) out.push_back({i, k, j, laterEnd, byUser});
        if (k == at.size()) break;
        i = k + 1;
        j = static_cast<size_t>(at[k]) + 1;
    }
    return out;
}

// Whether the two sides' changes touch the same loaded rows or add at the same place.
bool meet(const Change& a, const Change& b) {
    if (a.adds() && b.adds()) return a.from == b.from;
    if (a.adds()) return b.from < a.from && a.from < b.to;
    if (b.adds()) return a.from < b.from && b.from < a.to;
    return std::max(a.from, b.from) < std::min(a.to, b.to);
}

// One later version's rows in place of loaded rows [from, to), given its
// changes there in order: indices into that version.
std::vector<size_t> versionOf(size_t from, size_t to, const std::vector<const Change*>& changes,
                              const std::vector<long>& at) {
    std::vector<size_t> rows;
    size_t pos = from;
    for (const Change* c : changes) {
        for (; pos < c->from; ++pos) rows.push_back(static_cast<size_t>(at[pos]));
        for (size_t j = c->laterFrom; j < c->laterTo; ++j) rows.push_back(j);
        pos = c->to;
    }
    for (; pos < to; ++pos) rows.push_back(static_cast<size_t>(at[pos]));
    return rows;
}

class Output {
public:
    Output(const MenuLists& disk, const MenuLists& edited, MergedMenu& merged)
        : disk_(disk), edited_(edited), merged_(merged) {
        merged_.editedRowAt.assign(edited.texts.size(), -1);
    }
    void fromDisk(size_t row) { add(disk_.texts[row], disk_.commands[row]); }
    void fromEdited(size_t row) {
        merged_.editedRowAt[row] = static_cast<int>(merged_.menu.texts.size());
        add(edited_.texts[row], edited_.commands[row]);
    }

private:
    void add(const std::string& text, const std::string& command) {
        merged_.menu.texts.push_back(text);
        merged_.menu.commands.push_back(command);
    }
    const MenuLists& disk_;
    const MenuLists& edited_;
    MergedMenu& merged_;
};

}  // namespace

MergedMenu mergeMenus(const MenuLists& loaded, const MenuLists& onDisk, const MenuLists& edited) {
    const std::vector<Entry> base = entriesOf(loaded);
    const std::vector<Entry> disk = entriesOf(onDisk);
    const std::vector<Entry> user = entriesOf(edited);
    const std::vector<long> diskAt = align(base, disk);
    const std::vector<long> userAt = align(base, user);

    std::vector<Change> changes = changesOf(diskAt, disk.size(), false);
    const std::vector<Change> userChanges = changesOf(userAt, user.size(), true);
    changes.insert(changes.end(), userChanges.begin(), userChanges.end());
    // By place; at one place an addition comes before a change of the rows
    // after it.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) {
        return a.from != b.from ? a.from < b.from : a.to < b.to;
    });

    MergedMenu merged;
    Output out(onDisk, edited, merged);
    size_t pos = 0;  // the loaded rows before it are out
    for (size_t g = 0; g < changes.size();) {
        // A group: a change and every change of the other side it meets, and
        // so on along the chain.
        std::vector<const Change*> group{&changes[g]};
        size_t next = g + 1;
        for (; next < changes.size(); ++next) {
            const Change& c = changes[next];
            const bool meets = std::any_of(group.begin(), group.end(), [&c](const Change* d) {
                return d->byUser != c.byUser && meet(*d, c);
            });
            if (!meets) break;
            group.push_back(&c);
        }
        g = next;

        size_t from = group.front()->from;
        size_t to = from;
        std::vector<const Change*> byDisk, byUser;
        for (const Change* c : group) {
            from = std::min(from, c->from);
            to = std::max(to, c->to);
            (c->byUser ? byUser : byDisk).push_back(c);
        }
        // Rows neither side changed.
        for (; pos < from; ++pos) out.fromEdited(static_cast<size_t>(userAt[pos]));
        pos = to;

        const std::vector<size_t> diskRows = versionOf(from, to, byDisk, diskAt);
        const std::vector<size_t> userRows = versionOf(from, to, byUser, userAt);
        if (!byDisk.empty() && !byUser.empty()) {
            const bool equal =
                std::equal(diskRows.begin(), diskRows.end(), userRows.begin(), userRows.end(),
                           [&](size_t d, size_t u) { return same(disk[d], user[u]); });
            if (!equal) {
                // The other writer's own rows stay, once, before the user's.
                std::multiset<std::pair<std::string, std::string>> known;
                const auto key = [](const Entry& e) { return std::make_pair(*e.first, *e.second); };
                for (size_t i = from; i < to; ++i) known.insert(key(base[i]));
                for (const size_t u : userRows) known.insert(key(user[u]));
                for (const size_t d : diskRows) {
                    const auto found = known.find(key(disk[d]));
                    if (found != known.end()) {
                        known.erase(found);
                    } else {
                        out.fromDisk(d);
                    }
                }
            }
        }
        if (byUser.empty()) {
            for (const size_t d : diskRows) out.fromDisk(d);
        } else {
            for (const size_t u : userRows) out.fromEdited(u);
        }
    }
    for (; pos < base.size(); ++pos) out.fromEdited(static_cast<size_t>(userAt[pos]));
    return merged;
}

}  // namespace quorel
