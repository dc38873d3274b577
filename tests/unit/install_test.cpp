// Installs the built program into a temporary prefix and packages it, as a
// person would: every file lands where the desktop looks for it, and each of
// them passes the desktop's own checks. Nothing is rebuilt here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;
using quorel::test::readFile;

// What a command left behind. The status stays -1 unless the shell ended normally, which keeps a
// signal or a failed start apart from exit codes 0 to 255.
struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Makes one shell word of any text. Inside single quotes the shell treats nothing as special but
// the quote itself, so each quote closes the string, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string result = "'";
    for (const char c : text) {
        if (c == '\'') {
            result += "'\\''";
        } else {
            result += c;
        }
    }
    return result + "'";
}

// Runs a shell command line, keeping its standard output and error apart.
Outcome run(const std::string& commandLine, const fs::path& scratch) {
    // Each run overwrites these two files, so they are read back before returning. The scratch
    // folder must exist already, or the shell cannot open them.
    const fs::path out = scratch / "stdout";
    const fs::path err = scratch / "stderr";
    // The parentheses put the whole line in a subshell, so the redirections cover each part of a
    // pipe and not just its last command. Input from /dev/null gives a tool that would ask
    // something the end of file instead of a hang.
    const std::string full = "( " + commandLine + " ) >" + quoted(out.string()) + " 2>" +
                             quoted(err.string()) + " </dev/null";
    Outcome outcome;
    const int raw = std::system(full.c_str());
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = readFile(out);
    outcome.err = readFile(err);
    return outcome;
}

// The words of a rendered page with one blank between each. Where a filled
// line breaks and how its blanks are widened to justify it is the formatter's
// (groff 1.22 and 1.23 differ); the words and their order are what a reader
// reads.
std::string wordsOf(const std::string& text) {
    std::string words;
    std::istringstream in(text);
    // Reading by >> skips blanks and line breaks of any length, so "a  b\n c" becomes "a b c",
    // with no blank at either end.
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    return words;
}

// mkdtemp writes the name it chose over the six X's, so the string passed in is also the result.
// An empty string means failure, which SetUpTestSuite checks.
std::string makeTemporaryDirectory() {
    std::string pattern = (fs::temp_directory_path() / "quorel-install-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    return pattern;
}

// The install runs once for the whole suite, and the tests share its prefix and its outcome
// through the static members. They read the prefix and leave it unchanged, so their order does not
// matter.
class InstallTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = makeTemporaryDirectory();
        ASSERT_FALSE(root_.empty());
        // Comes before the first run, which redirects its output into this folder.
        fs::create_directories(scratch());
        // CMake puts DESTDIR in front of the install path, so a value inherited from the caller
        // would send the files somewhere else than the prefix.
        install_ = run("env -u DESTDIR " + quoted(QUOREL_CMAKE) + " --install " +
                           quoted(QUOREL_BUILD_DIR) + " --prefix " + quoted(prefix().string()),
                       scratch());
    }
    static void TearDownTestSuite() {
        // With an error code given, remove_all reports trouble there instead of throwing out of
        // the teardown.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    // Checked before each test, so a failed install is reported with its own output rather than as
    // a row of missing files.
    void SetUp() override { ASSERT_EQ(install_.status, 0) << install_.out << install_.err; }

    // Built from root_, so it has its meaning once SetUpTestSuite has run.
    static fs::path prefix() { return root_ / "prefix"; }
    static fs::path scratch() { return root_ / "scratch"; }
    static Outcome sh(const std::string& commandLine) { return run(commandLine, scratch()); }

    static inline fs::path root_;
    static inline Outcome install_;
};

// Paths relative to the prefix. The package test looks for the same list under /usr, so an entry
// added here is demanded of both the install and the package.
const std::vector<std::string> kInstalledFiles = {
    "bin/quorel",
    QUOREL_LIBDIR "/quorel/quorel-gio.so",  // the desktop's applications, loaded when needed
    "share/applications/quorel.desktop",
    "share/icons/hicolor/32x32/apps/quorel.png",
    "share/icons/hicolor/scalable/apps/quorel.svg",
    "share/man/man1/quorel.1",
    std::string(QUOREL_LIBDIR) + "/quorel/quorel",  // the resident program the front starts
};

