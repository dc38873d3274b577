/*
 * Runs the end handler from the event loop whenever the signal descriptor becomes readable and
 * yields a signal.
 */
#include "platform/qt/end_signal_watch.h"

#include <QSocketNotifier>

#include <utility>

#include "platform/linux/end_signals.h"

namespace quorel {

// signals_ is declared before notifier_, so the notifier gets the descriptor already moved in.
EndSignalWatch::EndSignalWatch(Descriptor endSignals, std::function<void()> onEnd, QObject* parent)
    : QObject(parent),
      signals_(std::move(endSignals)),
      onEnd_(std::move(onEnd)),
      notifier_(new QSocketNotifier(signals_.get(), QSocketNotifier::Read, this)) {
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        if (os::takeEndSignals(signals_.get()) != 0 && onEnd_) onEnd_();
    });
}

}  // namespace quorel
