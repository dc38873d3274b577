// The profile format as files and what reading and writing them gives.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menufile/ini_file.h"
#include "support/files.h"
#include "support/param_name.h"
#include "support/temp_dir.h"

namespace quorel {
namespace {

using test::paramName;
using test::readFile;
using test::TempDir;
using test::writeFile;

// The tests here write and open their files under this one name, with a TempDir made inside the
// test body, so no case reads the bytes another one left. The first argument of IniFile is the
// folder and the second this bare name.
const std::string kName = "QUOREL.INI";
using namespace std::string_literals;

// A row is a whole file and one lookup in it. The file, section, key and expected value are
// std::string, not const char*, because a row may hold a NUL: with the s suffix "a\0b" keeps its
// three bytes, while a conversion from a plain literal would stop after the a.
struct ReadCase {
    const char* rule;
    std::string file;
    std::string section;
    std::string key;
    std::optional<std::string> expected;  // nothing: the default comes back
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ReadCase.
// Without it a failing row would be shown as a dump of the struct's bytes.
void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.rule; }

class ProfileRead : public ::testing::TestWithParam<ReadCase> {};

// The row's bytes go to disk first and IniFile reads them from there, so line ends and the byte
// order mark are tested as they stand in a real file.
TEST_P(ProfileRead, GivesTheValueOrTheDefault) {
    const ReadCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file(kName), c.file);
    const IniFile ini(dir.path(), kName);
    // The marker stands for "nothing found" and keeps that apart from an empty value: k='' must
    // give "", while a line k without = must give the marker. A row whose file held the text
    // <default> as a value could not tell the two.
    EXPECT_EQ(ini.readString(c.section, c.key, "<default>"), c.expected.value_or("<default>"));
}

// Order of the trimming matters: in k= " v "  the blanks outside the quotes go first, then one
// pair of quotes, and the blanks inside stay, giving " v " with its blanks. For '"v"' just the
// outer pair goes. A lookup ends at the first section of that name, so j=3 under a second [s] is
// not found. gtest wants distinct row names of letters, digits and underscores, which is why the
// rule texts must differ and pass through paramName. In a new row, a digit from 0 to 7 straight
// after \0 would become part of the escape.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileRead,
    ::testing::Values(
        ReadCase{"CRLF ends a line", "[S]\r\nk=v\r\nj=w\r\n", "S", "j", "w"},
        ReadCase{"LF alone ends a line", "[S]\nk=v\nj=w", "S", "j", "w"},
        ReadCase{"CR alone ends a line", "[S]\rk=v\rj=w\r", "S", "j", "w"},
        ReadCase{"blanks around lines, keys and values", "  [S] \t\r\n\t k \t=\t v w \t\r\n", "S",
                 "k", "v w"},
        ReadCase{"header name trimmed", "[ MENU1 ]\nk=v\n", "MENU1", "k", "v"},
        ReadCase{"text after ] ignored", "[S] more ] text\nk=v\n", "S", "k", "v"},
        ReadCase{"[ without ] is a header", "[S  \nk=v\n", "S", "k", "v"},
        ReadCase{"[] is the empty section", "[]\nk=v\n", "", "k", "v"},
        ReadCase{"lines before the first header belong to no section", "k=v\n[S]\n", "", "k",
                 std::nullopt},
        ReadCase{"comment line", "[S]\n;k=v\n", "S", ";k", std::nullopt},
        ReadCase{"indented comment line", "[S]\n  ;k=v\n", "S", ";k", std::nullopt},
        ReadCase{"; elsewhere is data", "[S]\nk=v ;x\n", "S", "k", "v ;x"},
        ReadCase{"# is an ordinary character", "[S]\n#k=v\n", "S", "#k", "v"},
        ReadCase{"key ends at the first =", "[S]\na=b=c\n", "S", "a", "b=c"},
        ReadCase{"empty key", "[S]\n=v\n", "S", "", "v"},
        ReadCase{"line without = is not readable", "[S]\nk\n", "S", "k", std::nullopt},
        ReadCase{"one pair of double quotes stripped", "[S]\nk= \" v \" \n", "S", "k", " v "},
        ReadCase{"one pair of single quotes stripped", "[S]\nk='\"v\"'\n", "S", "k", "\"v\""},
        ReadCase{"different quotes stay", "[S]\nk=\"v'\n", "S", "k", "\"v'"},
        ReadCase{"a lone quote stays", "[S]\nk=\"\n", "S", "k", "\""},
        ReadCase{"empty quotes give empty", "[S]\nk=''\n", "S", "k", ""},
        ReadCase{"names match without case, caller's names trimmed", "[menu1]\nKEY=v\n", " MENU1 ",
                 " key ", "v"},
        ReadCase{"a twice-named section: the first counts", "[S]\nk=1\n[s]\nk=2\nj=3\n", "S", "j",
                 std::nullopt},
        ReadCase{"a twice-named key: the first counts", "[S]\nk=1\nK=2\n", "S", "k", "1"},
        ReadCase{"missing section", "[S]\nk=1\n", "T", "k", std::nullopt},
        ReadCase{"missing key", "[S]\nk=1\n", "S", "j", std::nullopt},
        ReadCase{"empty file", "", "S", "k", std::nullopt},
        ReadCase{"UTF-8 byte order mark ignored", "\xEF\xBB\xBF[S]\nk=v\n", "S", "k", "v"},
        ReadCase{"NUL bytes are ordinary", "[S]\nk=a\0b\n"s, "S", "k", "a\0b"s},
        ReadCase{"no cut-off at 1023", "[S]\nk=" + std::string(5000, 'x') + "\n", "S", "k",
                 std::string(5000, 'x')}),
    [](const auto& row) { return paramName(row.param.rule); });

