#pragma once
// The programs the launcher starts are its children until they end. Each is
// watched from the event loop through its pidfd and taken out of the process
// table as it ends, so that none stays a zombie; nothing waits meanwhile.

#include <QObject>

#include "platform/descriptor.h"

namespace quorel {

class ChildReaper : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Reaps the program of this exit watch (os::Launch) once it has ended.
    void watch(Descriptor exitWatch);
};

}  // namespace quorel
