// The library store:
//   bench library-start [--faces N]     start of a Library over a warm
//                                       metadata cache of N faces (5000), to
//                                       its first built families
//   bench library-rebuild [--faces N] [--window]
//                                       family building of N faces (20000),
//                                       split families merged and not, alone
//                                       and through a Library (with the
//                                       window's browser over it: --window)
// Both print the longest stretch the main thread was busy meanwhile (its
// event loop is sampled every millisecond).
#include "Bench.h"
#include "MemoryScanBackend.h"

#include "design/AppStyle.h"
#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCache.h"
#include "fontfiles/FontManager.h"
#include "library/FamilyBuilder.h"
#include "library/FontSelection.h"
#include "library/Library.h"
#include "library/ScanBackend.h"
#include "library/SourceStore.h"
#include "library/StandardScanBackend.h"
#include "mainwindow/ContentView.h"
#include "platform/UserDefaults.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"
#include "styles/SubstyleResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace {

const QStringList s_styles{"Regular", "Italic", "Bold", "Bold Italic", "Light", "Medium", "Black", "Thin"};

// Face i of a made-up library: families of eight faces; one family in four
// is split by style words in its family names ("Family 12 Bold"), one in
// ten is variable.
FontRecord madeUpFace(int i, const QString &path)
{
    const int familyIndex = i / 8;
    const QString style = s_styles.at(i % 8);
    const bool split = familyIndex % 4 == 0;
    FontRecord r;
    r.familyName = QStringLiteral("Family %1").arg(familyIndex) + (split && style != QLatin1String("Regular") ? QLatin1Char(' ') + style : QString());
    r.styleName = split && style != QLatin1String("Regular") ? QStringLiteral("Regular") : style;
    r.postScriptName = QStringLiteral("Family%1-%2").arg(familyIndex).arg(QString(style).remove(QLatin1Char(' ')));
    r.url = path;
    r.id = FontRecord::makeId(path, r.postScriptName);
    r.weight = (i % 8) * 0.1 - 0.3;
    r.isItalic = style.contains(QLatin1String("Italic"));
    r.scripts = {Script::latin};
    if (familyIndex % 10 == 0)
        r.axes.append(VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400});
    return r;
}

// Runs the event loop until `done` holds (or 60 s), sampling how long the
// main thread goes without returning to its loop.
struct MainThreadWatch
{
    double longestStallMs = 0;

    void runUntil(const std::function<bool()> &done)
    {
        QEventLoop loop;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            longestStallMs = std::max(longestStallMs, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
            if (done())
                loop.quit();
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        tick.start();
        loop.exec();
    }
};


void isolate(const QTemporaryDir &dir)
{
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    AppFiles::resetForTesting();
    UserDefaults::installStandard(UserDefaults::inMemory());
}

Library::Options benchOptions(std::shared_ptr<ScanBackend> backend)
{
    Library::Options options;
    options.scanBackend = std::move(backend);
    // Only the folders of the benchmark: no built-in location.
    options.builtInRoots = [](BuiltInLibrary) { return QStringList(); };
    return options;
}

std::atomic<int> s_reads{0};

int libraryStart(const QStringList &args)
{
    const int faces = Bench::optionValue(args, QStringLiteral("--faces"), 5000);
    QTemporaryDir dir;
    isolate(dir);
    const QString fonts = dir.filePath(QStringLiteral("Fonts"));
    const QString cacheDir = dir.filePath(QStringLiteral("cache"));
    QDir().mkpath(fonts);
    QDir().mkpath(cacheDir);

    // Two faces per file, like a small collection; every file cached.
    QHash<QString, CachedFile> entries;
    for (int i = 0; i < faces; i += 2) {
        const QString path = fonts + QStringLiteral("/sub%1/font%2.ttf").arg(i / 500).arg(i);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(64 + i % 100, 'x'));
        file.close();
        const QFileInfo info(path);
        CachedFile entry{info.lastModified().toUTC(), info.size(), {madeUpFace(i, path)}};
        if (i + 1 < faces)
            entry.records.append(madeUpFace(i + 1, path));
        entries.insert(path, entry);
    }
    QFile cacheFile(cacheDir + QLatin1Char('/') + FontCache::fileName());
    cacheFile.open(QIODevice::WriteOnly);
    cacheFile.write(FontCache::encode(entries));
    cacheFile.close();
    SourceStore::save({FontSource::make(fonts)});

    FontCache cache(cacheDir);
    auto backend = std::make_shared<StandardScanBackend>(cache, [](const QString &) {
        ++s_reads;
        return QList<FontRecord>();
    });
    MainThreadWatch watch;
    QElapsedTimer clock;
    clock.start();
    Library library(benchOptions(backend));
    const double constructed = clock.nsecsElapsed() / 1e6;
    watch.runUntil([&] { return !library.allFamilies().isEmpty(); });
    const double toFamilies = clock.nsecsElapsed() / 1e6;
    int built = 0;
    for (const FontFamily &family : library.allFamilies())
        built += int(family.faces.size());
    std::printf("warm start over %d cached faces (%lld files): constructor %.1f ms, first families %.1f ms "
                "(%lld families, %d faces, %d files read); longest main-thread stall %.1f ms\n",
                faces, qlonglong(entries.size()), constructed, toFamilies, qlonglong(library.allFamilies().size()), built,
                s_reads.load(), watch.longestStallMs);
    return 0;
}

