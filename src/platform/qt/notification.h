#pragma once
// Desktop notifications: the freedesktop notification service on the
// session bus (org.freedesktop.Notifications), reached through Qt's D-Bus.

#include <QString>

namespace quorel {

// Sends one notification from "Quorel" with the program's icon, and returns
// at once: the call is queued on the bus and its answer, or the bus's error
// when no service owns the name, is not waited for. Without a session bus
// to reach nothing is sent (nor is a bus started for it).
void sendNotification(const QString& summary, const QString& body);

// Whether the session names its bus: by its address, or by the runtime
// folder's socket. Asked for none, libdbus would start a bus of its own
// (X11 autolaunch), and wait for it.
bool sessionBusGiven();

}  // namespace quorel
