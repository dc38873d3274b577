#pragma once
// The installed applications that match what the user typed, for the list
// under the "Command:" field. Safe to call from any thread; reading the
// entries takes a while with many installed, so it belongs off the thread
// that draws.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

namespace quorel::gio {

struct FolderStamp;

// The applications that can be offered, read once: those the menus show
// whose entry can be run as written (not those without an Exec, with one
// that does not read, or wanting a terminal where there is none), each file
// once however many links lead to it.
class ApplicationIndex {
public:
    ApplicationIndex();
    ~ApplicationIndex();

    // Those whose name, generic name, keywords or program match every word
    // typed (GIO's search, in the user's language), best first, each with
    // its command line as a user would type it.
    std::vector<DesktopApplication> search(const std::string& typed) const;
    std::size_t size() const { return byId_.size(); }
    // Whether no entry was added to, removed from or renamed in the folders
    // read since (an entry changed in place GIO's monitor tells).
    bool foldersUnchanged() const;

private:
    std::map<std::string, DesktopApplication> byId_;
    std::vector<FolderStamp> folders_;
};

// The same, reading the entries anew.
std::vector<DesktopApplication> searchApplications(const std::string& typed);

// A fresh index, for a dialog that searches at every key.
std::shared_ptr<const ApplicationIndex> readApplicationIndex();
std::vector<DesktopApplication> searchIndex(const ApplicationIndex& index,
                                            const std::string& typed);

// The index the program keeps from dialog to dialog: read at the first
// need, and again once the installed applications changed (outdated(), or
// a folder read changed). One read at a time; a search meanwhile waits for
// it on its own thread.
class InstalledApplications {
public:
    // The index as the applications are installed now, read first when it
    // is missing or out of date; blocks the calling thread while it reads.
    std::shared_ptr<const ApplicationIndex> current();
    // The index is out of date; the next current() reads it again. Never blocks.
    void outdated() { outdated_ = true; }

private:
    std::mutex reading_;
    std::shared_ptr<const ApplicationIndex> index_;
    std::atomic<bool> outdated_ = false;
};

// The one of the program.
InstalledApplications& installedApplications();

// Reads the kept index now when it is missing or out of date, GIO's search
// index with it, and returns how many applications it offers.
std::size_t refreshInstalledApplications();
// A search of the kept index.
std::vector<DesktopApplication> searchInstalledApplications(const std::string& typed);
// Calls `changed(data)` on the calling thread's main context (the program's
// event loop, when called on its thread) each time GIO sees the installed
// applications change, after the kept index was marked out of date. Once
// per program.
void watchInstalledApplications(void (*changed)(void* data), void* data);

}  // namespace quorel::gio
