// How long a launch holds the event loop: from the call until the program's
// image runs (or the shell's, for a line with shell syntax), for a program
// named by its path, one looked up on PATH, and a shell line. The program
// is reaped outside the measured time, as the event loop reaps it. The
// argument is the launcher's resident memory beside it in MiB (the program
// rests at some 30 MiB): a fork copies the page tables of all of it.

#include <benchmark/benchmark.h>
#include <poll.h>

#include <cstring>
#include <memory>
#include <string>

#include "panel/rules/command_line.h"
#include "platform/linux/launcher.h"
#include "platform/linux/system_services.h"

namespace {

using namespace quorel;

void reap(const os::Launch& launch) {
    pollfd ended{launch.exitWatch.get(), POLLIN, 0};
    while (!os::reapEnded(launch.exitWatch)) ::poll(&ended, 1, -1);
}

void launchLine(benchmark::State& state, const std::string& line) {
    const auto size = static_cast<std::size_t>(state.range(0)) << 20;
    const auto resident = std::make_unique<char[]>(size);
    std::memset(resident.get(), 1, size);
    benchmark::DoNotOptimize(resident.get());
    os::ProcessEnvironment environment;
    for (auto _ : state) {
        // The line is read at each launch, as the panel reads it.
        const os::Launch launch = os::launchDetached(readCommandLine(line, environment), "/");
        state.PauseTiming();
        if (launch.code != os::kLaunchStarted) state.SkipWithError("not started");
        reap(launch);
        state.ResumeTiming();
    }
}

void BM_LaunchByPath(benchmark::State& state) { launchLine(state, "/bin/true"); }
void BM_LaunchOnPath(benchmark::State& state) { launchLine(state, "true x"); }
void BM_LaunchShellLine(benchmark::State& state) { launchLine(state, "true; true"); }

BENCHMARK(BM_LaunchByPath)->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaunchOnPath)->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LaunchShellLine)->Arg(0)->Arg(32)->Unit(benchmark::kMicrosecond);

}  // namespace
