#pragma once
// The installed applications the "Command:" list offers, kept from dialog
// to dialog: read once on a worker thread (preload(), once the program's
// start is done, or the first search), and read again there when GIO's
// monitor of the desktop's application folders says they changed. The
// thread that draws never waits for a read: it posts work and is told when
// a fresh index is in place.

#include <QObject>

#include <string>
#include <vector>

#include "platform/gio/desktop_application.h"

namespace quorel {

class InstalledApplications : public QObject {
    Q_OBJECT
public:
    // The one of the program, made on the thread of the event loop.
    static InstalledApplications& instance();

    // Loads the GIO module and reads the index on a worker thread, then
    // watches for changes. Called again, it does nothing.
    void preload();
    // The applications matching `typed`, as installed now; for a worker
    // thread (it waits for a read under way). Throws Failure when the GIO
    // module cannot be loaded.
    static std::vector<gio::DesktopApplication> search(const std::string& typed);

signals:
    // A fresh index is in place after a change: a list shown may be out of date.
    void changed();

private:
    InstalledApplications() = default;
    void watch();
    void reread();
    bool preloaded_ = false;
    bool watching_ = false;
    bool rereading_ = false;
    bool rereadAgain_ = false;
};

}  // namespace quorel
