// Every showing of the panel shows what the menu file holds now, however
// the file was changed since the last showing: in place with the same size
// and the same modification time, replaced by a rename, deleted, or not at
// all. The file is an hour old when first shown, as a menu file usually is,
// so that its time stamps alone would say nothing changed.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"
#include "support/param_name.h"
#include "widget/support/form_fixture.h"

namespace quorel::test {
namespace {

using Lines = std::vector<std::string>;

const std::string kBefore = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n" +
                            menuSectionText(1, {{"Alpha", "alpha"}, {"Beta", "beta"}}) +
                            menuSectionText(2, {{"Gamma", "gamma"}});
// The same size as kBefore, other rows.
const std::string kAfter = "[OPTIONS]\r\nAbout=0\r\nSpeed=100\r\n" +
                           menuSectionText(1, {{"Delta", "delta"}, {"Zeta", "zeta"}}) +
                           menuSectionText(2, {{"Kappa", "kappa"}});

timespec anHourAgo() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec -= 3600;
    return t;
}

// Gives the file the modification time it had: a writer in the same clock
// tick leaves it so.
void setModified(const std::string& path, const timespec& modified) {
    const timespec times[2] = {modified, modified};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec modifiedOf(const std::string& path) {
    struct stat st = {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mtim;
}

struct RereadCase {
    const char* rule;
    std::function<void(const std::string& path)> change;
    int menuNo;
    std::function<Lines(const std::string& path)> shown;  // the rows the second showing shows
};

class MenuRereading : public FormFixture, public ::testing::WithParamInterface<RereadCase> {};

TEST_P(MenuRereading, TheNextShowingShowsWhatTheFileHoldsNow) {
    const RereadCase& c = GetParam();
    ASSERT_EQ(kBefore.size(), kAfter.size());
    writeIni(kBefore);
    setModified(iniPath(), anHourAgo());
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    ASSERT_EQ(panel().ListBox1->rows(), (Lines{"Alpha", "Beta"}));
    typeChar(27);
    ASSERT_TRUE(slideOut());

    c.change(iniPath());
    showMenu(c.menuNo, 500);
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().ListBox1->rows(), c.shown(iniPath()));
}

Lines rowsOf(const std::string& bytes, int menuNo) {
    TempDir other;
    writeFile(other.file("QUOREL.INI"), bytes);
    return loadMenu(IniFile(other.path(), "QUOREL.INI"), menuNo).texts;
}

void leaveAsItIs(const std::string&) {}

void rewriteInPlaceKeepingTheTime(const std::string& path) {
    const timespec modified = modifiedOf(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, kAfter.data(), kAfter.size(), 0), static_cast<ssize_t>(kAfter.size()));
    ::close(fd);
    setModified(path, modified);
}

void replaceByARenameKeepingTheTime(const std::string& path) {
    const timespec modified = modifiedOf(path);
    writeFile(path + ".new", kAfter);
    setModified(path + ".new", modified);
    ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
}

void deleteIt(const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }

Lines menu1Before(const std::string&) { return {"Alpha", "Beta"}; }
Lines menu2Before(const std::string&) { return {"Gamma"}; }
Lines menu1After(const std::string&) { return {"Delta", "Zeta"}; }
Lines menu1AsWritten(const std::string& path) { return rowsOf(readFile(path), 1); }

INSTANTIATE_TEST_SUITE_P(
    Changes, MenuRereading,
    ::testing::Values(RereadCase{"unchanged", &leaveAsItIs, 1, &menu1Before},
                      RereadCase{"unchanged, another menu", &leaveAsItIs, 2, &menu2Before},
                      RereadCase{"rewritten in place, the same size and modification time",
                                 &rewriteInPlaceKeepingTheTime, 1, &menu1After},
                      RereadCase{"replaced by a rename, the same size and modification time",
                                 &replaceByARenameKeepingTheTime, 1, &menu1After},
                      RereadCase{"deleted: the first menus are written and shown", &deleteIt, 1,
                                 &menu1AsWritten}),
    [](const auto& row) { return test::paramName(row.param.rule); });

TEST_F(MenuRereading, AnEditSavedByThePanelAndThenAnotherWritersChangeBothShow) {
    writeIni(kBefore);
    setModified(iniPath(), anHourAgo());
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    panel().ListBox1->setItemIndex(0);
    platform.answer("Delete:", "Alpha");
    typeChar('-');
    ASSERT_EQ(sectionLines(readIni(), "MENU1"), (Lines{"Beta=beta"}));
    typeChar(27);
    ASSERT_TRUE(slideOut());
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().ListBox1->rows(), (Lines{"Beta"}));
    typeChar(27);
    ASSERT_TRUE(slideOut());
    // Another writer, in place, within the clock tick of the last write.
    const timespec modified = modifiedOf(iniPath());
    std::string changed = readIni();
    changed.replace(changed.find("Beta=beta"), 9, "Bet2=beta");
    writeIni(changed);
    setModified(iniPath(), modified);
    showMenu(1, 500);
    ASSERT_TRUE(slideToRest());
    EXPECT_EQ(panel().ListBox1->rows(), (Lines{"Bet2"}));
    EXPECT_TRUE(platform.failures.empty()) << platform.failures.front();
}

}  // namespace
}  // namespace quorel::test
