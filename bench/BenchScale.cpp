// A library of tens of thousands of real fonts:
//   bench scale [folder] [--copies N] [--runs R]
//       the folder's font files (/usr/share/fonts by default) hard-linked N
//       times (10) into a temporary folder, so N copies cost no disk; then
//       the library over that folder in fresh processes, cold (no metadata
//       cache) and warm (R runs, 3): the time from the process's start to
//       its first families, its memory once settled and at its peak, and
//       whether the warm start wrote the cache again; beside it fc-list over
//       the same files with a cache of its own, cold and warm: its time to
//       the end of the listing and its peak memory.
//
// The same files in many folders:
//   bench scale-folders [folder] [--files N] [--runs R]
//       N font files of the folder (1,000 spread evenly over the sorted
//       list) hard-linked into one folder, into 300 folders and into N
//       folders of one file each, every folder a user folder of the
//       library's stored list, as a start finds them. For each layout, in
//       fresh processes: the peak memory and the processor time of a cold
//       start and of warm ones (R runs, 3) to settled, and the time a
//       SIGTERM takes to end the process at Q moments (5) of a cold start
//       and the metadata cache's write that follows it.
//
// Each process is the library alone (no window), with its own data and
// settings folders; the library scans only those folders. Figures are
// printed, never asserted; the machine may be shared, so compare the ratios
// of one run.
#include "Bench.h"
#include "BenchFonts.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCache.h"
#include "fontfiles/FontScanner.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "platform/TerminationSignals.h"
#include "styles/SubstyleResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// VmRSS and VmHWM of this process, in KiB.
struct Memory
{
    qint64 rssKb = 0;
    qint64 peakKb = 0;
};

Memory ownMemory()
{
    Memory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return memory;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 2)
            continue;
        if (words[0] == "VmRSS:")
            memory.rssKb = words[1].toLongLong();
        else if (words[0] == "VmHWM:")
            memory.peakKb = words[1].toLongLong();
    }
    return memory;
}

double cpuSeconds()
{
    struct rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The value after `name` in `args`, both then removed; empty when absent.
QString takeValue(QStringList &args, const QString &name)
{
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

// In the child: the library over its folders, to its first families, then
// settled (scans done, the cache written if it is going to be, no substyle
// measuring left). The folders: the one argument, added as the user adds a
// folder, or with --list FILE those in the file (one a line), stored before
// the library starts, as a start finds the folders added before. With
// --signals a SIGTERM quits as it quits the application.
// Prints "families <n>" at the first families, "idle" once nothing runs any
// more, and "settled <rss KiB> <peak KiB> <cache written 0/1> <processor
// seconds>" at the end.
int scaleChild(const QStringList &arguments)
{
    QStringList args = arguments;
    const QString listFile = takeValue(args, QStringLiteral("--list"));
    const bool quitsOnSignals = args.removeAll(QStringLiteral("--signals")) > 0;
    if (args.isEmpty() == listFile.isEmpty())
        return 2;
    if (quitsOnSignals)
        TerminationSignals::install();
    const QString cachePath = AppFiles::directory() + QLatin1Char('/') + FontCache::fileName();
    const QDateTime cacheBefore = QFileInfo(cachePath).lastModified();

    if (!listFile.isEmpty() && SourceStore::load().isEmpty()) {
        QFile list(listFile);
        if (!list.open(QIODevice::ReadOnly))
            return 2;
        QList<FontSource> sources;
        for (const QByteArray &line : list.readAll().split('\n'))
            if (!line.isEmpty())
                sources.append(FontSource::make(QFile::decodeName(line)));
        SourceStore::save(sources);
    }

    Library::Options options;
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    if (listFile.isEmpty() && library.sources().isEmpty())
        library.addSource(args.first());

    bool listed = false;
    QObject::connect(&library, &Library::allFamiliesChanged, [&] {
        if (!listed && !library.allFamilies().isEmpty()) {
            listed = true;
            std::printf("families %lld\n", qlonglong(library.allFamilies().size()));
            std::fflush(stdout);
        }
    });
    QElapsedTimer sinceScans;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!listed || !library.scanning().isEmpty() || library.isBuilding()
            || library.substyleResolver()->inFlightCount() > 0) {
            sinceScans.invalidate();
            return;
        }
        if (!sinceScans.isValid()) {
            sinceScans.start();
            static bool told = false;
            if (!told) {
                told = true;
                std::printf("idle\n");
                std::fflush(stdout);
            }
        }
        // The cache is written a second after the last commit; what follows
        // is the memory the library keeps.
        if (sinceScans.elapsed() < 3000)
            return;
        const Memory memory = ownMemory();
        const bool written = QFileInfo(cachePath).lastModified() != cacheBefore;
        std::printf("settled %lld %lld %d %.3f\n", memory.rssKb, memory.peakKb, written ? 1 : 0, cpuSeconds());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    poll.start(20);
    QTimer::singleShot(600000, [] { QCoreApplication::exit(3); });
    return quitsOnSignals ? TerminationSignals::exec() : QCoreApplication::exec();
}

struct OurRun
{
    double familiesMs = -1;
    double idleMs = -1;
    qlonglong families = 0;
    Memory memory;
    bool cacheWritten = false;
    double cpuSeconds = 0;
};

std::optional<OurRun> runChild(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    OurRun run;
    bool settled = false;
    QElapsedTimer clock;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.value(0) == "families") {
                run.familiesMs = clock.nsecsElapsed() / 1e6;
                run.families = words.value(1).toLongLong();
            } else if (words.value(0) == "idle") {
                run.idleMs = clock.nsecsElapsed() / 1e6;
            } else if (words.value(0) == "settled" && words.size() == 5) {
                run.memory = {words[1].toLongLong(), words[2].toLongLong()};
                run.cacheWritten = words[3] == "1";
                run.cpuSeconds = words[4].toDouble();
                settled = true;
            }
        }
    });
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), QStringList{QStringLiteral("scale-child")} + args);
    if (!child.waitForFinished(660000) || !settled || run.familiesMs < 0)
        return std::nullopt;
    return run;
}

