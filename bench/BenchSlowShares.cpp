// A local folder added beside folders on a slow share:
//   bench slow-shares [--slow N] [--ms M] [--cores C]
//       N folders (2) of 7 fonts each on a stand-in share whose every open
//       takes M milliseconds (1000), added first, then a local folder of 7
//       fonts; the library alone, in fresh processes bound to C cores (2),
//       with no metadata cache, so every file is read. Prints the time from
//       the local folder's addition to its families, alone and beside the
//       share, and when the share's folders were done.
//
// The share is the tests' slow-open shim (tests/support/shims/slow-open.c), preloaded
// into the child; it is built with the tests. Figures are printed, never
// asserted.
#include "Bench.h"
#include "MountNamespace.h"

#include "fontfiles/FontCache.h"
#include "library/Library.h"
#include "library/StandardScanBackend.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <optional>
#include <sched.h>
#include <sys/mount.h>

namespace {

constexpr int kFilesPerFolder = 7;

// The child: adds the share's folders, then the local one, and prints
// "local <ms>" once the local folder's families are there and "share <ms>"
// once every scan has ended, both from the local folder's addition.
int slowSharesChild(const QStringList &args)
{
    if (args.size() != 3)
        return 2;
    const QString share = args[0], local = args[1];
    const int slow = args[2].toInt();
    // A share is a mount of its own: the folders mounted over themselves.
    if (!MountNamespace::enter()
        || ::mount(QFile::encodeName(share).constData(), QFile::encodeName(share).constData(), nullptr, MS_BIND,
                   nullptr) != 0) {
        std::fprintf(stderr, "slow-shares: no mount namespace of its own for the share\n");
        return 3;
    }
    QTemporaryDir cacheDir;
    FontCache ownCache(cacheDir.path(), std::chrono::hours(1));
    Library::Options options;
    options.scanBackend = std::make_shared<StandardScanBackend>(ownCache);
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    Library library(options);
    while (!library.scanning().isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    for (int i = 0; i < slow; ++i)
        library.addSource(share + QStringLiteral("/Slow %1").arg(i));
    QElapsedTimer clock;
    clock.start();
    library.addSource(local);
    const Library::Scope scope = Library::Scope::source(library.sources().last().id);
    while (library.familiesByScope().value(scope).isEmpty() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    std::printf("local %.0f\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    while ((!library.scanning().isEmpty() || library.isBuilding()) && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("share %.0f\n", clock.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    return 0;
}

struct Figures
{
    double localMs = -1;
    double shareMs = -1;
};

std::optional<Figures> runChild(const QString &base, const QString &share, const QString &local, int slow, int ms,
                                int cores)
{
#ifdef FL_SLOW_OPEN
    QProcessEnvironment env = Bench::childEnvironment(base, true);
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FL_SLOW_OPEN));
    env.insert(QStringLiteral("FL_SLOW_OPEN_UNDER"), share);
    env.insert(QStringLiteral("FL_SLOW_OPEN_MS"), QString::number(ms));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.setChildProcessModifier([cores] {
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int cpu = 0; cpu < cores; ++cpu)
            CPU_SET(cpu, &set);
        sched_setaffinity(0, sizeof set, &set);
    });
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("slow-shares-child"), share, local, QString::number(slow)});
    if (!child.waitForFinished(660000) || child.exitCode() != 0)
        return std::nullopt;
    Figures figures;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) == "local")
            figures.localMs = words.value(1).toDouble();
        else if (words.value(0) == "share")
            figures.shareMs = words.value(1).toDouble();
    }
    return figures;
#else
    (void)base, (void)share, (void)local, (void)slow, (void)ms, (void)cores;
    return std::nullopt;
#endif
}

int slowShares(const QStringList &args)
{
#ifndef FL_SLOW_OPEN
    (void)args;
    std::fprintf(stderr, "slow-shares needs the tests' slow-open shim: configure with FONTLARK_TESTS=ON\n");
    return 1;
#else
    const int slow = Bench::optionValue(args, QStringLiteral("--slow"), 2);
    const int ms = Bench::optionValue(args, QStringLiteral("--ms"), 1000);
    const int cores = Bench::optionValue(args, QStringLiteral("--cores"), 2);

    QStringList fonts;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), {QStringLiteral("*.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && fonts.size() < kFilesPerFolder)
        fonts.append(it.next());
    if (fonts.size() < kFilesPerFolder) {
        std::fprintf(stderr, "slow-shares needs %d font files under /usr/share/fonts\n", kFilesPerFolder);
        return 1;
    }
    QTemporaryDir dir;
    const QString share = dir.filePath(QStringLiteral("share"));
    const QString local = dir.filePath(QStringLiteral("local"));
    const auto fill = [&](const QString &folder) {
        QDir().mkpath(folder);
        for (int i = 0; i < fonts.size(); ++i)
            QFile::copy(fonts[i], folder + QStringLiteral("/F%1.ttf").arg(i));
    };
    fill(local);
    for (int i = 0; i < slow; ++i)
        fill(share + QStringLiteral("/Slow %1").arg(i));

    std::printf("slow-shares: %d share folders of %d fonts, every open %d ms; a local folder of %d fonts; %d cores\n",
                slow, kFilesPerFolder, ms, kFilesPerFolder, cores);
    const std::optional<Figures> alone = runChild(dir.filePath(QStringLiteral("alone")), share, local, 0, ms, cores);
    const std::optional<Figures> beside = runChild(dir.filePath(QStringLiteral("beside")), share, local, slow, ms, cores);
    if (!alone || !beside) {
        std::fprintf(stderr, "slow-shares: a child failed\n");
        return 1;
    }
    std::printf("  local folder alone:            %8.0f ms to its families\n", alone->localMs);
    std::printf("  local folder beside the share: %8.0f ms to its families\n", beside->localMs);
    std::printf("  the share's folders:           %8.0f ms to the end of their scans\n", beside->shareMs);
    return 0;
#endif
}

} // namespace

FL_BENCH("slow-shares", "[--slow N] [--ms M] [--cores C]: a local folder added after N folders of a share "
                        "whose every open takes M ms, on C cores: time to its families, alone and beside",
         slowShares);
FL_BENCH("slow-shares-child", "(run by slow-shares)", slowSharesChild);