// The two listings differ in reach: readSection stays in the first section of the name,
// readSectionLines gathers from all of them. Both keep the order of the file and the spelling of
// the keys.
TEST(ProfileList, GivesEveryKeyLineInFileOrderAsSpelled) {
    TempDir dir;
    // Both sections occur twice, the second S as [s], and the first S also holds a comment, a line
    // without =, a blank line, a key that differs from another by case alone and an empty key.
    writeFile(dir.file(kName),
              "[T]\nz=0\n[S]\nA=1\n;c=2\nplain\n\n B = 2\na=3\n=4\n[T]\nx=1\n[s]\ny=1\n");
    const IniFile ini(dir.path(), kName);
    // The comment, the line plain and the blank line give no entry. A and a both stay, since a
    // listing does not fold equal names, and y is absent because it belongs to the later [s].
    EXPECT_EQ(ini.readSection("s"), (std::vector<std::string>{"A", "B", "a", ""}));
    // The lines of a menu come from every occurrence of its section.
    const auto lines = ini.readSectionLines("S");
    // The five are A, B, a, the empty key and then y from the later [s], so index 2 is a=3 and
    // index 4 is y. The check is an ASSERT because the lines below index into the vector.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].key, "A");
    EXPECT_EQ(lines[0].value, "1");
    EXPECT_EQ(lines[2].key, "a");
    EXPECT_EQ(lines[2].value, "3");
    EXPECT_EQ(lines[4].key, "y");
    // A section that does not exist lists as empty, the same as one without keys.
    EXPECT_TRUE(ini.readSection("missing").empty());
}

// The file comes to nearly 37,000 bytes, and the listing has to hold all of its keys.
TEST(ProfileList, KeysBeyondTheOldListingLimitAreAllThere) {
    TempDir dir;
    std::string file = "[S]\r\n";
    // The running number makes the keys distinct, so the last one can be told from the others
    // below.
    for (int i = 0; i < 2000; ++i) file += "key number " + std::to_string(i) + "=v\r\n";
    writeFile(dir.file(kName), file);
    const IniFile ini(dir.path(), kName);
    const auto keys = ini.readSection("S");
    ASSERT_EQ(keys.size(), 2000u);
    // The count alone would not show a last name cut short, so its full text is compared too.
    EXPECT_EQ(keys.back(), "key number 1999");
}

// A row is the one line under [OPTIONS] and the number readInteger must give when its default is
// 30. No row sets Speed to 30 itself, so an expected 30 means that the default came back.
struct IntegerCase {
    const char* line;  // nullptr: no line
    long expected;
};

// Building a std::string from a null pointer is undefined, so the row without a line gets a text
// of its own here. The same text serves the failure message and the name of the row.
std::string lineOf(const IntegerCase& c) { return c.line ? c.line : "no line"; }
void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << '"' << lineOf(c) << "\" reads as " << c.expected;
}

class ProfileInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(ProfileInteger, DecimalOrHexElseTheDefault) {
    TempDir dir;
    const IntegerCase& c = GetParam();
    // For the null row this leaves an empty line under the header: the section exists and the key
    // does not.
    writeFile(dir.file(kName), "[OPTIONS]\r\n" + std::string(c.line ? c.line : "") + "\r\n");
    const IniFile ini(dir.path(), kName);
    EXPECT_EQ(ini.readInteger("OPTIONS", "Speed", 30), c.expected) << (c.line ? c.line : "none");
}

// The whole value has to be a number: 12px and 1.5 give the default, not 12 or 1. Hex is taken
// after 0x, 0X or $, so 0x20 and $20 are both 32 and 0X1f is 31, but a prefix without digits is no
// number. A sign must stand directly before the digits, hence - 5 and +-5 fail, and so does one
// behind a hex prefix. A number too large for the type gives the default and is not clamped.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ProfileInteger,
    ::testing::Values(
        IntegerCase{nullptr, 30}, IntegerCase{"Speed=50", 50}, IntegerCase{"Speed=0x20", 32},
        IntegerCase{"Speed=0X1f", 31}, IntegerCase{"Speed=$20", 32}, IntegerCase{"Speed=fast", 30},
        IntegerCase{"Speed=-5", -5}, IntegerCase{"Speed=+7", 7}, IntegerCase{"Speed=", 30},
        IntegerCase{"Speed=  12  ", 12}, IntegerCase{"Speed=12px", 30}, IntegerCase{"Speed=0x", 30},
        IntegerCase{"Speed=$", 30}, IntegerCase{"Speed=$-1", 30}, IntegerCase{"Speed=0x-1", 30},
        IntegerCase{"Speed=- 5", 30}, IntegerCase{"Speed=+-5", 30}, IntegerCase{"Speed=1.5", 30},
        IntegerCase{"Speed=99999999999999999999", 30}),
    [](const auto& row) { return paramName(lineOf(row.param), true); });

TEST(ProfileFlag, ZeroIsOffAnyNumberOnElseTheDefault) {
    TempDir dir;
    writeFile(dir.file(kName), "[OPTIONS]\nA=0\nB=2\nC=\nD=yes\nE=-1\n");
    const IniFile ini(dir.path(), kName);
    // For A, B and E the default passed is the opposite of the expected answer, so a lookup that
    // merely returned its default would fail.
    EXPECT_FALSE(ini.readBool("OPTIONS", "A", true));
    EXPECT_TRUE(ini.readBool("OPTIONS", "B", false));
    // The empty value is asked for under both defaults, since one call could not tell "reads as
    // true" from "gives the default".
    EXPECT_TRUE(ini.readBool("OPTIONS", "C", true));
    EXPECT_FALSE(ini.readBool("OPTIONS", "C", false));
    EXPECT_TRUE(ini.readBool("OPTIONS", "D", true));
    EXPECT_TRUE(ini.readBool("OPTIONS", "E", false));
    // Names are compared whole: About begins with A, and A=0 would give false here.
    EXPECT_TRUE(ini.readBool("OPTIONS", "About", true));
}

// A row holds the complete bytes of the file before and after, so it also states what the edit
// must leave alone.
struct WriteCase {
    const char* rule;
    std::string before;
    // Takes the open IniFile and may make several edits. It does not commit; the test does that
    // once afterwards.
    std::function<void(IniFile&)> edit;
    std::string after;
};

// The lines the replaceSection rows below write.
const std::vector<KeyValue> kEqualKeys = {{"A", "1"}, {"a", " 2"}, {"A", "3"}};
// Its key is in neither of the old sections it replaces, so a line left over from them would show
// up in the result.
const std::vector<KeyValue> kOneKey = {{"c", "3"}};

void PrintTo(const WriteCase& c, std::ostream* out) { *out << c.rule; }

class ProfileWrite : public ::testing::TestWithParam<WriteCase> {};

// The comparison is byte for byte over the whole file, which makes a changed line end, a moved
// comment or a respelled key in an untouched line a failure as well.
TEST_P(ProfileWrite, ChangesOnlyWhatItWrites) {
    const WriteCase& c = GetParam();
    TempDir dir;
    writeFile(dir.file(kName), c.before);
    IniFile ini(dir.path(), kName);
    c.edit(ini);
    // Edits stay in memory until this call; without it the file would still hold the text from
    // before.
    ini.commit();
    EXPECT_EQ(readFile(dir.file(kName)), c.after) << c.rule;
}

