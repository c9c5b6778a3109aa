// What the reading and scanning benchmarks share: the font files under a
// folder, those files grouped by package (top-level folder), and fontconfig's
// own parse of the same files (`fc-scan`) to compare against.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace BenchFonts {

struct Run
{
    double ms = 0;
    qsizetype faces = 0;
    double facesPerSecond() const { return ms > 0 ? faces / (ms / 1000.0) : 0; }
};

// The fastest of `repeat` runs (the machine is shared, so the fastest is the least disturbed).
Run fastest(int repeat, const std::function<Run()> &measure);

// Every file with a font file extension under `folder`, sorted, links not followed.
QStringList fontFiles(const QString &folder);

// `files` (all under `folder`) by the first folder below `folder` they are in;
// files directly in `folder` come under ".".
QMap<QString, QStringList> byPackage(const QString &folder, const QStringList &files);

// fc-scan over `files` in `processes` processes side by side (process i takes
// every processes-th file, at most 256 paths per run); faces are its patterns
// without the ones of whole variable ranges. nullopt without fc-scan.
std::optional<Run> fcScan(const QStringList &files, int processes = 1);

// The fastest of `repeat` fcScan() runs.
std::optional<Run> fastestFcScan(const QStringList &files, int processes, int repeat);

// `count` of `from`'s font files (fontFiles()) spread over the sorted list,
// so every kind of file the folder holds comes in; when it holds fewer, each
// of them several times if `repeats`, else each once. None when it holds
// none (said on standard error, after `command`).
QStringList spreadFiles(const char *command, const QString &from, qsizetype count, bool repeats);

// `files` hard-linked (no disk spent) into `folders` folders under `root`
// (f00000, f00001, ...), file i into folder i % folders under a name of its
// own (its index first: files of one name from different packages stay
// apart). Returns the folders; none when a link could not be made (said on
// standard error, after `command`).
QStringList linkIntoFolders(const char *command, const QStringList &files, const QString &root, int folders);

// Bench::optionValue(), and the pair is then removed from `args` when present,
// so that what is left are the positional arguments.
int takeOption(QStringList &args, const QString &name, int fallback);

} // namespace BenchFonts
