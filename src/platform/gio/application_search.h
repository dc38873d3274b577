#pragma once
// The installed applications that match what the user typed, for the list
// under the "Command:" field. Safe to call from any thread; reading the
// entries takes a while with many installed, so it belongs off the thread
// that draws.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

namespace quorel::gio {

// The applications that can be offered, read once: those the menus show
// whose entry can be run as written (not those without an Exec, with one
// that does not read, or wanting a terminal where there is none), each file
// once however many links lead to it.
class ApplicationIndex {
public:
    ApplicationIndex();

    // Those whose name, generic name, keywords or program match every word
    // typed (GIO's search, in the user's language), best first, each with
    // its command line as a user would type it.
    std::vector<DesktopApplication> search(const std::string& typed) const;
    std::size_t size() const { return byId_.size(); }

private:
    std::map<std::string, DesktopApplication> byId_;
};

// The same, reading the entries anew.
std::vector<DesktopApplication> searchApplications(const std::string& typed);

// A fresh index, for a dialog that searches at every key.
std::shared_ptr<const ApplicationIndex> readApplicationIndex();
std::vector<DesktopApplication> searchIndex(const ApplicationIndex& index,
                                            const std::string& typed);

}  // namespace quorel::gio