TEST_F(InstallTest, PrefixHoldsTheProgramAndEveryDesktopFile) {
    for (const std::string& file : kInstalledFiles) {
        SCOPED_TRACE(file);
        const fs::path path = prefix() / file;
        ASSERT_TRUE(fs::is_regular_file(path));
        EXPECT_GT(fs::file_size(path), 0u);
    }
    const fs::path program = prefix() / "bin/quorel";
    // The execute bit for others, as a program usable by its owner alone would not do in a shared
    // prefix.
    EXPECT_NE(fs::status(program).permissions() & fs::perms::others_exec, fs::perms::none);
    // Compared byte for byte. CMake can rewrite a program's library search path while installing,
    // and that would show here as a difference.
    EXPECT_EQ(readFile(program), readFile(fs::path(QUOREL_BUILD_DIR) / "quorel"))
        << "the installed program is not the one built";
}

// The installed program finds the part it loads for everything but --menu
// and --quit in the prefix's library folder.
TEST_F(InstallTest, InstalledProgramRunsFromThePrefix) {
    // A library path from the caller's environment could hide a part that the installed program
    // does not find by itself.
    const Outcome version =
        sh("env -u LD_LIBRARY_PATH " + quoted((prefix() / "bin/quorel").string()) + " --version");
    EXPECT_EQ(version.status, 0) << version.err;
    EXPECT_EQ(version.out, "quorel " QUOREL_VERSION "\n");
    // The output must be exact and the error output empty, so even a warning beside a correct
    // version fails the test.
    EXPECT_EQ(version.err, "");
}