void write(IniFile& ini, const char* s, const char* k, const std::string& v) {
    ini.writeString(s, k, v);
}

// A line written anew ends in CRLF even in a file of LF lines, while a replaced line keeps the
// line end it had: k=v put into "[S]\n[T]\n" gives "[S]\nk=v\r\n[T]\n". Values are written so that
// reading gives them back: "  v " gets quotes, because its blanks would be trimmed otherwise. Line
// breaks are the exception, each CR and each LF turning into a blank, so "a\r\n[B]\nb" is stored
// as "a  [B] b" on one line.
INSTANTIATE_TEST_SUITE_P(
    Rules, ProfileWrite,
    ::testing::Values(
        WriteCase{"existing key replaced in place, spelling kept",
                  "; top\r\n[s]\r\n  KEY  =  old  \r\nz=1\r\n",
                  [](IniFile& i) { write(i, "S", "key", "new"); },
                  "; top\r\n[s]\r\n  KEY  =new\r\nz=1\r\n"},
        WriteCase{"first occurrence of a twice-named key", "[S]\nk=1\nk=2\n",
                  [](IniFile& i) { write(i, "S", "k", "3"); }, "[S]\nk=3\nk=2\n"},
        WriteCase{"new keys after the last filled line, above end comments, in order",
                  "[S]\r\na=1\r\n; end\r\n\r\n[T]\r\n",
                  [](IniFile& i) {
                      // The comment and the blank line do not count as filled, so b goes directly
                      // below a=1 and the end comment stays at the end.
                      write(i, "S", "b", "2");
                      // The line of b is now the last filled one, which puts c below it and keeps
                      // the order of the calls.
                      write(i, "S", "c", "3");
                  },
                  "[S]\r\na=1\r\nb=2\r\nc=3\r\n; end\r\n\r\n[T]\r\n"},
        WriteCase{"new key in an empty section", "[S]\n[T]\n",
                  [](IniFile& i) { write(i, "S", "k", "v"); }, "[S]\nk=v\r\n[T]\n"},
        WriteCase{"new section at the end, a line break added first", "[S]\na=1",
                  [](IniFile& i) { write(i, "T", "k", "v"); }, "[S]\na=1\r\n[T]\r\nk=v\r\n"},
        WriteCase{"a missing file is created", "", [](IniFile& i) { write(i, "T", "k", "v"); },
                  "[T]\r\nk=v\r\n"},
        WriteCase{"a line without = becomes key=value in place", "[S]\n  plain  \nx=1\n",
                  [](IniFile& i) { write(i, "S", "PLAIN", "v"); }, "[S]\n  plain=v\nx=1\n"},
        WriteCase{"lines before the first header kept", "pre=1\r\n; c\r\n[A]\r\n",
                  [](IniFile& i) { write(i, "A", "k", "v"); }, "pre=1\r\n; c\r\n[A]\r\nk=v\r\n"},
        WriteCase{"the first of a twice-named section is written", "[A]\na=1\n[A]\nb=2\n",
                  [](IniFile& i) { write(i, "a", "b", "3"); }, "[A]\na=1\nb=3\r\n[A]\nb=2\n"},
        WriteCase{"empty value", "[A]\r\nk=v\r\n", [](IniFile& i) { write(i, "A", "k", ""); },
                  "[A]\r\nk=\r\n"},
        WriteCase{"blanks at the ends protected", "[A]\r\n",
                  [](IniFile& i) { write(i, "A", "k", "  v "); }, "[A]\r\nk=\"  v \"\r\n"},
        WriteCase{"outer quotes protected", "[A]\r\n",
                  [](IniFile& i) {
                      // Reading strips one matching pair, so a value that has such a pair of its
                      // own gets another around it: "x" is stored as ""x"".
                      write(i, "A", "a", "\"x\"");
                      // Single quotes are stripped as well, so this value is wrapped too, in
                      // double quotes.
                      write(i, "A", "b", "'y'");
                      // The ends differ, reading leaves them alone, and the value is written as it
                      // is.
                      write(i, "A", "c", "\"z'");
                      // One character cannot be both ends of a pair, so the lone quote needs no
                      // protection.
                      write(i, "A", "d", "\"");
                  },
                  "[A]\r\na=\"\"x\"\"\r\nb=\"'y'\"\r\nc=\"z'\r\nd=\"\r\n"},
        WriteCase{"a line break in a value cannot add lines", "[A]\r\n",
                  [](IniFile& i) { write(i, "A", "k", "a\r\n[B]\nb"); }, "[A]\r\nk=a  [B] b\r\n"},
        WriteCase{"erase keeps comments, drops header, keys and blanks",
                  "[A]\r\na=1\r\n;c\r\nplain\r\n\r\n[B]\r\nx=1\r\n",
                  [](IniFile& i) { i.eraseSection(" a "); }, ";c\r\n[B]\r\nx=1\r\n"},
        WriteCase{"erasing a missing section changes nothing", "[A]\na=1",
                  [](IniFile& i) { i.eraseSection("B"); }, "[A]\na=1"},
        WriteCase{"UTF-8 byte order mark kept", "\xEF\xBB\xBF[A]\n",
                  [](IniFile& i) { write(i, "A", "k", "v"); }, "\xEF\xBB\xBF[A]\nk=v\r\n"},
        WriteCase{"CR-only lines kept", "[A]\ra=1\r[B]\rb=1",
                  [](IniFile& i) { write(i, "A", "c", "2"); }, "[A]\ra=1\rc=2\r\n[B]\rb=1"},
        WriteCase{"NUL bytes kept", "[A]\na=\0\n[B]\n"s,
                  [](IniFile& i) { write(i, "B", "k", "v"); }, "[A]\na=\0\n[B]\nk=v\r\n"s},
        WriteCase{"replaceSection writes equal keys apart, at the end",
                  "[M]\r\nx=1\r\n[O]\r\ns=1\r\n",
                  [](IniFile& i) { i.replaceSection("M", kEqualKeys); },
                  "[O]\r\ns=1\r\n[M]\r\nA=1\r\na=\" 2\"\r\nA=3\r\n"},
        WriteCase{"replaceSection with no lines leaves no section", "[M]\r\nx=1\r\n[O]\r\ns=1\r\n",
                  [](IniFile& i) { i.replaceSection("M", {}); }, "[O]\r\ns=1\r\n"},
        WriteCase{"replaceSection removes every occurrence, so the new one is read",
                  "[M]\na=1\n[X]\n[M]\nb=2\n", [](IniFile& i) { i.replaceSection("M", kOneKey); },
                  "[X]\n[M]\r\nc=3\r\n"}),
    [](const auto& row) { return paramName(row.param.rule); });