std::optional<OurRun> runOurs(const QString &folder, const QProcessEnvironment &env)
{
    return runChild({folder}, env);
}

struct FcRun
{
    double ms = 0;
    qint64 peakKb = 0;
};

// fc-list with its configuration, listing every face to /dev/null; timed
// from its start to its end, its peak memory from the kernel.
std::optional<FcRun> runFcList(const QString &config)
{
    const QByteArray variable = "FONTCONFIG_FILE=" + QFile::encodeName(config);
    std::vector<char *> environment;
    for (char **e = environ; *e; ++e)
        if (std::strncmp(*e, "FONTCONFIG_FILE=", 16) != 0)
            environment.push_back(*e);
    environment.push_back(const_cast<char *>(variable.constData()));
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    char program[] = "fc-list";
    char *argv[] = {program, nullptr};
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, program, &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    struct rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return FcRun{clock.nsecsElapsed() / 1e6, qint64(usage.ru_maxrss)};
}

// Hard links to every font file under `from`, `copies` times, each copy in
// a folder of its own under `into`. Returns the number of links, or -1.
qlonglong linkCopies(const QString &from, const QString &into, int copies)
{
    QStringList files;
    QDirIterator it(from, QDir::Files | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (FontScanner::supportedExtensions().contains(QFileInfo(path).suffix().toLower()))
            files.append(path);
    }
    qlonglong made = 0;
    for (int copy = 0; copy < copies; ++copy) {
        const QString root = into + QStringLiteral("/copy%1").arg(copy, 2, 10, QLatin1Char('0'));
        for (const QString &file : std::as_const(files)) {
            const QString target = root + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) != 0) {
                std::fprintf(stderr, "scale: could not link %s: %s%s\n", qPrintable(target), std::strerror(errno),
                             errno == EXDEV ? " (set TMPDIR to a folder on the fonts' file system)" : "");
                return -1;
            }
            ++made;
        }
    }
    return made;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

double megabytes(qint64 kb)
{
    return kb / 1024.0;
}

