#include "wayland/support/quorel_on_sway.h"
#include "support/files.h"

#include <filesystem>
#include <fstream>

#include "e2e/support/artifacts.h"

namespace quorel::wayland_test {

namespace fs = std::filesystem;

namespace {}  // namespace

QuorelOnSway::QuorelOnSway(SwaySession& sway, const std::string& quorelIni,
                           const std::vector<std::string>& variables)
    : sway_(sway) {
    home_ = sway.makeUserFolder("quorel-home");
    fs::create_directories(home_ + "/.config/quorel");
    std::ofstream(home_ + "/.config/quorel/QUOREL.INI", std::ios::binary) << quorelIni;
    sway.giveToUser(home_);
    log_ = sway.makeUserFolder("quorel-log") + "/quorel.log";
    std::vector<std::string> argv;
    if (!variables.empty()) argv.push_back("env");
    argv.insert(argv.end(), variables.begin(), variables.end());
    argv.push_back(sway.quorelBinary());
    process_ = std::make_unique<Child>(sway.startClient(argv, home_, log_));
}

QuorelOnSway::~QuorelOnSway() {
    process_->stop();
    if (e2e::currentTestFailed()) {
        e2e::keepArtifact(log_, e2e::currentTestName() + "-quorel.log");
        sway_.keepLog(e2e::currentTestName() + "-sway.log");
    }
}

std::string QuorelOnSway::configFile(const std::string& name) const {
    return test::readFile(home_ + "/.config/quorel/" + name);
}

std::string QuorelOnSway::log() const { return test::readFile(log_); }

e2e::CommandResult QuorelOnSway::menuCommand(int menu) {
    return sway_.runClient({sway_.quorelBinary(), "--menu", std::to_string(menu)}, home_);
}

QRect differenceBelowStrip(const QImage& before, const QImage& after, const QRect& area) {
    QRect changed;
    const QRect within = area.intersected(before.rect()).intersected(after.rect());
    for (int y = std::max(within.top(), 1); y <= within.bottom(); ++y) {
        for (int x = within.left(); x <= within.right(); ++x) {
            if (before.pixel(x, y) != after.pixel(x, y)) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

}  // namespace quorel::wayland_test
