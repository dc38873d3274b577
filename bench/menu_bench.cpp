// The menu file's costs against the size of the file: a menu of N rows and a
// LASTACTIONS section of N lines. The floor is reading the file into memory.
//
// The directory is $QUOREL_BENCH_DIR, else the system's temporary directory;
// run it on tmpfs (/dev/shm) to see the cost without the disk's fsync.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "menufile/ini_file.h"
#include "menufile/menu_file.h"

namespace {

using namespace quorel;

const std::string& kName = kMenuFileName;

std::string fileOfSize(long n) {
    std::string f = "[OPTIONS]\r\nSpeed=50\r\nLastDate=16-12-2026\r\n\r\n[MENU1]\r\n";
    for (long i = 0; i < n; ++i) {
        f += "Program number " + std::to_string(i) + "=/usr/bin/program" + std::to_string(i) +
             " --flag \"some file\"\r\n";
    }
    f += "\r\n[MENU2]\r\nEditor=xed\r\n\r\n[LASTACTIONS]\r\n";
    for (long i = 0; i < n; ++i) {
        f += "16-12-2026 10:" + std::to_string(i / 60 % 60) + ":" + std::to_string(i % 60) + " #" +
             std::to_string(i) + "=/usr/bin/program" + std::to_string(i) + "\r\n";
    }
    return f;
}

// A directory of its own holding QUOREL.INI of size n, removed at the end.
class BenchFile {
public:
    explicit BenchFile(long n) : bytes_(fileOfSize(n)) {
        const char* base = std::getenv("QUOREL_BENCH_DIR");
        std::string pattern =
            (base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
            "quorel-bench-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        reset();
    }
    ~BenchFile() { std::filesystem::remove_all(dir_); }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    // The file as made, last changed an hour ago: the usual state of a menu
    // file when the user opens a menu or starts a program.
    void reset() const {
        std::ofstream(path(), std::ios::binary | std::ios::trunc) << bytes_;
        timespec old[2];
        ::clock_gettime(CLOCK_REALTIME, &old[0]);
        old[0].tv_sec -= 3600;
        old[1] = old[0];
        ::utimensat(AT_FDCWD, path().c_str(), old, 0);
    }
    const std::string& dir() const { return dir_; }
    std::string path() const { return dir_ + "/" + kName; }

private:
    std::string bytes_;
    std::string dir_;
};

void BM_ReadFileOnce(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        const int fd = ::open(file.path().c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st = {};
        ::fstat(fd, &st);
        std::string bytes(static_cast<size_t>(st.st_size), '\0');
        // Not const: benchmark 1.8 and later deprecate DoNotOptimize of a const value.
        ssize_t n = ::read(fd, bytes.data(), bytes.size());
        ::close(fd);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetComplexityN(state.range(0));
}

void BM_LoadMenu(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        const IniFile ini(file.dir(), kName);
        MenuLists menu = loadMenu(ini, 1);
        benchmark::DoNotOptimize(menu.texts.data());
        benchmark::DoNotOptimize(ini.readInteger("OPTIONS", "Speed", 30));
    }
    state.SetComplexityN(state.range(0));
}

// Opening and walking the menu's lines without copying them: the engine's
// share of BM_LoadMenu, the rest being the two lists of strings it fills.
void BM_ScanMenu(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        const IniFile ini(file.dir(), kName);
        size_t bytes = 0;
        ini.visitSectionLines("MENU1", [&bytes](std::string_view key, std::string_view value) {
            bytes += key.size() + value.size();
        });
        benchmark::DoNotOptimize(bytes);
    }
    state.SetComplexityN(state.range(0));
}

// Opening and rewriting the section in memory, without the write: the engine's share.
void BM_SaveMenuWithoutCommit(benchmark::State& state) {
    const BenchFile file(state.range(0));
    MenuLists menu;
    {
        const IniFile ini(file.dir(), kName);
        menu = loadMenu(ini, 1);
    }
    for (auto _ : state) {
        IniFile ini(file.dir(), kName);
        saveMenu(ini, 1, menu.texts, menu.commands);
        benchmark::DoNotOptimize(ini.readInteger("OPTIONS", "Speed", 30));
    }
    state.SetComplexityN(state.range(0));
}

void BM_SaveMenu(benchmark::State& state) {
    const BenchFile file(state.range(0));
    MenuLists menu;
    {
        const IniFile ini(file.dir(), kName);
        menu = loadMenu(ini, 1);
    }
    for (auto _ : state) {
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
        IniFile ini(file.dir(), kName);
        saveMenu(ini, 1, menu.texts, menu.commands);
        ini.commit();
    }
    state.SetComplexityN(state.range(0));
}

void BM_RecordLaunch(benchmark::State& state) {
    const BenchFile file(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
        IniFile ini(file.dir(), kName);
        if (ini.readString("OPTIONS", "LastDate", "") != "16-12-2026") {
            ini.eraseSection("LASTACTIONS");
        }
        ini.writeString("LASTACTIONS", "16-12-2026 11:00:00", "/usr/bin/xed notes.txt");
        ini.commit();
    }
    state.SetComplexityN(state.range(0));
}

void sizes(benchmark::internal::Benchmark* b) {
    b->RangeMultiplier(10)->Range(10, 10000)->Complexity()->Unit(benchmark::kMicrosecond);
}

}  // namespace

BENCHMARK(BM_ReadFileOnce)->Apply(sizes);
BENCHMARK(BM_LoadMenu)->Apply(sizes);
BENCHMARK(BM_ScanMenu)->Apply(sizes);
BENCHMARK(BM_SaveMenuWithoutCommit)->Apply(sizes);
BENCHMARK(BM_SaveMenu)->Apply(sizes);
BENCHMARK(BM_RecordLaunch)->Apply(sizes);