int scale(const QStringList &arguments)
{
    QStringList args = arguments;
    const int copies = Bench::optionValue(args, QStringLiteral("--copies"), 10);
    const int runs = Bench::optionValue(args, QStringLiteral("--runs"), 3);
    QString from = QStringLiteral("/usr/share/fonts");
    if (!args.isEmpty() && !args.first().startsWith(QLatin1String("--")))
        from = QDir(args.first()).absolutePath();
    from = QDir::cleanPath(from);

    QTemporaryDir dir;
    const QString fonts = dir.filePath(QStringLiteral("fonts"));
    const qlonglong files = linkCopies(from, fonts, copies);
    if (files < 0)
        return 1;
    std::printf("scale: %lld font files (%d hard-linked copies of %s)\n", files, copies, qPrintable(from));

    // fc-list with a configuration of its own: only these files, its own cache.
    const QString config = dir.filePath(QStringLiteral("fonts.conf"));
    {
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                   "<fontconfig>\n  <dir>" + fonts.toHtmlEscaped().toUtf8() + "</dir>\n  <cachedir>"
                   + dir.filePath(QStringLiteral("fc-cache")).toHtmlEscaped().toUtf8()
                   + "</cachedir>\n</fontconfig>\n");
    }

    const QProcessEnvironment env = Bench::childEnvironment(dir.path(), false);

    std::printf("cold (no cache on either side)...\n");
    std::fflush(stdout);
    const std::optional<FcRun> fcCold = runFcList(config);
    const std::optional<OurRun> oursCold = runOurs(fonts, env);
    if (!oursCold) {
        std::fprintf(stderr, "scale: the library's cold run did not finish\n");
        return 1;
    }

    QList<double> fcWarm, fcPeak, oursWarm, oursSettled, oursPeak;
    int rewrites = 0;
    for (int run = 0; run < runs; ++run) {
        if (const std::optional<FcRun> fc = runFcList(config)) {
            fcWarm.append(fc->ms);
            fcPeak.append(double(fc->peakKb));
        }
        const std::optional<OurRun> ours = runOurs(fonts, env);
        if (!ours) {
            std::fprintf(stderr, "scale: a warm run of the library did not finish\n");
            return 1;
        }
        oursWarm.append(ours->familiesMs);
        oursSettled.append(double(ours->memory.rssKb));
        oursPeak.append(double(ours->memory.peakKb));
        rewrites += ours->cacheWritten ? 1 : 0;
    }

    std::printf("\n%-34s %14s %14s %8s\n", "", "library", "fc-list", "ratio");
    auto row = [](const char *what, double ours, double fc, const char *unit) {
        std::printf("%-34s %11.1f %-2s %11.1f %-2s %8.2f\n", what, ours, unit, fc, unit, fc > 0 ? ours / fc : 0.0);
    };
    if (fcCold) {
        row("cold: first families / listing", oursCold->familiesMs, fcCold->ms, "ms");
        row("cold: settled / peak memory", megabytes(oursCold->memory.rssKb), megabytes(fcCold->peakKb), "MB");
        row("cold: peak memory", megabytes(oursCold->memory.peakKb), megabytes(fcCold->peakKb), "MB");
    } else {
        std::printf("fc-list: not available\n");
    }
    if (!fcWarm.isEmpty()) {
        row("warm: first families / listing", median(oursWarm), median(fcWarm), "ms");
        row("warm: settled / peak memory", megabytes(qint64(median(oursSettled))), megabytes(qint64(median(fcPeak))), "MB");
        row("warm: peak memory", megabytes(qint64(median(oursPeak))), megabytes(qint64(median(fcPeak))), "MB");
    }
    std::printf("(medians of %d warm runs; %lld families; goals: warm first families <= 0.75, settled <= 1.00, "
                "peak <= 1.30)\n",
                runs, oursCold->families);
    std::printf("warm starts that wrote the metadata cache again: %d of %d\n", rewrites, runs);
    return 0;
}

// Milliseconds from a SIGTERM sent `afterMs` into a start of the child to
// the child's end; none when it ended before or did not end within a minute.
std::optional<double> quitMs(const QStringList &args, const QProcessEnvironment &env, int afterMs)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QStringLiteral("scale-child"), QStringLiteral("--signals")} + args);
    if (!child.waitForStarted(10000))
        return std::nullopt;
    const qint64 left = afterMs - clock.elapsed();
    if (left > 0 && child.waitForFinished(int(left)))
        return std::nullopt;
    QElapsedTimer quitting;
    quitting.start();
    ::kill(pid_t(child.processId()), SIGTERM);
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    return quitting.nsecsElapsed() / 1e6;
}

