// TerminationSignals: SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl-C
// in a terminal, a session manager) quit the application the normal way,
// through its event loop, so aboutToQuit runs and every change written
// behind (the user defaults, the metadata cache) reaches the disk, as at any
// other quit.
//
// The handler only writes a byte to a pipe, all a signal handler may safely
// do; a QSocketNotifier on its other end quits the application on the main
// thread. The handler resets itself: a second signal while the quit is under
// way ends the process as the signal always would.
//
// Main thread only; install() once, after the QCoreApplication is made.
#pragma once

namespace TerminationSignals {

// Routes the three signals to a quit. False when the pipe or a handler
// could not be set up; the signals then act as they did before.
bool install();

// QCoreApplication::exec(), except that a signal that came before the main
// loop ran (while start-up showed a dialog of its own) still ends it at once.
int exec();

} // namespace TerminationSignals
