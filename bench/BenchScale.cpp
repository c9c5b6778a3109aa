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
// Each process is the library alone (no window), with its own data and
// settings folders; the library scans only that folder. Figures are printed,
// never asserted; the machine may be shared, so compare the ratios of one run.
#include "Bench.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCache.h"
#include "fontfiles/FontScanner.h"
#include "library/Library.h"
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

// In the child: the library over one folder, to its first families, then
// settled (scans done, the cache written if it is going to be, no substyle
// measuring left). Prints "families <n>" at the first families and
// "settled <rss KiB> <peak KiB> <cache written 0/1>" at the end.
int scaleChild(const QStringList &args)
{
    if (args.isEmpty())
        return 2;
    const QString folder = args.first();
    const QString cachePath = AppFiles::directory() + QLatin1Char('/') + FontCache::fileName();
    const QDateTime cacheBefore = QFileInfo(cachePath).lastModified();

    Library::Options options;
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    if (library.sources().isEmpty())
        library.addSource(folder);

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
        if (!listed || !library.scanning().isEmpty() || library.substyleResolver()->inFlightCount() > 0) {
            sinceScans.invalidate();
            return;
        }
        if (!sinceScans.isValid())
            sinceScans.start();
        // The cache is written a second after the last commit; what follows
        // is the memory the library keeps.
        if (sinceScans.elapsed() < 3000)
            return;
        const Memory memory = ownMemory();
        const bool written = QFileInfo(cachePath).lastModified() != cacheBefore;
        std::printf("settled %lld %lld %d\n", memory.rssKb, memory.peakKb, written ? 1 : 0);
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    poll.start(20);
    QTimer::singleShot(600000, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

struct OurRun
{
    double familiesMs = -1;
    qlonglong families = 0;
    Memory memory;
    bool cacheWritten = false;
};

std::optional<OurRun> runOurs(const QString &folder, const QProcessEnvironment &env)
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
            } else if (words.value(0) == "settled" && words.size() == 4) {
                run.memory = {words[1].toLongLong(), words[2].toLongLong()};
                run.cacheWritten = words[3] == "1";
                settled = true;
            }
        }
    });
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("scale-child"), folder});
    if (!child.waitForFinished(660000) || !settled || run.familiesMs < 0)
        return std::nullopt;
    return run;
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

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QDir().mkpath(path);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(QString::fromLatin1(name), path);
    }
    env.insert(QStringLiteral("HOME"), dir.filePath(QStringLiteral("home")));
    QDir().mkpath(dir.filePath(QStringLiteral("home")));
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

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

} // namespace

FL_BENCH("scale", "[folder] [--copies N] [--runs R]: the library over N hard-linked copies of a folder, cold and warm, "
                  "vs fc-list",
         scale);
FL_BENCH("scale-child", "(run by scale)", scaleChild);
