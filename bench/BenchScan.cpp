// Folder scans and the metadata cache:
//   bench scan [folder] [--files N] [--repeat N]
//                                     cold scan (no cache) and warm scan (every
//                                     file cached) of a folder; without a
//                                     folder, of N made-up files (5000). With a
//                                     folder, the cold scan is set against eight
//                                     fc-scan processes side by side on the same
//                                     files, for the whole folder and by package
//                                     (each top-level folder); each figure is the
//                                     fastest of N runs (3). Then the worst stall
//                                     of the main thread's event loop while a
//                                     cold scan runs, consumed from a pool task
//                                     as the library does (run it under
//                                     `taskset -c 0` and `taskset -c 0,1`)
//   bench cache [--faces N]           size, write and load time of a cache of
//                                     N synthetic faces (10000)
#include "Bench.h"
#include "BenchFonts.h"

#include "fontfiles/FontCache.h"
#include "fontfiles/FontCacheCodec.h"
#include "fontfiles/FontScanner.h"
#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

struct ScanFigures
{
    double ms = 0;
    int files = 0;
    int reused = 0;
    QHash<QString, CachedFile> scanned;
};

ScanFigures timedScan(const QString &root, const QHash<QString, CachedFile> &cache)
{
    ScanFigures figures;
    figures.ms = Bench::timeMs([&] {
        ScanStream stream = FontScanner::scan(root, cache);
        while (std::optional<ScanEvent> event = stream.next()) {
            for (const ScannedFile &file : event->files) {
                ++figures.files;
                figures.reused += file.wasCached ? 1 : 0;
                figures.scanned.insert(file.path, file.entry);
            }
        }
    });
    return figures;
}

ScanFigures fastestScan(int repeat, const QString &root, const QHash<QString, CachedFile> &cache)
{
    ScanFigures best = timedScan(root, cache);
    for (int i = 1; i < repeat; ++i) {
        ScanFigures again = timedScan(root, cache);
        if (again.ms < best.ms)
            best = std::move(again);
    }
    return best;
}

// fc-scan processes side by side, as many as an eight-core machine would run.
constexpr int s_fcProcesses = 8;

// Our cold scan against fc-scan's processes side by side, whole and by
// package; the goal is a ratio (ours / fc-scan) of at most 1.5.
void compareWithFcScan(const QString &root, const ScanFigures &cold, int repeat)
{
    const QStringList files = BenchFonts::fontFiles(root);
    const std::optional<BenchFonts::Run> fc = BenchFonts::fastestFcScan(files, s_fcProcesses, repeat);
    if (!fc) {
        std::printf("fc-scan: not available\n");
        return;
    }
    std::printf("fc-scan, %d processes side by side: %lld files, %lld faces in %9.1f ms; ours / fc-scan = %.2f\n",
                s_fcProcesses, qlonglong(files.size()), qlonglong(fc->faces), fc->ms, cold.ms / fc->ms);

    std::printf("\nby package: cold scan (ours) and %d fc-scan processes, fastest of %d\n", s_fcProcesses, repeat);
    std::printf("%-40s %6s %11s %11s %9s\n", "package", "files", "fc-scan ms", "ours ms", "ours/fc");
    const QMap<QString, QStringList> packages = BenchFonts::byPackage(root, files);
    for (auto it = packages.cbegin(); it != packages.cend(); ++it) {
        const QString folder = it.key() == QLatin1String(".") ? root : QDir(root).filePath(it.key());
        const std::optional<BenchFonts::Run> fcPackage = BenchFonts::fastestFcScan(it.value(), s_fcProcesses, repeat);
        const ScanFigures ours = fastestScan(repeat, folder, {});
        const double ratio = fcPackage && fcPackage->ms > 0 ? ours.ms / fcPackage->ms : 0;
        std::printf("%-40s %6lld %11.1f %11.1f %9.2f%s\n", qPrintable(it.key()), qlonglong(it.value().size()),
                    fcPackage ? fcPackage->ms : 0.0, ours.ms, ratio, ratio > 1.5 ? "  slower" : "");
    }
}

struct Stall
{
    double scanMs = 0;
    double worstMs = 0;
    int ticks = 0;
};