int scaleFolders(const QStringList &arguments)
{
    QStringList args = arguments;
    const int fileCount = BenchFonts::takeOption(args, QStringLiteral("--files"), 1000);
    const int runs = BenchFonts::takeOption(args, QStringLiteral("--runs"), 3);
    const int moments = BenchFonts::takeOption(args, QStringLiteral("--quits"), 5);
    const QString from = QDir::cleanPath(QDir(args.value(0, QStringLiteral("/usr/share/fonts"))).absolutePath());

    const QStringList files = BenchFonts::spreadFiles("scale-folders", from, fileCount, false);
    if (files.isEmpty())
        return 1;
    const qsizetype count = files.size();

    QTemporaryDir dir;
    QList<int> layouts = {1, 300, int(count)};
    layouts.erase(std::unique(layouts.begin(), layouts.end()), layouts.end());
    layouts.removeIf([&](int folders) { return folders > count; });
    std::printf("scale-folders: %lld font files of %s, in", qlonglong(count), qPrintable(from));
    for (const int folders : std::as_const(layouts))
        std::printf(" %d", folders);
    std::printf(" folders\n");

    struct Row
    {
        int folders = 0;
        OurRun cold;
        double warmPeakKb = 0, warmCpu = 0, warmIdleMs = 0;
        QList<std::pair<int, std::optional<double>>> quits;
    };
    QList<Row> rows;
    for (const int folders : std::as_const(layouts)) {
        const QString root = dir.filePath(QStringLiteral("fonts%1").arg(folders));
        const QStringList lines = BenchFonts::linkIntoFolders("scale-folders", files, root, folders);
        if (lines.isEmpty())
            return 1;
        const QString listFile = root + QStringLiteral(".list");
        {
            QFile list(listFile);
            if (!list.open(QIODevice::WriteOnly))
                return 1;
            list.write(QFile::encodeName(lines.join(QLatin1Char('\n'))) + '\n');
        }
        const QStringList childArgs = {QStringLiteral("--list"), listFile};
        const QString base = dir.filePath(QStringLiteral("home%1").arg(folders));

        std::printf("%d folders: cold...\n", folders);
        std::fflush(stdout);
        Row row;
        row.folders = folders;
        const std::optional<OurRun> cold = runChild(childArgs, Bench::childEnvironment(base, true));
        if (!cold || cold->idleMs < 0) {
            std::fprintf(stderr, "scale-folders: the cold run over %d folders did not finish\n", folders);
            return 1;
        }
        row.cold = *cold;
        QList<double> peaks, cpus, idles;
        for (int run = 0; run < runs; ++run) {
            const std::optional<OurRun> warm = runChild(childArgs, Bench::childEnvironment(base, false));
            if (!warm) {
                std::fprintf(stderr, "scale-folders: a warm run over %d folders did not finish\n", folders);
                return 1;
            }
            peaks.append(double(warm->memory.peakKb));
            cpus.append(warm->cpuSeconds);
            idles.append(warm->idleMs);
        }
        row.warmPeakKb = median(peaks);
        row.warmCpu = median(cpus);
        row.warmIdleMs = median(idles);
        // Moments spread over a cold start and the cache's write a second
        // after it, each in a start of its own.
        for (int m = 1; m <= moments; ++m) {
            const int after = int((row.cold.idleMs + 1500) * (2 * m - 1) / (2 * moments));
            std::printf("%d folders: SIGTERM %d ms into a cold start...\n", folders, after);
            std::fflush(stdout);
            row.quits.append({after, quitMs(childArgs, Bench::childEnvironment(base, true), after)});
        }
        rows.append(row);
    }

    std::printf("\n%-8s %10s %9s %10s %10s %9s %10s %10s\n", "folders", "cold start", "cold peak", "cold cpu",
                "warm start", "warm peak", "warm cpu", "worst quit");
    const Row &one = rows.first();
    for (const Row &row : std::as_const(rows)) {
        double worst = 0;
        bool allEnded = true;
        for (const auto &[after, ms] : row.quits) {
            allEnded = allEnded && ms.has_value();
            worst = std::max(worst, ms.value_or(0));
        }
        std::printf("%-8d %8.0f ms %6.1f MB %8.2f s %7.0f ms %6.1f MB %8.2f s %7.0f ms%s\n", row.folders,
                    row.cold.idleMs, megabytes(row.cold.memory.peakKb), row.cold.cpuSeconds, row.warmIdleMs,
                    megabytes(qint64(row.warmPeakKb)), row.warmCpu, worst, allEnded ? "" : " (some did not end)");
    }
    std::printf("\nagainst one folder:  %14s %10s %10s %10s\n", "cold peak", "cold cpu", "warm peak", "warm cpu");
    for (const Row &row : std::as_const(rows))
        std::printf("%5d folders        %13.2fx %9.2fx %9.2fx %9.2fx\n", row.folders,
                    double(row.cold.memory.peakKb) / double(std::max<qint64>(1, one.cold.memory.peakKb)),
                    row.cold.cpuSeconds / std::max(0.001, one.cold.cpuSeconds),
                    row.warmPeakKb / std::max(1.0, one.warmPeakKb), row.warmCpu / std::max(0.001, one.warmCpu));
    std::printf("\nSIGTERM during a cold start (ms into the start: ms to the end of the process):\n");
    for (const Row &row : std::as_const(rows)) {
        std::printf("%5d folders:", row.folders);
        for (const auto &[after, ms] : row.quits) {
            if (ms)
                std::printf("  %d: %.0f", after, *ms);
            else
                std::printf("  %d: -", after);
        }
        std::printf("\n");
    }
    std::printf("(medians of %d warm runs; goals: %lld folders of one file take at most 1.5x the peak memory and "
                "2x the processor time of one folder of the same files; a SIGTERM ends the process within "
                "1000 ms at any moment of a start)\n",
                runs, qlonglong(count));
    return 0;
}

} // namespace

FL_BENCH("scale", "[folder] [--copies N] [--runs R]: the library over N hard-linked copies of a folder, cold and warm, "
                  "vs fc-list",
         scale);
FL_BENCH("scale-folders", "[folder] [--files N] [--runs R] [--quits Q]: N files of a folder in one folder, 300 "
                          "and N user folders: peak memory, processor time, quit time",
         scaleFolders);
FL_BENCH("scale-child", "(run by scale and scale-folders)", scaleChild);
