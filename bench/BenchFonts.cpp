/*
 * Collects the font files under a folder, groups them by top-level folder, and times fontconfig's
 * fc-scan over them so the benchmarks have a reference to compare against. fontFiles() feeds
 * spreadFiles() and fcScan(). fcScan() deals the files out to threads, and each thread runs
 * fc-scan in batches; fastest() and fastestFcScan() keep the quickest of repeated runs.
 * linkIntoFolders() hard-links a chosen list into numbered folders, and takeOption() strips a
 * parsed option from the arguments.
 */
#include "BenchFonts.h"

#include "Bench.h"

#include "fontfiles/FontScanner.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <unistd.h>

namespace BenchFonts {

Run fastest(int repeat, const std::function<Run()> &measure)
{
    // The first run seeds the result, so a repeat of zero or less still measures once.
    Run best = measure();
    for (int i = 1; i < repeat; ++i) {
        const Run run = measure();
        if (run.ms < best.ms)
            best = run;
    }
    return best;
}

QStringList fontFiles(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (FontScanner::supportedExtensions().contains(QFileInfo(path).suffix().toLower()))
            files << path;
    }
    // Sorting makes the order independent of directory iteration, so spreadFiles() picks the same
    // files on every run.
    files.sort();
    return files;
}

QMap<QString, QStringList> byPackage(const QString &folder, const QStringList &files)
{
    const QDir root(folder);
    QMap<QString, QStringList> packages;
    for (const QString &path : files) {
        const QString relative = root.relativeFilePath(path);
        const qsizetype slash = relative.indexOf(QLatin1Char('/'));
        // For "a/b/x.ttf" relative to the root the key is "a"; a file at the root has no slash and
        // goes under ".".
        packages[slash < 0 ? QStringLiteral(".") : relative.left(slash)].append(path);
    }
    return packages;
}

std::optional<Run> fcScan(const QStringList &files, int processes)
{
    // Static, so the PATH lookup happens once per process.
    static const QString program = QStandardPaths::findExecutable(QStringLiteral("fc-scan"));
    if (program.isEmpty())
        return std::nullopt;
    processes = std::max(1, processes);
    std::atomic<qsizetype> faces{0};
    std::atomic<bool> ok{true};
    auto work = [&](int process) {
        QStringList mine;
        // With 3 processes, process 1 takes files 1, 4, 7 and so on.
        for (qsizetype i = process; i < files.size(); i += processes)
            mine.append(files.at(i));
        // Batches of 256 paths keep the command line bounded, and the shared flag stops every
        // thread's remaining batches once one fails.
        for (qsizetype start = 0; start < mine.size() && ok; start += 256) {
            QProcess scan;
            scan.start(program, QStringList{QStringLiteral("--format"), QStringLiteral("%{variable}\n")}
                                    + mine.mid(start, 256));
            if (!scan.waitForFinished(-1)) {
                ok = false;
                return;
            }
            // The format prints each pattern's variable flag on its own line, so counting "False"
            // lines leaves out the patterns of whole variable ranges.
            for (const QByteArray &line : scan.readAllStandardOutput().split('\n'))
                if (line == "False")
                    ++faces;
        }
    };
    Run run;
    run.ms = Bench::timeMs([&] {
        std::vector<std::thread> side;
        for (int p = 1; p < processes; ++p)
            side.emplace_back(work, p);
        // The calling thread does share 0, so only processes - 1 extra threads are started.
        work(0);
        for (std::thread &thread : side)
            thread.join();
    });
    if (!ok)
        return std::nullopt;
    run.faces = faces;
    return run;
}

std::optional<Run> fastestFcScan(const QStringList &files, int processes, int repeat)
{
    std::optional<Run> best;
    for (int i = 0; i < repeat; ++i) {
        const std::optional<Run> run = fcScan(files, processes);
        // One failed run discards the whole measurement rather than reporting a best of fewer
        // runs.
        if (!run)
            return std::nullopt;
        if (!best || run->ms < best->ms)
            best = run;
    }
    return best;
}

QStringList spreadFiles(const char *command, const QString &from, qsizetype count, bool repeats)
{
    const QStringList all = fontFiles(from);
    if (all.isEmpty()) {
        std::fprintf(stderr, "%s: no font files under %s\n", command, qPrintable(from));
        return {};
    }
    if (!repeats)
        count = std::min(count, all.size());
    QStringList files;
    for (qsizetype i = 0; i < count; ++i)
        files.append(count <= all.size() ? all.at(i * all.size() / count) : all.at(i % all.size()));
    return files;
}

QStringList linkIntoFolders(const char *command, const QStringList &files, const QString &root, int folders)
{
    QStringList made;
    for (int f = 0; f < folders; ++f) {
        made.append(root + QStringLiteral("/f%1").arg(f, 5, 10, QLatin1Char('0')));
        QDir().mkpath(made.last());
    }
    for (qsizetype i = 0; i < files.size(); ++i) {
        // With 3 folders, file 7 lands in folder 1 as "00007-name", and the index prefix keeps
        // names that occur in two places from clashing.
        const QString target = made.at(i % folders) + QStringLiteral("/%1-").arg(i, 5, 10, QLatin1Char('0'))
            + QFileInfo(files.at(i)).fileName();
        if (::link(QFile::encodeName(files.at(i)).constData(), QFile::encodeName(target).constData()) != 0) {
            std::fprintf(stderr, "%s: could not link %s: %s%s\n", command, qPrintable(target), std::strerror(errno),
                         errno == EXDEV ? " (set TMPDIR to a folder on the fonts' file system)" : "");
            return {};
        }
    }
    return made;
}

int takeOption(QStringList &args, const QString &name, int fallback)
{
    const int value = Bench::optionValue(args, name, fallback);
    const qsizetype at = args.indexOf(name);
    // Removes the name and its value, or only the name when it is the last argument.
    if (at >= 0)
        args.remove(at, std::min<qsizetype>(2, args.size() - at));
    return value;
}

} // namespace BenchFonts
