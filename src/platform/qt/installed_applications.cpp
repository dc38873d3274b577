#include "platform/qt/installed_applications.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>
#include <mutex>

#include "platform/failure.h"
#include "platform/gio/gio_module.h"

namespace quorel {

namespace {

// Without the module nothing is offered, and the session's log says why, once.
void tellOnce(const std::exception& failure) {
    static std::once_flag told;
    std::call_once(told, [&] { std::fprintf(stderr, "%s\n", failure.what()); });
}

// Reads the index when it is missing or out of date; false when the module
// is not there.
bool refresh() {
    try {
        gio::loadedModule().refreshInstalledApplications();
        return true;
    } catch (const Failure& failure) {
        tellOnce(failure);
        return false;
    }
}

}  // namespace

InstalledApplications& InstalledApplications::instance() {
    static auto* kept = new InstalledApplications;  // lives as long as the program's threads
    return *kept;
}

void InstalledApplications::preload() {
    if (preloaded_) return;
    preloaded_ = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        if (watcher->result()) watch();
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(&refresh));
}

std::vector<gio::DesktopApplication> InstalledApplications::search(const std::string& typed) {
    return gio::loadedModule().searchInstalledApplications(typed);
}

void InstalledApplications::watch() {
    if (watching_) return;
    watching_ = true;
    // On this thread, whose GLib main context Qt's event loop runs: GIO
    // tells the change there.
    gio::loadedModule().watchInstalledApplications([](void*) { instance().reread(); }, nullptr);
}

void InstalledApplications::reread() {
    // Changes that come during a read are read after it, once.
    if (rereading_) {
        rereadAgain_ = true;
        return;
    }
    rereading_ = true;
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher] {
        watcher->deleteLater();
        rereading_ = false;
        emit changed();
        if (rereadAgain_) {
            rereadAgain_ = false;
            reread();
        }
    });
    watcher->setFuture(QtConcurrent::run(&refresh));
}

}  // namespace quorel
