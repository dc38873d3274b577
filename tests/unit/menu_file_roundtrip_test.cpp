// Any menu the entry rule allows comes back from the file as it was saved,
// and a save changes nothing else of the file.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "menufile/menu_file.h"
#include "support/files.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

class Generator {
public:
    explicit Generator(unsigned seed) : rng_(seed) {}

    size_t below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng_); }

    // Texts from a small stock, so that texts equal but for case come up often.
    std::string text() {
        static const std::vector<std::string> stock = {
            "Editor", "editor", "EDITOR", "Write",       "Tools  and more", "a\tb", "\"q\"", "'x'",
            "#hash",  "x;y",    "]",      "Caf\xC3\xA9", "$HOME",           "a_b",  "1",     "~"};
        for (;;) {
            std::string t;
            switch (below(4)) {
                case 0:
                    t = "";
                    break;  // a separator row
                case 1:
                    t = stock[below(stock.size())];
                    break;
                default:
                    for (size_t n = 1 + below(12); n > 0; --n)
                        t += static_cast<char>(1 + below(255));
            }
            t = trimEntryText(t);
            if (!entryTextRefusal(t)) return t;
        }
    }

    // Any bytes but CR, LF and NUL, often with blanks and quotes at the ends.
    std::string command() {
        std::string c;
        for (size_t n = below(20); n > 0; --n) {
            char ch = static_cast<char>(1 + below(255));
            if (ch == '\r' || ch == '\n') ch = ';';
            c += ch;
        }
        static const std::vector<std::string> ends = {"", " ", "\t", "\"", "'", "=", "#", " \" "};
        return ends[below(ends.size())] + c + ends[below(ends.size())];
    }

private:
    std::mt19937 rng_;
};

// The rest of the file, which a save of menu 2 must keep byte for byte.
const std::string kBefore = "; my launcher\n[OPTIONS]\r\nSpeed=50\r\n\r\n[MENU1]\r\nA=a\r\n";
const std::string kAfter = "; about menu 3\r\n[MENU3]\rB = \" b \"\r[LASTACTIONS]\r\n";

TEST(MenuRoundTrip, SaveThenLoadGivesTheSameListsAndKeepsTheRest) {
    Generator gen(20261216);
    for (int round = 0; round < 300; ++round) {
        TempDir dir;
        const std::string ini = dir.file(kMenuFileName);
        writeFile(ini, kBefore + "[menu2]\r\nold=1\r\n_=x\r\n" + kAfter);

        MenuLists menu;
        for (size_t rows = gen.below(25); rows > 0; --rows) {
            menu.texts.push_back(gen.text());
            menu.commands.push_back(gen.command());
        }
        {
            IniFile file(dir.path(), kMenuFileName);
            saveMenu(file, 2, menu.texts, menu.commands);
            file.commit();
        }
        const std::string saved = readFile(ini);
        ASSERT_TRUE(saved.starts_with(kBefore + kAfter)) << "round " << round;
        if (menu.texts.empty()) {
            ASSERT_EQ(saved, kBefore + kAfter);
        }

        const IniFile file(dir.path(), kMenuFileName);
        const MenuLists loaded = loadMenu(file, 2);
        ASSERT_EQ(loaded.texts, menu.texts) << "round " << round;
        ASSERT_EQ(loaded.commands, menu.commands) << "round " << round;
        EXPECT_EQ(file.readString("MENU3", "B", ""), " b ");
    }
}

}  // namespace
}  // namespace quorel