// The main thread ticks a timer every few milliseconds, doing a frame's
// worth of work at each tick, while a pool task takes a cold scan's events;
// the worst stall is the longest gap between two ticks beyond the timer's
// interval: how long the window would not answer.
Stall mainThreadStall(const QString &root)
{
    constexpr int intervalMs = 4;
    constexpr qint64 workNs = 1500000;
    Stall stall;
    std::atomic<bool> done{false};
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 worst = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    ticker.setInterval(intervalMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
        ++stall.ticks;
        while (clock.nsecsElapsed() - now < workNs) {
        }
    });
    QEventLoop loop;
    QTimer finished;
    finished.setInterval(intervalMs);
    QObject::connect(&finished, &QTimer::timeout, &loop, [&] {
        if (done.load())
            loop.quit();
    });
    Tasks::start(TaskPriority::UserInitiated, [&] {
        ScanStream stream = FontScanner::scan(root, {});
        for (;;) {
            const Tasks::PoolSlotRelease waiting;
            if (!stream.next())
                break;
        }
        stall.scanMs = clock.nsecsElapsed() / 1e6;
        done.store(true);
    });
    ticker.start();
    finished.start();
    loop.exec();
    stall.worstMs = std::max(0.0, worst / 1e6 - intervalMs);
    return stall;
}

void printScan(const char *label, const ScanFigures &figures)
{
    const double perSecond = figures.ms > 0 ? figures.files / (figures.ms / 1000.0) : 0;
    std::printf("%-5s scan: %6d files (%d reused) in %9.1f ms = %10.0f files/s\n", label, figures.files,
                figures.reused, figures.ms, perSecond);
}

int benchScan(const QStringList &arguments)
{
    QStringList args = arguments;
    const int repeat = BenchFonts::takeOption(args, QStringLiteral("--repeat"), 3);
    QTemporaryDir made;
    QString root = args.value(0);
    const bool realFolder = !root.isEmpty() && !root.startsWith(QLatin1String("--"));
    if (!realFolder) {
        // Made-up files in a small tree, as font folders are laid out.
        const int count = Bench::optionValue(args, QStringLiteral("--files"), 5000);
        root = made.path();
        const QByteArray bytes(20000, 'x');
        for (int i = 0; i < count; ++i) {
            const QString folder = root + QStringLiteral("/Family %1").arg(i / 12);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/Face-%1.otf").arg(i));
            if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file.fileName()));
                return 1;
            }
        }
        std::printf("folder: %d made-up files in %s\n", count, qPrintable(root));
    } else {
        std::printf("folder: %s\n", qPrintable(root));
    }
    std::printf("width: %d chunks of %d files at once\n", FontScanner::width(), FontScanner::chunkSize);
    if (!FontScanner::defaultReader())
        std::printf("note: font reading is not wired into the scanner yet; the cold scan opens no file\n");

    if (realFolder)
        timedScan(root, {}); // untimed: every run then finds the files in the page cache
    const ScanFigures cold = fastestScan(realFolder ? repeat : 1, root, {});
    printScan("cold", cold);
    // Every file now cached, as the metadata cache would hand them to the next scan.
    const ScanFigures warm = timedScan(root, cold.scanned);
    printScan("warm", warm);
    const ScanFigures again = timedScan(root, cold.scanned);
    printScan("warm", again);
    const Stall stall = mainThreadStall(root);
    // A main thread that gets the processor whenever it wants it ticks every
    // 4 ms on average; a longer mean gap is time it waited for the readers.
    std::printf("main thread during a cold scan (%.1f ms): worst stall %.1f ms, mean gap %.1f ms over %d ticks "
                "(every 4 ms, 1.5 ms of work each)\n",
                stall.scanMs, stall.worstMs, stall.ticks > 0 ? stall.scanMs / stall.ticks : 0.0, stall.ticks);
    if (realFolder)
        compareWithFcScan(root, cold, repeat);
    return 0;
}

