// The bench target: `bench <command> [args...]`. Each bench/*.cpp registers
// its commands with FL_BENCH; figures are printed, never asserted.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

#include <functional>

class QTemporaryDir;
class QWidget;

namespace Bench {

using Command = std::function<int(const QStringList &args)>;

struct Registration {
    Registration(const char *name, const char *help, Command command);
};

// Wall-clock milliseconds of one call.
double timeMs(const std::function<void()> &work);

// Milliseconds from the start of `act` to the end of the next paint of a
// widget inside `root`, as the event loop paints it: the posted work that
// comes before the paint (layouts, zero timers) is in the figure, and only
// what is dirty is painted, as for the user.
double msToPaint(QWidget *root, const std::function<void()> &act);

// The positive number after `name` in `args` ("--families 5000"), else `fallback`.
int optionValue(const QStringList &args, const QString &name, int fallback);

// A field of /proc/self/<file> ("VmRSS:" of status, "rchar:" of io), its
// first number; -1 when there is none.
qint64 procField(const char *file, const QByteArray &field);

// This process's data, settings and cache folders inside `dir`, and settings
// kept in memory.
void useOwnFolders(const QTemporaryDir &dir);

// An environment for a child process: data, settings, cache and runtime
// folders and a home of their own under `base`, emptied first when `fresh`;
// headless unless a platform is set.
QProcessEnvironment childEnvironment(const QString &base, bool fresh);

} // namespace Bench

#define FL_BENCH_CONCAT2(a, b) a##b
#define FL_BENCH_CONCAT(a, b) FL_BENCH_CONCAT2(a, b)
#define FL_BENCH(name, help, fn) \
    static const Bench::Registration FL_BENCH_CONCAT(s_benchRegistration, __LINE__)(name, help, fn)
