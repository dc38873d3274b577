#pragma once
// The real program on a SwaySession, as the session's user, with a fresh
// HOME whose menu file the test writes first, and its Wayland traffic
// (WAYLAND_DEBUG) in its log. At the test's end the program is ended as the
// user ends it, with `quorel --quit`, when it still runs, and the test fails
// on any protocol fault its traffic shows from its start to its end
// (wayland_traffic.h): after an output went, after the compositor ended, at
// --quit. Its log is kept as an artefact when the test fails.

#include <QImage>
#include <QRect>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "wayland/support/sway_session.h"
#include "wayland/support/wayland_traffic.h"

namespace quorel::wayland_test {

class QuorelOnSway {
public:
    // `variables` ("NAME=value") are set for the program beside the session's.
    QuorelOnSway(SwaySession& sway, const std::string& quorelIni,
                 const std::vector<std::string>& variables = {});
    ~QuorelOnSway();
    QuorelOnSway(const QuorelOnSway&) = delete;
    QuorelOnSway& operator=(const QuorelOnSway&) = delete;

    const std::string& home() const { return home_; }
    // The bytes of a file in the program's configuration folder (QUOREL.INI).
    std::string configFile(const std::string& name) const;
    // What the program wrote itself (its traffic left out).
    std::string log() const;
    Child& process() { return *process_; }
    // The layer surfaces the program has asked for so far, as its traffic
    // shows them at their first commit (sway 1.10 logs a layer surface
    // before it, without its anchor and size).
    std::vector<AskedLayerSurface> layerSurfaces() const;
    // quorel --menu N, run as the user beside the running program.
    e2e::CommandResult menuCommand(int menu);
    // quorel --quit, then the program's end: how it ended (TimedOut when it
    // went on), nothing when the command was refused (a dialog is open).
    std::optional<e2e::ExitStatus> quit();

private:
    SwaySession& sway_;
    std::string home_;
    std::string log_;
    std::unique_ptr<Child> process_;
};

// The bounding box of what differs between two pictures of the desktop
// below its top row (the strip), within `area`; empty when nothing does.
QRect differenceBelowStrip(const QImage& before, const QImage& after, const QRect& area);

}  // namespace quorel::wayland_test