FontRecord syntheticRecord(const QString &path, int file, int face)
{
    static const char *const styles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
    FontRecord record;
    record.url = path;
    record.familyName = QStringLiteral("Synthetic Family %1").arg(file / 8);
    record.styleName = QString::fromLatin1(styles[face % 4]);
    record.postScriptName = QStringLiteral("SyntheticFamily%1-%2").arg(file / 8).arg(record.styleName).remove(' ');
    record.id = FontRecord::makeId(path, record.postScriptName);
    if (file % 5 == 0)
        record.axes = {VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400},
                       VariationAxis{0x77647468, QStringLiteral("Width"), 75, 125, 100}};
    record.scripts = {Script::fromRawValue(QStringLiteral("latin")).value(),
                      Script::fromRawValue(QStringLiteral("cyrillic")).value()};
    record.weight = face % 4 >= 2 ? 0.4 : 0;
    record.isItalic = face % 2 == 1;
    record.designer = QStringLiteral("Designer %1").arg(file % 97);
    record.license = License::fromRawValue(QStringLiteral("Open Font License")).value();
    record.styleFromFile = StyleClass::fromRawValue(QStringLiteral("Sans")).value();
    record.styleSmart = StyleClass::fromRawValue(QStringLiteral("Serif")).value();
    return record;
}

int benchCache(const QStringList &args)
{
    const int faces = Bench::optionValue(args, QStringLiteral("--faces"), 10000);
    // Two faces per file on average: single files and four-face collections.
    QHash<QString, CachedFile> entries;
    int made = 0;
    for (int file = 0; made < faces; ++file) {
        const int count = std::min(file % 3 == 2 ? 4 : 1, faces - made);
        const QString path = QStringLiteral("/home/user/.local/share/fonts/Synthetic Family %1/Face %2.%3")
                                 .arg(file / 8)
                                 .arg(file)
                                 .arg(count > 1 ? QStringLiteral("ttc") : QStringLiteral("otf"));
        CachedFile entry{QDateTime::fromMSecsSinceEpoch(1700000000000 + file * 1234, Qt::UTC), 40000 + file, {}};
        for (int face = 0; face < count; ++face)
            entry.records.append(syntheticRecord(path, file, face));
        made += count;
        entries.insert(path, entry);
    }

    QTemporaryDir dir;
    const QString path = dir.filePath(FontCache::fileName());
    {
        FontCache cache(dir.path(), std::chrono::milliseconds(0));
        const double commitMs = Bench::timeMs([&] { cache.commit(entries, {}, false); });
        const double writeMs = Bench::timeMs([&] {
            while (QFileInfo(path).size() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        std::printf("commit %.1f ms, then encoded and written within %.1f ms\n", commitMs, writeMs);
    }
    const double encodeMs = Bench::timeMs([&] { FontCache::encode(entries); });
    // As the cache's write makes it: handed on through one small buffer, never held whole.
    qsizetype streamedBytes = 0;
    const double streamedMs = Bench::timeMs([&] {
        FontCacheCodec::encode(entries, [&streamedBytes](QByteArrayView bytes) {
            streamedBytes += bytes.size();
            return true;
        });
    });

    QHash<QString, CachedFile> loaded;
    double loadMs = 0;
    for (int run = 0; run < 3; ++run) {
        FontCache cache(dir.path());
        const double ms = Bench::timeMs([&] { loaded = cache.snapshot(); });
        loadMs = run == 0 ? ms : std::min(loadMs, ms);
    }
    if (loaded != entries) {
        std::fprintf(stderr, "the loaded cache differs from the written one\n");
        return 1;
    }
    const double size = double(QFileInfo(path).size());
    const double thousands = faces / 1000.0;
    std::printf("faces: %d in %lld files\n", faces, static_cast<long long>(entries.size()));
    std::printf("file size: %.0f bytes = %.1f KB per 1,000 faces\n", size, size / 1024.0 / thousands);
    std::printf("encode: %.1f ms = %.2f ms per 1,000 faces\n", encodeMs, encodeMs / thousands);
    std::printf("encode, streamed as the write does it: %.1f ms = %.2f ms per 1,000 faces (%lld bytes)\n",
                streamedMs, streamedMs / thousands, static_cast<long long>(streamedBytes));
    std::printf("load (best of 3): %.1f ms = %.2f ms per 1,000 faces\n", loadMs, loadMs / thousands);
    return 0;
}

} // namespace

FL_BENCH("scan", "[folder] [--files N] [--repeat N]: cold and warm scan of a folder, vs 8 fc-scan processes",
         benchScan);
FL_BENCH("cache", "[--faces N]: metadata cache size, write and load time per 1,000 faces", benchCache);
