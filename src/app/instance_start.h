#pragma once
// The launcher runs once per user and session. At start it either becomes
// the instance (it holds the lock and listens on the socket for the whole
// run) or finds the running one and ends; --menu and --quit go to the
// running one and never start it. See platform/linux/instance_channel.h.
//
// Calling sequence in main():
//   const CommandLineOptions options = parseCommandLine(arguments);
//   if (options.action != CommandLineOptions::Action::Run) return runOutsideCommand(options);
//   InstanceClaim claim = claimInstance();
//   if (claim.exitCode) return *claim.exitCode;
//   ... the application and the three forms ...
//   InstanceServer server(std::move(claim.socket), instanceRequests(platform, windows));

#include <memory>
#include <optional>

#include "app/command_line_options.h"
#include "platform/linux/instance_channel.h"
#include "platform/qt/instance_server.h"

namespace quorel {

class Platform;
class WindowSystem;

// Help, version, a refused line, --menu and --quit: what they print (help
// and version on standard output, the rest on standard error) and the exit
// status: 0 done, 1 no instance to do it (or it could not), 2 a refused line.
int runOutsideCommand(const CommandLineOptions& options);

struct InstanceClaim {
    std::optional<os::InstanceLock> lock;
    std::unique_ptr<os::ListeningSocket> socket;
    // Set when this start is not the instance: the program ends with it.
    std::optional<int> exitCode;
};
// Call before the application object exists (the socket is made with no
// other thread running).
InstanceClaim claimInstance();

// The running instance's answers to its clients: "menu N" drops menu N as
// the key N on the strip does (TMainForm::DropMenu), "quit" what EXITQUOREL does; both are refused
// ("busy") while a dialog or a context menu is open or the panel's key
// handler runs, since they would take the shown menu from under it.
InstanceServer::Handler instanceRequests(Platform& platform, WindowSystem& windows);

}  // namespace quorel
