// A start of the whole application (window and sidebar, offscreen) over a
// long stored folder list:
//   bench start-folders [folder] [--folders N] [--absent M] [--runs R] [--cold]
//       three stored lists, each started in fresh processes (R runs, 3, after
//       one that fills the metadata cache; with --cold, each without one):
//       N font files of the folder (/usr/share/fonts by default; 1,000 spread
//       over the sorted list, or each several times when the folder holds
//       fewer) hard-linked into one folder, and into N folders of one file
//       each, both stored without bookmarks, as an import or a hand-written
//       list leaves them; and M folders (10,000) stored with bookmarks and
//       then taken away with the folder above them, as a drive that is not
//       plugged in. For each: the main thread's and the process's processor
//       time until the start has settled (no scan, build or presence check
//       left, and nothing more for two seconds), the time from the process's
//       start to then, and how often the folder list was written meanwhile
//       and by the end of the process.
//
// Figures are printed, never asserted; the machine may be shared, so compare
// the ratios of one run.
#include "Bench.h"
#include "BenchFonts.h"
#include "FileWrites.h"

#include "app/FontlarkApp.h"
#include "library/FontSource.h"
#include "library/Library.h"
#include "library/SourceStore.h"
#include "library/StoreFiles.h"
#include "mainwindow/ContentView.h"
#include "sidebar/SourceSidebar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <optional>
#include <sys/resource.h>

namespace {

double threadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processSeconds()
{
    struct rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// In the child: the stored list FILE put in place as the folder list, then
// the application over it until the start has settled. Prints "settled
// <main-thread s> <process s> <writes>", then "ended <writes>" once the
// application is gone.
int startFoldersChild(const QStringList &arguments)
{
    const QString stored = arguments.value(0);
    const QString target = StoreFiles::pathOf(SourceStore::fileName);
    QDir().mkpath(QFileInfo(target).path());
    QFile::remove(target);
    if (stored.isEmpty() || !QFile::copy(stored, target))
        return 2;
    FileWrites writes(QFileInfo(target).path(), SourceStore::fileName);

    int code = 0;
    {
        FontlarkApp::Config config;
        config.library.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
        FontlarkApp app(config);
        app.showMainWindow();
        Library &library = app.library();
        SourceSidebar *sidebar = app.mainWindow()->findChild<SourceSidebar *>();

        QElapsedTimer quiet;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            writes.count(); // before the kernel's queue fills
            const bool busy = !library.scanning().isEmpty() || library.isBuilding()
                || (sidebar && sidebar->presence()->isChecking());
            if (busy) {
                quiet.invalidate();
                return;
            }
            if (!quiet.isValid())
                quiet.start();
            if (quiet.elapsed() < 2000)
                return;
            std::printf("settled %.3f %.3f %d\n", threadSeconds(), processSeconds(), writes.count());
            std::fflush(stdout);
            QCoreApplication::exit(0);
        });
        poll.start(20);
        QTimer::singleShot(600000, [&] { code = 3; QCoreApplication::exit(3); });
        QCoreApplication::exec();
    }
    std::printf("ended %d\n", writes.count());
    std::fflush(stdout);
    return code;
}

struct Run
{
    double settledMs = 0;
    double mainSeconds = 0;
    double processSeconds = 0;
    int writesSettled = 0;
    int writesEnded = 0;
};

std::optional<Run> runChild(const QString &stored, const QProcessEnvironment &env)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run run;
    bool settled = false, ended = false;
    QElapsedTimer clock;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] {
        while (child.canReadLine()) {
            const QList<QByteArray> words = child.readLine().trimmed().split(' ');
            if (words.value(0) == "settled" && words.size() == 4) {
                run.settledMs = clock.nsecsElapsed() / 1e6;
                run.mainSeconds = words[1].toDouble();
                run.processSeconds = words[2].toDouble();
                run.writesSettled = words[3].toInt();
                settled = true;
            } else if (words.value(0) == "ended" && words.size() == 2) {
                run.writesEnded = words[1].toInt();
                ended = true;
            }
        }
    });
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("start-folders-child"), stored});
    if (!child.waitForFinished(660000) || !settled || !ended)
        return std::nullopt;
    return run;
}

bool writeList(const QString &path, const QList<FontSource> &sources)
{
    QJsonArray array;
    for (const FontSource &source : sources)
        array.append(source.toJson());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(array).toJson(QJsonDocument::Compact)) > 0;
}