TEST_F(InstallTest, DesktopEntryValidatesAndNamesTheInstalledProgramAndIcon) {
    const fs::path entry = prefix() / "share/applications/quorel.desktop";
    const Outcome check = sh("desktop-file-validate " + quoted(entry.string()));
    EXPECT_EQ(check.status, 0);
    // The validator can print warnings and hints and still exit with 0, so its silence is checked
    // apart from its status.
    EXPECT_EQ(check.out + check.err, "") << "desktop-file-validate has remarks";

    const std::string text = readFile(entry);
    // The line breaks on both sides make each search match a whole line: "\nExec=quorel\n" is not
    // satisfied by TryExec=quorel or by an Exec line with arguments.
    EXPECT_NE(text.find("\nType=Application\n"), std::string::npos);
    EXPECT_NE(text.find("\nName=Quorel\n"), std::string::npos);
    // The desktop starts the program found on PATH under the installed name
    // and shows the installed icon by its theme name.
    EXPECT_NE(text.find("\nExec=quorel\n"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=quorel\n"), std::string::npos);
    EXPECT_NE(text.find("\nTerminal=false\n"), std::string::npos);
}

// What a user looks up in the manual: the files with every section and key,
// the environment, the special commands, the edits.
const std::vector<std::string> kManualTerms = {
    "NAME",
    "SYNOPSIS",
    "DESCRIPTION",
    "FILES",
    "ENVIRONMENT",
    "$XDG_CONFIG_HOME/quorel/QUOREL.INI",
    "$XDG_CONFIG_HOME/quorel/WIN.INI",
    "$XDG_CONFIG_HOME/autostart/quorel.desktop",
    "XDG_CONFIG_HOME",
    "[OPTIONS]",
    "Speed=",
    "AutoLoad=",
    "About=",
    "LastDate=",
    "[MENU1]",
    "[MENU2]",
    "[MENU3]",
    "[WORKDIRECTORY]",
    "[LASTACTIONS]",
    "[QUOREL]",
    "[WINDOWS]",
    "Load=",
    "[EXTENSIONS]",
    "EDITQUOREL",
    "EXITQUOREL",
    "Shift+drag",
    "context menu",
    "Left click",
    "Middle click",
    "Right click",
    "Esc",
    "Enter",
    "Text in menu:",
    "Command:",
    "Delete:",
    "Workdirectory",
    "OPTIONS",
    "--menu n",
    "--quit",
    "--help",
    "--version",
    "EXIT STATUS",
    "XDG_RUNTIME_DIR",
    "quorel --menu 1",
    "openbox",
    "i3",
    "Xfce",
    "KDE",
    "GNOME",
};

TEST_F(InstallTest, ManPageRendersWithoutWarningsAndCoversTheFilesAndKeys) {
    const std::string page = quoted((prefix() / "share/man/man1/quorel.1").string());
    // -ww turns on all of groff's warnings and -z drops the rendered page, so what remains to
    // check is the error output.
    const Outcome lint = sh("LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z " + page);
    EXPECT_EQ(lint.status, 0);
    EXPECT_EQ(lint.err, "") << "groff warns";

    // MANWIDTH fixes the width whatever the terminal is, and col -b removes the backspaces by
    // which bold and underlined letters are overstruck, so the words can be searched as plain
    // text.
    const Outcome shown =
        sh("LC_ALL=C.UTF-8 MANWIDTH=80 MAN_KEEP_FORMATTING= man -l " + page + " | col -b");
    // The shell gives the status of a pipe's last command, here col, so trouble in man itself has
    // to show in the error output or in the missing words.
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    const std::string words = wordsOf(shown.out);
    // The blank before NAME means that some word, as of the page's header line, comes before it;
    // wordsOf puts none at the start.
    EXPECT_NE(words.find(" NAME quorel - launch programs from menus that drop down from the top "
                         "edge of the screen SYNOPSIS quorel "),
              std::string::npos)
        << shown.out;
    // Looked up in the joined words, so a term such as "quorel --menu 1" is found even where the
    // page breaks the line inside it.
    for (const std::string& term : kManualTerms) {
        EXPECT_NE(words.find(term), std::string::npos) << "the man page lacks " << term;
    }
    // The five edit keys, each as a tagged paragraph of its own.
    for (const char* key : {"+", "_", "=", "-", "|"}) {
        // Searched in the page as laid out, since a lone "-" or "=" would turn up in running text.
        // The tag stands after seven blanks, and its one character leaves six of the next seven
        // columns blank.
        EXPECT_NE(shown.out.find(std::string("\n       ") + key + "      "), std::string::npos)
            << "the man page lacks the edit key " << key;
    }
}

// The starting values double as "not found": the width stays 0, and the colour type is -1 because
// 0 is a valid type in PNG.
struct PngFacts {
    uint32_t width = 0;
    uint32_t height = 0;
    int bitDepth = 0;
    int colourType = -1;
    size_t paletteEntries = 0;
};

uint32_t bigEndian(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // The cast matters where char is signed: a byte from 0x80 up would otherwise be widened with
    // ones and spoil the higher bytes. The bytes 00 00 00 20 give 32. The caller makes sure that
    // four bytes follow `at`.
    for (size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Reads the header and the palette size from the chunks of a PNG file.
PngFacts readPng(const std::string& bytes) {
    PngFacts facts;
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return facts;
    // The chunks start after the signature of 8 bytes. The loop goes on while a length and a type,
    // 4 bytes each, still fit.
    for (size_t at = 8; at + 8 <= bytes.size();) {
        const uint32_t length = bigEndian(bytes, at);
        const std::string type = bytes.substr(at + 4, 4);
        // The fields read here take the first 10 data bytes: width 4, height 4, bit depth 1 and
        // colour type 1.
        if (type == "IHDR" && length >= 10) {
            facts.width = bigEndian(bytes, at + 8);
            facts.height = bigEndian(bytes, at + 12);
            facts.bitDepth = static_cast<unsigned char>(bytes[at + 16]);
            facts.colourType = static_cast<unsigned char>(bytes[at + 17]);
        } else if (type == "PLTE") {
            // An entry is one byte each of red, green and blue, so a chunk of 48 bytes holds 16
            // colours.
            facts.paletteEntries = length / 3;
        }
        // Beside its data a chunk has 4 bytes each of length, type and checksum. An IHDR of 13
        // bytes at 8 puts the next chunk at 33.
        at += 12 + length;
    }
    return facts;
}

TEST_F(InstallTest, IconIs32By32InAtMostSixteenColours) {
    const fs::path icon = prefix() / "share/icons/hicolor/32x32/apps/quorel.png";
    const PngFacts png = readPng(readFile(icon));
    EXPECT_EQ(png.width, 32u);
    EXPECT_EQ(png.height, 32u);
    EXPECT_EQ(png.colourType, 3) << "not an indexed (palette) image";
    EXPECT_LE(png.bitDepth, 4);
    EXPECT_GE(png.paletteEntries, 2u);
    EXPECT_LE(png.paletteEntries, 16u);

    // The checks above trust the header and palette; ImageMagick decodes the image, and %k counts
    // the colours its pixels really use.
    const Outcome identified = sh("identify -format '%w %h %k' " + quoted(icon.string()));
    ASSERT_EQ(identified.status, 0) << identified.err;
    std::istringstream facts(identified.out);
    int width = 0, height = 0, colours = 0;
    // Output that does not parse leaves zeros, which fail the checks below.
    facts >> width >> height >> colours;
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 32);
    EXPECT_GE(colours, 2);
    EXPECT_LE(colours, 16);
}

TEST_F(InstallTest, ScalableIconIsWellFormedSvg) {
    const std::string svg =
        quoted((prefix() / "share/icons/hicolor/scalable/apps/quorel.svg").string());
    const Outcome wellFormed = sh("xmllint --noout " + svg);
    EXPECT_EQ(wellFormed.status, 0) << wellFormed.err;
    // local-name gives the root's name without its namespace. A plain /svg would match nothing in
    // a namespaced document, as XPath takes an unprefixed name to have no namespace.
    const Outcome root = sh("xmllint --xpath 'concat(local-name(/*), \" \", /*/@viewBox)' " + svg);
    EXPECT_EQ(root.out, "svg 0 0 32 32\n");
}

TEST_F(InstallTest, DebianPackageHoldsTheFilesAndDeclaresItsDependencies) {
    // Inside the temporary root, so the package goes away with it and is not left in the build
    // folder.
    const fs::path packages = root_ / "packages";
    const Outcome packed = sh(quoted(QUOREL_CPACK) + " --config " +
                              quoted((fs::path(QUOREL_BUILD_DIR) / "CPackConfig.cmake").string()) +
                              " -G DEB -B " + quoted(packages.string()));
    ASSERT_EQ(packed.status, 0) << packed.out << packed.err;
    const Outcome arch = sh("dpkg --print-architecture");
    ASSERT_EQ(arch.status, 0);
    // Cuts the line break, so "amd64\n" becomes "amd64" and fits into the file name.
    const std::string architecture = arch.out.substr(0, arch.out.find('\n'));
    const fs::path deb =
        packages / ("quorel_" + std::string(QUOREL_VERSION) + "_" + architecture + ".deb");
    ASSERT_TRUE(fs::is_regular_file(deb)) << packed.out;

    const Outcome info = sh("dpkg-deb --info " + quoted(deb.string()));
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* field : {"Package: quorel\n", "Section: x11\n",
                              "Maintainer: ", "Description: ", "Architecture: "}) {
        EXPECT_NE(info.out.find(field), std::string::npos) << "no " << field << info.out;
    }
    // dpkg-deb indents the control fields by a blank. Searching with it keeps "Pre-Depends: " from
    // matching.
    const size_t depends = info.out.find(" Depends: ");
    ASSERT_NE(depends, std::string::npos) << info.out;
    const std::string dependsLine =
        info.out.substr(depends, info.out.find('\n', depends) - depends);
    // Found as parts of the line, so a version bound, or a longer package name that begins the
    // same way, passes too.
    for (const char* package : {"libqt6widgets6", "libqt6gui6", "libqt6core6", "xdg-utils"}) {
        EXPECT_NE(dependsLine.find(package), std::string::npos)
            << dependsLine << " lacks " << package;
    }

    const Outcome contents = sh("dpkg-deb --contents " + quoted(deb.string()));
    ASSERT_EQ(contents.status, 0) << contents.err;
    for (const std::string& file : kInstalledFiles) {
        // The line must end right after the path. A symbolic link is listed with an arrow and its
        // target, so it would not count as the file.
        EXPECT_NE(contents.out.find(" ./usr/" + file + "\n"), std::string::npos)
            << "the package lacks /usr/" << file;
    }
}

}  // namespace
