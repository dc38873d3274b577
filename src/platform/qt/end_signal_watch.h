#pragma once
// Ends the program from the event loop when SIGTERM, SIGINT or SIGHUP
// arrives (platform/linux/end_signals.h), through the same request as the
// end command and `--quit`.

#include <QObject>

#include <functional>

#include "platform/descriptor.h"

class QSocketNotifier;

namespace quorel {

class EndSignalWatch : public QObject {
    Q_OBJECT
public:
    // The descriptor of os::watchEndSignals(); onEnd runs once per arrival.
    EndSignalWatch(Descriptor endSignals, std::function<void()> onEnd, QObject* parent = nullptr);

private:
    Descriptor signals_;
    std::function<void()> onEnd_;
    QSocketNotifier* notifier_;
};

}  // namespace quorel
