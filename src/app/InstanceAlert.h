// InstanceAlert: what a launch tells the person when another Fontlark holds
// its place on this home but does not answer (SingleInstance's unanswered
// claim). Started from a menu, a launch that only wrote to standard error
// would seem to do nothing at all; this alert says what holds the place and
// what to do, and the launch ends when it is closed.
//
// It stands by itself: no window of this launch exists. Main thread only,
// with a QApplication.
#pragma once

#include <QString>

#include <memory>

class QMessageBox;

namespace InstanceAlert {

// The alert for a place held at `heldAt` (the lock's file or folder; empty
// when the session bus decided, and the alert names no file).
std::unique_ptr<QMessageBox> make(const QString &heldAt);

// Shows the alert in the application's style, font and icon, in the light or
// dark palette the desktop prefers, and returns once it is closed.
void show(const QString &heldAt);

} // namespace InstanceAlert
