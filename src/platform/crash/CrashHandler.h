// The process's last words: handlers for the fatal signals (SIGSEGV, SIGBUS,
// SIGILL, SIGFPE, SIGABRT) and std::terminate that write a crash report to a
// file opened in advance, then let the crash go on as it would have, so the
// system still records it and the process still ends by that signal.
//
// The handler runs on an alternate stack of the thread that installed it (so
// a main-thread stack overflow is still reported; other threads report on
// their own stack). It first sets alarm(2), so a stuck unwind still ends the
// process, then calls only async-signal-safe functions and backtrace()
// (loaded at install, as its first call loads libgcc): it writes the
// prepared header, the signal, the raw frame addresses and a copy of
// /proc/self/maps, restores the old action and raises the signal again. A
// fault inside the handler ends the process with _exit().
//
// The report, line by line:
//   fontlark crash report 1
//   <header lines given to install()>
//   signal <number>
//   reason terminate          (after std::terminate only)
//   frame 0x<address>         (innermost first)
//   maps
//   <the lines of /proc/self/maps, cut at maxMapsBytes>
//
// One installation per process; install and uninstall on the main thread.
#pragma once

#include <QByteArray>

namespace CrashHandler {

constexpr const char *magicLine = "fontlark crash report 1";
constexpr int maxMapsBytes = 192 * 1024;

// Installs the handlers to write into `reportFd` (kept open, owned by the
// caller), starting with `header` (complete lines). False when already
// installed or the alternate stack cannot be had.
bool install(int reportFd, const QByteArray &header);
// Restores what was there before install().
void uninstall();
bool isInstalled();

} // namespace CrashHandler