int libraryRebuild(const QStringList &args)
{
    const int faces = Bench::optionValue(args, QStringLiteral("--faces"), 20000);
    const int rounds = 7;

    // Four locations, the faces dealt out among them by family.
    FamilyBuilder::Input input;
    QList<LibraryScope> scopes{LibraryScope::builtIn(BuiltInLibrary::system), LibraryScope::builtIn(BuiltInLibrary::installed),
                               LibraryScope::source(QUuid::createUuid()), LibraryScope::source(QUuid::createUuid())};
    for (int i = 0; i < faces; ++i) {
        const LibraryScope &scope = scopes.at((i / 8) % scopes.size());
        const FontRecord face = madeUpFace(i, QStringLiteral("/fonts/%1/f%2.ttf").arg((i / 8) % scopes.size()).arg(i));
        input.faces[scope][face.familyKey()].append(face);
        input.dates[scope][face.familyKey()] = QDateTime::currentDateTimeUtc();
    }
    for (bool merges : {true, false}) {
        input.mergesSplitFamilies = merges;
        QList<double> times;
        qsizetype families = 0;
        for (int round = 0; round < rounds; ++round)
            times.append(Bench::timeMs([&] { families = FamilyBuilder::build(input).allFamilies.size(); }));
        std::sort(times.begin(), times.end());
        std::printf("build of %d faces, merging %-3s: median %6.1f ms, best %6.1f ms (%lld families)\n", faces,
                    merges ? "on" : "off", times.at(rounds / 2), times.first(), qlonglong(families));
    }

    // The same through a Library: the switch on the main thread, the build
    // in the background, the swap back on the main thread.
    QTemporaryDir dir;
    isolate(dir);
    auto backend = std::make_shared<MemoryScanBackend>();
    QList<FontSource> sources;
    for (int s = 0; s < 4; ++s) {
        const QString folder = dir.filePath(QStringLiteral("folder%1").arg(s));
        QDir().mkpath(folder);
        sources.append(FontSource::make(folder));
    }
    for (int i = 0; i < faces; ++i) {
        const QString folder = sources.at((i / 8) % 4).url;
        const QString path = folder + QStringLiteral("/f%1.ttf").arg(i);
        backend->files[folder].append(ScanSession::File{path, QDateTime::currentDateTimeUtc(), {madeUpFace(i, path)}});
    }
    SourceStore::save(sources);
    Library library(benchOptions(backend));
    MainThreadWatch settle;
    settle.runUntil([&] { return library.scanning().isEmpty() && !library.allFamilies().isEmpty(); });
    // What the user looks at while the families change, when asked for.
    std::unique_ptr<ViewOptions> viewOptions;
    std::unique_ptr<PreviewSettings> preview;
    std::unique_ptr<FontSelection> selection;
    std::unique_ptr<FontManager> manager;
    std::unique_ptr<ContentView> window;
    if (args.contains(QStringLiteral("--window"))) {
        // Drawn as the application draws it (its slim scroll bars).
        AppStyle::apply();
        viewOptions = std::make_unique<ViewOptions>();
        preview = std::make_unique<PreviewSettings>();
        selection = std::make_unique<FontSelection>();
        manager = std::make_unique<FontManager>();
        window = std::make_unique<ContentView>(ContentView::Shared{*viewOptions, library, *preview, *selection, *manager});
        window->resize(1280, 800);
        window->show();
        MainThreadWatch shown;
        QElapsedTimer quiet;
        quiet.start();
        shown.runUntil([&] { return quiet.elapsed() > 2000; });
    }
    // Each round switches merging over once, from inside the event loop as
    // a menu item does (the switch's own work is a stall like any other),
    // and watches until the new families are published and what follows
    // them settled: the measurements of new families, their verdicts and
    // anything else handed back to the main thread.
    QHash<bool, QList<double>> times;
    QHash<bool, double> stalls;
    QHash<bool, qsizetype> familyCounts;
    const SubstyleResolver *resolver = library.substyleResolver();
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool merges = !library.mergesSplitFamilies();
        double publishedMs = -1;
        QElapsedTimer clock;
        const QMetaObject::Connection connection = QObject::connect(&library, &Library::allFamiliesChanged, [&] {
            if (publishedMs < 0)
                publishedMs = clock.nsecsElapsed() / 1e6;
        });
        MainThreadWatch watch;
        QTimer::singleShot(0, &library, [&] {
            clock.start();
            library.setMergesSplitFamilies(merges);
        });
        watch.runUntil([&] {
            return publishedMs >= 0 && !library.isBuilding() && (!resolver || resolver->inFlightCount() == 0)
                && clock.nsecsElapsed() / 1e6 > publishedMs + 200;
        });
        times[merges].append(publishedMs);
        stalls[merges] = std::max(stalls.value(merges), watch.longestStallMs);
        familyCounts[merges] = library.allFamilies().size();
        QObject::disconnect(connection);
    }
    for (bool merges : {true, false}) {
        QList<double> &list = times[merges];
        std::sort(list.begin(), list.end());
        std::printf("library rebuild of %d faces, merging %-3s: median %6.1f ms from the switch to published (%lld families); "
                    "longest main-thread stall %.1f ms\n",
                    faces, merges ? "on" : "off", list.at(list.size() / 2), qlonglong(familyCounts.value(merges)), stalls.value(merges));
    }
    return 0;
}

} // namespace

FL_BENCH("library-start", "Library start over a warm cache of N faces (--faces 5000) to its first families", libraryStart);
FL_BENCH("library-rebuild", "family building of N faces (--faces 20000) [--window], merging on and off", libraryRebuild);
