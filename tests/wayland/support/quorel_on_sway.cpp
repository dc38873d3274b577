/*
 * Runs the real program as a client of a sway session and turns its log into test results. The
 * menu file is written into the program's HOME before the start, and later commands run with that
 * same HOME so that they belong to the same user setup. Readings of the traffic parse the log file
 * anew. Teardown ends the program first and judges the log afterwards, so that requests sent while
 * it shuts down are checked too.
 */
#include "wayland/support/quorel_on_sway.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/support/artifacts.h"
#include "wayland/support/wayland_traffic.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

QuorelOnSway::QuorelOnSway(SwaySession& sway, const std::string& quorelIni,
                           const std::vector<std::string>& variables)
    : sway_(sway) {
    home_ = sway.makeUserFolder("quorel-home");
    fs::create_directories(home_ + "/.config/quorel");
    std::ofstream(home_ + "/.config/quorel/QUOREL.INI", std::ios::binary) << quorelIni;
    sway.giveToUser(home_);
    log_ = sway.makeUserFolder("quorel-log") + "/quorel.log";
    // The program's Wayland traffic, read by the protocol check.
    std::vector<std::string> argv = {"env", "WAYLAND_DEBUG=client"};
    // env takes assignments up to the first word without an equals sign, so these must stand
    // before the binary. For a name given twice the last value counts.
    argv.insert(argv.end(), variables.begin(), variables.end());
    argv.push_back(sway.quorelBinary());
    process_ = std::make_unique<Child>(sway.startClient(argv, home_, log_));
}

QuorelOnSway::~QuorelOnSway() {
    if (process_->running()) {
        // Refused while a dialog is open: the program is stopped instead.
        const std::optional<e2e::ExitStatus> ended = quit();
        if (ended) {
            EXPECT_TRUE(ended->exitedWith(0))
                << "at quorel --quit the program " << ended->describe() << "\n"
                << log();
        }
        process_->stop();
    }
    const TrafficReading traffic = readTraffic(test::readFile(log_));
    // Without this a log that holds no traffic at all would pass, since it shows no faults either.
    EXPECT_GT(traffic.rolesMade, 0) << "no layer surface in the program's Wayland traffic";
    for (const std::string& fault : traffic.faults)
        ADD_FAILURE() << "the program's Wayland traffic: " << fault;
    // Asked last, so that a failure recorded by the checks above keeps the logs as well.
    if (e2e::currentTestFailed()) {
        e2e::keepArtifact(log_, e2e::currentTestName() + "-quorel.log");
        sway_.keepLog(e2e::currentTestName() + "-sway.log");
    }
}

std::string QuorelOnSway::configFile(const std::string& name) const {
    return test::readFile(home_ + "/.config/quorel/" + name);
}

std::string QuorelOnSway::log() const { return withoutTraffic(test::readFile(log_)); }

std::vector<AskedLayerSurface> QuorelOnSway::layerSurfaces() const {
    return readTraffic(test::readFile(log_)).layerSurfaces;
}

e2e::CommandResult QuorelOnSway::menuCommand(int menu) {
    return sway_.runClient({sway_.quorelBinary(), "--menu", std::to_string(menu)}, home_);
}

std::optional<e2e::ExitStatus> QuorelOnSway::quit() {
    if (!sway_.runClient({sway_.quorelBinary(), "--quit"}, home_).ok()) return std::nullopt;
    // A wait that runs out becomes TimedOut, which keeps it apart from the empty result of a
    // refused command.
    return process_->waitForExit(10s).value_or(e2e::ExitStatus{e2e::ExitStatus::Kind::TimedOut, 0});
}

QRect differenceBelowStrip(const QImage& before, const QImage& after, const QRect& area) {
    QRect changed;
    // Clipped to both pictures, so pixel() is not asked for a point outside either of them.
    const QRect within = area.intersected(before.rect()).intersected(after.rect());
    // Row 0 is skipped even when the area holds it. bottom() and right() are the last row and
    // column inside, hence the <=. Changes at (3,5) and (7,2) give the box from (3,2), 5 wide and
    // 4 high.
    for (int y = std::max(within.top(), 1); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

}  // namespace quorel::wayland_test
