// The list under "Command:" on a desktop of 2,000 installed applications
// ($QUOREL_BENCH_APPLICATIONS sets another number; bench/commands.sh runs
// 2,000 and 20,000). The field must never wait for more than a frame (16 ms
// at 60 Hz): the search runs on a worker thread, and what the dialog's
// thread does with an answer is to put it into the list and draw the rows
// shown (BM_ListTakesAnAnswer).
//
// On the worker: BM_ReadKeptIndex is the program's read of the entries once
// it has started (GIO's search index built with it), BM_FirstKeyOfTheRun
// the first search after it, BM_LaterDialogKey a key of any later dialog,
// BM_FirstKeyOnWorker a dialog that reads every entry itself. GLib keeps
// its search index for the run, so each first is one iteration, and
// bench/commands.sh runs them in fresh processes.
//
// The entries are generated into a folder of their own at the start (their
// program one that is there, as GIO offers no entry whose program is
// missing); the desktop's own applications are not read.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <stdlib.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/gio/application_search.h"
#include "platform/qt/application_completer.h"

namespace {

using namespace quorel;

int applications() {
    const char* given = std::getenv("QUOREL_BENCH_APPLICATIONS");
    return given != nullptr && std::atoi(given) > 0 ? std::atoi(given) : 2000;
}

const char* const kWords[] = {"Editor",   "Viewer",  "Player", "Manager", "Monitor",
                              "Terminal", "Browser", "Studio", "Tool",    "Writer"};

// The desktop entries, set up before GLib first reads its folders.
struct GeneratedDesktop {
    GeneratedDesktop() {
        char pattern[] = "/tmp/quorel-bench-apps-XXXXXX";
        root = ::mkdtemp(pattern);
        const std::string apps = root + "/data/applications";
        std::filesystem::create_directories(apps);
        for (int i = 0, count = applications(); i < count; ++i) {
            const std::string n = std::to_string(i);
            std::ofstream(apps + "/app" + n + ".desktop")
                << "[Desktop Entry]\nType=Application\nName=Application " << n << " "
                << kWords[i % 10] << "\nName[nl]=Toepassing " << n
                << "\nGenericName=" << kWords[(i + 3) % 10]
                << "\nComment=The generated application number " << n << "\nKeywords=generated;"
                << kWords[(i + 7) % 10] << ";\nExec=/bin/true --application " << n
                << " %U\nIcon=application-x-executable\nCategories=Utility;\n";
        }
        ::setenv("XDG_DATA_DIRS", (root + "/data").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root + "/data-home").c_str(), 1);
        ::setenv("XDG_CONFIG_DIRS", (root + "/config-dirs").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    ~GeneratedDesktop() { std::filesystem::remove_all(root); }
    std::string root;
};
const GeneratedDesktop generated;

// The program's read once it has started, on its worker: the entries and
// GIO's search index.
// Its heap, GIO's included, is the counter "heap_MB".
void BM_ReadKeptIndex(benchmark::State& state) {
    std::size_t size = 0;
    const std::size_t heapBefore = ::mallinfo2().uordblks;
    for (auto _ : state) size = gio::refreshInstalledApplications();
    state.counters["applications"] = static_cast<double>(size);
    state.counters["heap_MB"] = static_cast<double>(::mallinfo2().uordblks - heapBefore) / 1e6;
}
BENCHMARK(BM_ReadKeptIndex)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first key of the run's first dialog, after that read.
void BM_FirstKeyOfTheRun(benchmark::State& state) {
    gio::refreshInstalledApplications();
    for (auto _ : state) benchmark::DoNotOptimize(gio::searchInstalledApplications("editor"));
}
BENCHMARK(BM_FirstKeyOfTheRun)->Iterations(1)->Unit(benchmark::kMillisecond);

// The first key of a later dialog: the kept index, its folders looked at.
// The counter "index_MB" is the heap the program's own index holds between
// dialogs (GIO's caches are there before and after).
void BM_LaterDialogKey(benchmark::State& state) {
    gio::refreshInstalledApplications();
    gio::searchInstalledApplications("editor");
    const std::size_t heapBefore = ::mallinfo2().uordblks;
    const auto another = gio::readApplicationIndex();
    state.counters["index_MB"] = static_cast<double>(::mallinfo2().uordblks - heapBefore) / 1e6;
    for (auto _ : state) benchmark::DoNotOptimize(gio::searchInstalledApplications("viewer"));
}
BENCHMARK(BM_LaterDialogKey)->Unit(benchmark::kMillisecond);

// A dialog that reads every entry itself into the index of the applications
// that can be offered, then searches; once per run, GIO's search index
// is built with it.
void BM_FirstKeyOnWorker(benchmark::State& state) {
    for (auto _ : state) {
        const auto index = gio::readApplicationIndex();
        benchmark::DoNotOptimize(gio::searchIndex(*index, "editor"));
    }
}
BENCHMARK(BM_FirstKeyOnWorker)->Iterations(1)->Unit(benchmark::kMillisecond);

// Reading the index again (the next dialog's first key).
void BM_ReadIndexOnWorker(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) size = gio::readApplicationIndex()->size();
    state.counters["applications"] = static_cast<double>(size);
}
BENCHMARK(BM_ReadIndexOnWorker)->Unit(benchmark::kMillisecond);

// Each later key, on the worker: a word 200 of them match ("editor"), and
// one all of them match ("application").
void BM_SearchOnWorker(benchmark::State& state) {
    const auto index = gio::readApplicationIndex();
    const char* typed = state.range(0) == 0 ? "editor" : "application";
    std::size_t found = 0;
    for (auto _ : state) found = gio::searchIndex(*index, typed).size();
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_SearchOnWorker)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

QApplication& application() {
    static int argc = 1;
    static char name[] = "quorel-bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// On the dialog's thread: an answer of N applications put into the list,
// the list shown under the field and its visible rows drawn with their icons.
void BM_ListTakesAnAnswer(benchmark::State& state) {
    application();
    std::vector<gio::DesktopApplication> answer =
        gio::searchIndex(*gio::readApplicationIndex(), "application");
    if (answer.size() < static_cast<std::size_t>(state.range(0))) {
        state.SkipWithError("the generated applications are not all found");
        return;
    }
    answer.resize(static_cast<std::size_t>(state.range(0)));
    QLineEdit field;
    field.show();
    auto* completer = new ApplicationCompleter(&field);
    field.setText("application");
    for (auto _ : state) {
        completer->offer(field.text(), answer);
        QApplication::processEvents();
        completer->completer()->popup()->repaint();
    }
    completer->completer()->popup()->hide();
}
BENCHMARK(BM_ListTakesAnAnswer)->Arg(10)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
