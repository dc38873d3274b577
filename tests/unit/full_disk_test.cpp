// A save that the disk or the rights refuse raises "Unable to write to
// QUOREL.INI" and leaves the old file byte for byte, with nothing beside it;
// the default file is never left half written. The disks are real: a small
// tmpfs filled to the last page, a file-size limit in a child process, an
// immutable file or directory, a child dropped to an unprivileged user.

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "menufile/first_menu.h"
#include "menufile/menu_file.h"
#include "platform/failure.h"
#include "support/fake_platform.h"
#include "support/immutable_file.h"
#include "support/in_child.h"

namespace quorel {
namespace {

using test::entriesOf;
using test::TempDir;
using test::ImmutableFile;
using test::resultInChild;
using test::setImmutable;

const std::string kRefusedSave = "WriteFailure: Unable to write to QUOREL.INI";
const std::string kRefusedCreation = "Failure: Cannot create file QUOREL.INI";
constexpr uid_t kNobody = 65534;

// --- what an operation threw, as one comparable text ("" when it succeeded) ---

std::string outcomeOf(const std::function<void()>& body) {
    try {
        body();
        return "";
    } catch (const WriteFailure& e) {
        return std::string("WriteFailure: ") + e.what();
    } catch (const EInOutError& e) {
        return std::string("EInOutError: ") + e.what();
    } catch (const Failure& e) {
        return std::string("Failure: ") + e.what();
    } catch (const std::exception& e) {
        return std::string("exception: ") + e.what();
    }
}

// Runs body in a forked child after prepare (limits, a lower user), so that
// what the child gives up stays out of the test process.
std::string outcomeInChild(const std::function<void()>& prepare,
                           const std::function<void()>& body) {
    return resultInChild([&] {
        const std::string prepared = outcomeOf(prepare);
        return prepared.empty() ? outcomeOf(body) : prepared;
    });
}

void limitFileSize(rlim_t bytes) {
    // Past the limit a write then fails with EFBIG instead of killing the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

void becomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
        throw std::runtime_error("cannot drop to uid 65534");
}

// --- the edits a save may carry ---

using Edit = void (*)(IniFile&);

void addOneEntry(IniFile& ini) {
    saveMenu(ini, 1, {"MS-DOS", "Shell"}, {"C:\\COMMAND.COM", "bash -l"});
}

// About 13 KB: more than a few pages of the small disk.
void saveALargeMenu(IniFile& ini) {
    std::vector<std::string> texts, commands;
    for (int i = 0; i < 60; ++i) {
        texts.push_back(i % 10 == 5 ? "" : "Program " + std::to_string(i));
        commands.push_back("/opt/program-" + std::to_string(i) + " " + std::string(200, 'p'));
    }
    saveMenu(ini, 3, texts, commands);
}

void recordALaunch(IniFile& ini) {
    ini.writeString("OPTIONS", "LastDate", "17-12-2026");
    ini.eraseSection("LASTACTIONS");
    ini.writeString("LASTACTIONS", "17-12-2026 08:00:01", "CALC");
}

void save(const std::string& dir, Edit edit) {
    IniFile ini(dir, kMenuFileName);
    edit(ini);
    ini.commit();
}

// The bytes a save of this edit gives on a disk with room to spare.
std::string bytesAfter(const std::string& before, Edit edit) {
    const TempDir roomy;
    test::writeFile(roomy.file(kMenuFileName), before);
    save(roomy.path(), edit);
    return test::readFile(roomy.file(kMenuFileName));
}

// --- the small disk ---

// A tmpfs of 64 KB mounted on a folder of its own, unmounted at the end
// whatever the test did.
class SmallDisk {
public:
    SmallDisk() : mountPoint_(folder_.file("disk")) {
        ::mkdir(mountPoint_.c_str(), 0755);
        if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=64k,mode=0755") == 0) {
            mounted_ = true;
        } else {
            whyNot_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        }
    }
    ~SmallDisk() {
        if (!mounted_) return;
        // A test may have made the disk the current directory.
        if (::chdir("/") != 0) {}
        if (::umount2(mountPoint_.c_str(), 0) != 0) ::umount2(mountPoint_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    const std::string& path() const { return mountPoint_; }
    std::string file(const std::string& name) const { return mountPoint_ + "/" + name; }

    // Fills the disk with a filler file until only freePages pages are left;
    // returns the pages the disk then reports free.
    unsigned long fillLeaving(unsigned long freePages) const {
        const std::string filler = file("filler");
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0) return ~0ul;
        struct statvfs fs = {};
        ::statvfs(mountPoint_.c_str(), &fs);
        const std::string page(fs.f_bsize, 'f');
        while (::write(fd, page.data(), page.size()) > 0) {}
        struct stat st = {};
        ::fstat(fd, &st);
        const off_t keep = st.st_size - static_cast<off_t>(freePages * fs.f_bsize);
        if (::ftruncate(fd, std::max<off_t>(keep, 0)) != 0) {}
        ::close(fd);
        ::statvfs(mountPoint_.c_str(), &fs);
        return fs.f_bavail;
    }
    void empty() const { ::unlink(file("filler").c_str()); }

private:
    TempDir folder_;
    std::string mountPoint_;
    bool mounted_ = false;
    std::string whyNot_;
};

// --- saves on a full disk ---

struct FullDiskCase {
    const char* what;
    unsigned long freePages;
    Edit edit;
    bool fits;
};

TEST(FullDisk, ASaveThatDoesNotFitLeavesTheOldFileAndNothingElse) {
    const SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot() << " (the file-size limit case still runs)";
    const std::string before = defaultMenuText();
    const FullDiskCase cases[] = {
        {"one more entry, no page free", 0, addOneEntry, false},
        {"a launch record, no page free", 0, recordALaunch, false},
        {"a 13 KB menu, one page free", 1, saveALargeMenu, false},
        {"a 13 KB menu, two pages free", 2, saveALargeMenu, false},
        // The same disk with room for the new file: the save goes through.
        {"one more entry, one page free", 1, addOneEntry, true},
        {"a 13 KB menu, eight pages free", 8, saveALargeMenu, true},
    };
    for (const FullDiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        disk.empty();
        test::writeFile(disk.file(kMenuFileName), before);
        ASSERT_EQ(disk.fillLeaving(c.freePages), c.freePages) << "the disk did not fill";

        EXPECT_EQ(outcomeOf([&] { save(disk.path(), c.edit); }), c.fits ? "" : kRefusedSave);
        EXPECT_TRUE(test::readFile(disk.file(kMenuFileName)) ==
                    (c.fits ? bytesAfter(before, c.edit) : before));
        EXPECT_EQ(entriesOf(disk.path()), (std::vector<std::string>{kMenuFileName, "filler"}));
    }
    // Once room is made, the refused save goes through: nothing was left to trip on.
    disk.empty();
    test::writeFile(disk.file(kMenuFileName), before);
    disk.fillLeaving(0);
    EXPECT_EQ(outcomeOf([&] { save(disk.path(), saveALargeMenu); }), kRefusedSave);
    disk.empty();
    EXPECT_EQ(outcomeOf([&] { save(disk.path(), saveALargeMenu); }), "");
    EXPECT_TRUE(test::readFile(disk.file(kMenuFileName)) == bytesAfter(before, saveALargeMenu));
}

struct FileSizeCase {
    const char* what;
    rlim_t limit;
    Edit edit;
    bool fits;
};

// Where no tmpfs can be mounted this stands in for the full disk; it also
// cuts a write in the middle of a page, which a tmpfs never does.
TEST(FullDisk, ASaveBeyondTheFileSizeLimitLeavesTheOldFileAndNothingElse) {
    const TempDir dir;
    const std::string before = defaultMenuText();
    const FileSizeCase cases[] = {
        {"one more entry, limit 0", 0, addOneEntry, false},
        {"a launch record, limit 0", 0, recordALaunch, false},
        {"a 13 KB menu, limit 1000", 1000, saveALargeMenu, false},
        {"a 13 KB menu, limit 13000", 13000, saveALargeMenu, false},
        {"one more entry, limit 1000", 1000, addOneEntry, true},
        {"a 13 KB menu, limit 64 KB", 65536, saveALargeMenu, true},
    };
    for (const FileSizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        test::writeFile(dir.file(kMenuFileName), before);
        EXPECT_EQ(
            outcomeInChild([&] { limitFileSize(c.limit); }, [&] { save(dir.path(), c.edit); }),
            c.fits ? "" : kRefusedSave);
        EXPECT_TRUE(test::readFile(dir.file(kMenuFileName)) ==
                    (c.fits ? bytesAfter(before, c.edit) : before));
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{kMenuFileName});
    }
}

// --- saves without the right to write ---

enum class Lock { ImmutableFile, ImmutableFolder, FolderOfNobodyMode0500, FileOfNobodyMode0444 };

struct LockCase {
    const char* what;
    Lock lock;
};

TEST(LostRights, ASaveToAFileOrFolderThatCannotBeWrittenLeavesTheOldFile) {
    const LockCase cases[] = {
        {"QUOREL.INI immutable", Lock::ImmutableFile},
        {"its folder immutable", Lock::ImmutableFolder},
        {"its folder mode 0500, saved by its owner", Lock::FolderOfNobodyMode0500},
        {"QUOREL.INI mode 0444, saved by its owner", Lock::FileOfNobodyMode0444},
    };
    const Edit edits[] = {addOneEntry, recordALaunch};
    for (const LockCase& c : cases) {
        for (const Edit edit : edits) {
            SCOPED_TRACE(c.what);
            TempDir top;
            const std::string dir = top.file("menus");
            const std::string menuFile = dir + "/" + kMenuFileName;
            const std::string before = defaultMenuText();
            ::mkdir(dir.c_str(), 0700);
            test::writeFile(menuFile, before);

            std::optional<ImmutableFile> immutable;
            bool asNobody = false;
            switch (c.lock) {
                case Lock::ImmutableFile:
                    immutable.emplace(menuFile);
                    break;
                case Lock::ImmutableFolder:
                    immutable.emplace(dir);
                    break;
                case Lock::FolderOfNobodyMode0500:
                case Lock::FileOfNobodyMode0444:
                    // The unprivileged user must reach the folder to own it.
                    ::chmod(top.path().c_str(), 0755);
                    ASSERT_EQ(::chown(dir.c_str(), kNobody, kNobody), 0);
                    ASSERT_EQ(::chown(menuFile.c_str(), kNobody, kNobody), 0);
                    if (c.lock == Lock::FolderOfNobodyMode0500)
                        ::chmod(dir.c_str(), 0500);
                    else
                        ::chmod(menuFile.c_str(), 0444);
                    asNobody = true;
                    break;
            }
            if (immutable) {
                ASSERT_TRUE(immutable->ok())
                    << "chattr +i is refused here: " << std::strerror(errno);
            }
            const std::string outcome = asNobody
                                            ? outcomeInChild(becomeNobody, [&] { save(dir, edit); })
                                            : outcomeOf([&] { save(dir, edit); });
            EXPECT_EQ(outcome, kRefusedSave);
            EXPECT_TRUE(test::readFile(menuFile) == before);
            EXPECT_EQ(entriesOf(dir), std::vector<std::string>{kMenuFileName});
        }
    }
}

// --- the default file on a disk that cannot take it ---

TEST(FullDisk, TheDefaultFileIsWrittenWholeOrNotAtAll) {
    const std::string defaultText = firstMenuText(test::FakePlatform::everyRole());
    const auto check = [&](const std::string& dir) {
        test::FakePlatform platform(dir);
        std::string winDir;
        checkIniFile(platform, winDir);
    };

    {
        SCOPED_TRACE("file-size limit 100, the default text being longer");
        const TempDir dir;
        EXPECT_EQ(outcomeInChild([] { limitFileSize(100); }, [&] { check(dir.path()); }),
                  kRefusedCreation);
        EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
        EXPECT_EQ(outcomeInChild([] {}, [&] { check(dir.path()); }), "");
        EXPECT_TRUE(test::readFile(dir.file(kMenuFileName)) == defaultText);
    }
    {
        SCOPED_TRACE("its folder immutable");
        const TempDir dir;
        {
            const ImmutableFile locked(dir.path());
            ASSERT_TRUE(locked.ok()) << "chattr +i is refused here";
            EXPECT_EQ(outcomeInChild([] {}, [&] { check(dir.path()); }), kRefusedCreation);
            EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{});
        }
    }
    const SmallDisk disk;
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot() << " (the other cases ran)";
    {
        SCOPED_TRACE("a full tmpfs");
        ASSERT_EQ(disk.fillLeaving(0), 0u);
        EXPECT_EQ(outcomeInChild([] {}, [&] { check(disk.path()); }), kRefusedCreation);
        EXPECT_EQ(entriesOf(disk.path()), std::vector<std::string>{"filler"});
        disk.empty();
        EXPECT_EQ(outcomeInChild([] {}, [&] { check(disk.path()); }), "");
        EXPECT_TRUE(test::readFile(disk.file(kMenuFileName)) == defaultText);
    }
}

}  // namespace
}  // namespace quorel