TEST(ProfileWrite, ReadsSeeEditsBeforeCommitAndTheFileWaitsForIt) {
    TempDir dir;
    const std::string before = "[A]\r\nk=1\r\n";
    writeFile(dir.file(kName), before);
    IniFile ini(dir.path(), kName);
    ini.writeString("A", "k", " 2 ");
    ini.replaceSection("M", {{"x", "y"}, {"x", "z"}});
    // The blanks come back although the line now holds the value in quotes: a read before the
    // commit follows the same rules as one from the file.
    EXPECT_EQ(ini.readString("A", "k", ""), " 2 ");
    // Two lines with the same key count separately, and the ASSERT guards the index used next.
    ASSERT_EQ(ini.readSectionLines("M").size(), 2u);
    EXPECT_EQ(ini.readSectionLines("M")[1].value, "z");
    // Both edits are visible to reads by now, yet the file must still have its first bytes.
    EXPECT_EQ(readFile(dir.file(kName)), before);
    ini.commit();
    // k is replaced where it stood, and the section M, which did not exist, is added at the end.
    EXPECT_EQ(readFile(dir.file(kName)), "[A]\r\nk=\" 2 \"\r\n[M]\r\nx=y\r\nx=z\r\n");
}

TEST(ProfileWrite, LineOfMegabytesIsReadWholeAndKept) {
    TempDir dir;
    // One value of 3,145,728 characters, so its line fits in no buffer of ordinary size.
    const std::string big(3 * 1024 * 1024, 'q');
    const std::string before = "[A]\r\nbig=" + big + "\r\n[B]\r\nk=1\r\n";
    writeFile(dir.file(kName), before);
    IniFile ini(dir.path(), kName);
    EXPECT_EQ(ini.readString("A", "big", ""), big);
    // The edit is made in the other section, so the long line has to pass through the commit as an
    // untouched one.
    ini.writeString("B", "k", "2");
    ini.commit();
    EXPECT_EQ(readFile(dir.file(kName)), "[A]\r\nbig=" + big + "\r\n[B]\r\nk=2\r\n");
}

}  // namespace
}  // namespace quorel