// Folders of the list as an import leaves them: an id and a path.
QList<FontSource> withoutBookmarks(const QStringList &folders)
{
    QList<FontSource> sources;
    for (const QString &folder : folders)
        sources.append({QUuid::createUuid(), folder, std::nullopt});
    return sources;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

int startFolders(const QStringList &arguments)
{
    QStringList args = arguments;
    const qsizetype count = BenchFonts::takeOption(args, QStringLiteral("--folders"), 1000);
    const int absentCount = BenchFonts::takeOption(args, QStringLiteral("--absent"), 10000);
    const int runs = BenchFonts::takeOption(args, QStringLiteral("--runs"), 3);
    const bool cold = args.removeAll(QStringLiteral("--cold")) > 0;
    const QString from = QDir::cleanPath(QDir(args.value(0, QStringLiteral("/usr/share/fonts"))).absolutePath());

    const QStringList files = BenchFonts::spreadFiles("start-folders", from, count, true);
    if (files.isEmpty())
        return 1;

    QTemporaryDir dir;
    struct Layout
    {
        QString name;
        QString stored;
    };
    QList<Layout> layouts;
    for (const int folders : {1, int(count)}) {
        const QString root = dir.filePath(QStringLiteral("fonts%1").arg(folders));
        const QStringList paths = BenchFonts::linkIntoFolders("start-folders", files, root, folders);
        if (paths.isEmpty())
            return 1;
        const QString stored = root + QStringLiteral(".json");
        if (!writeList(stored, withoutBookmarks(paths)))
            return 1;
        layouts.append({QStringLiteral("%1 folder%2 without bookmarks, %3 files")
                            .arg(folders)
                            .arg(folders == 1 ? "" : "s")
                            .arg(count),
                        stored});
    }
    // Where drives are mounted: empty once the drive is away, as the folder
    // that held its mount point is.
    QTemporaryDir media;
    {
        // Bookmarked while there, then the drive goes.
        const QString drive = media.filePath(QStringLiteral("Drive"));
        QList<FontSource> sources;
        for (int f = 0; f < absentCount; ++f) {
            const QString folder = drive + QStringLiteral("/Fonts/f%1").arg(f, 5, 10, QLatin1Char('0'));
            QDir().mkpath(folder);
            sources.append(FontSource::make(folder));
        }
        QDir(drive).removeRecursively();
        const QString stored = dir.filePath(QStringLiteral("absent.json"));
        if (!writeList(stored, sources))
            return 1;
        layouts.append({QStringLiteral("%1 absent folders (bookmarked)").arg(absentCount), stored});
    }

    std::printf("start-folders: the application over a stored list, medians of %d runs %s\n\n", runs,
                cold ? "without a metadata cache" : "after a warm-up");
    std::printf("%-44s %10s %10s %10s %12s %12s\n", "stored list", "settled", "main cpu", "process cpu",
                "writes (set.)", "writes (end)");
    for (const Layout &layout : std::as_const(layouts)) {
        const QString base = dir.filePath(QStringLiteral("home-") + QFileInfo(layout.stored).baseName());
        if (!cold && !runChild(layout.stored, Bench::childEnvironment(base, true))) {
            std::fprintf(stderr, "start-folders: the warm-up over %s did not finish\n", qPrintable(layout.name));
            return 1;
        }
        QList<double> settled, main, process, writesSettled, writesEnded;
        for (int run = 0; run < runs; ++run) {
            const std::optional<Run> result = runChild(layout.stored, Bench::childEnvironment(base, cold));
            if (!result) {
                std::fprintf(stderr, "start-folders: a run over %s did not finish\n", qPrintable(layout.name));
                return 1;
            }
            settled.append(result->settledMs);
            main.append(result->mainSeconds);
            process.append(result->processSeconds);
            writesSettled.append(result->writesSettled);
            writesEnded.append(result->writesEnded);
        }
        std::printf("%-44s %7.0f ms %8.2f s %9.2f s %12.0f %12.0f\n", qPrintable(layout.name), median(settled),
                    median(main), median(process), median(writesSettled), median(writesEnded));
        std::fflush(stdout);
    }
    std::printf("(settled: from the process's start to two quiet seconds after the last scan, build and presence "
                "check, those two seconds included)\n");
    return 0;
}

} // namespace

FL_BENCH("start-folders", "[folder] [--folders N] [--absent M] [--runs R] [--cold]: the application's start over "
                          "N folders without bookmarks and M absent folders: processor time, folder list writes",
         startFolders);
FL_BENCH("start-folders-child", "(run by start-folders)", startFoldersChild);
