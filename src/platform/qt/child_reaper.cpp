#include "platform/qt/child_reaper.h"

#include <QSocketNotifier>

#include <memory>

#include "platform/linux/launcher.h"

namespace quorel {

void ChildReaper::watch(Descriptor exitWatch) {
    auto held = std::make_shared<Descriptor>(std::move(exitWatch));
    auto* notifier = new QSocketNotifier(held->get(), QSocketNotifier::Read, this);
    // The descriptor goes with the connection, after the notifier let go of it.
    connect(notifier, &QSocketNotifier::activated, notifier, [notifier, held] {
        if (!os::reapEnded(*held)) return;
        notifier->setEnabled(false);
        notifier->deleteLater();
    });
}

}  // namespace quorel
