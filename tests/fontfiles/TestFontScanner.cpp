// The folder scanner: which files the walk finds, the shape of the event
// stream, reuse of cached entries, cancellation, and folders that cannot be
// read, vanish or loop.
#include "fontfiles/FontScanner.h"

#include "fontfiles/FontCache.h"
#include "fontfiles/FontFamily.h"
#include "platform/text/FontLoader.h"
#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

bool writeRaw(const QString &path, const QByteArray &bytes = QByteArray("font"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

bool copyFixture(const QString &fixture, const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QFile::copy(TestSupport::fixture(fixture), path);
}

bool makeLink(const QString &target, const QString &path)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) == 0;
}

// Sets the modification time in milliseconds since 1970 (negative allowed).
bool setModified(const QString &path, qint64 msecs)
{
    struct timespec times[2];
    qint64 seconds = msecs / 1000;
    qint64 rest = msecs % 1000;
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    times[0].tv_sec = times[1].tv_sec = time_t(seconds);
    times[0].tv_nsec = times[1].tv_nsec = long(rest * 1000000);
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

QDateTime utcMSecs(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

FontRecord fakeRecord(const QString &path)
{
    FontRecord record;
    record.url = path;
    record.postScriptName = QStringLiteral("Fake-") + QFileInfo(path).completeBaseName();
    record.id = FontRecord::makeId(path, record.postScriptName);
    record.familyName = QStringLiteral("Fake");
    record.styleName = QStringLiteral("Regular");
    return record;
}

// A reader that gives one made-up face per file that still exists, and
// counts its calls.
struct FakeReader
{
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

    FontScanner::Reader reader() const
    {
        auto counter = calls;
        return [counter](const QString &path) -> QList<FontRecord> {
            ++*counter;
            if (!QFileInfo::exists(path))
                return {};
            return {fakeRecord(path)};
        };
    }
};

struct Collected
{
    int totalEvents = 0;
    bool totalFirst = false;
    int total = -1;
    QList<QList<ScannedFile>> batches;
    // Where each batch says it starts in the order the files are taken up.
    QList<qsizetype> firsts;

    // The files in the order they were taken up, from the batches' starts;
    // empty when the starts do not tile that order without gaps.
    QList<ScannedFile> inReadingOrder() const
    {
        QList<qsizetype> order(batches.size());
        std::iota(order.begin(), order.end(), qsizetype(0));
        std::sort(order.begin(), order.end(), [this](qsizetype a, qsizetype b) { return firsts[a] < firsts[b]; });
        QList<ScannedFile> all;
        for (const qsizetype i : order) {
            if (firsts[i] != all.size())
                return {};
            all += batches[i];
        }
        return all;
    }

    QList<ScannedFile> files() const
    {
        QList<ScannedFile> all;
        for (const QList<ScannedFile> &batch : batches)
            all += batch;
        return all;
    }
    QStringList paths() const
    {
        QStringList list;
        for (const ScannedFile &file : files())
            list.append(file.path);
        list.sort();
        return list;
    }
};

Collected collect(ScanStream stream)
{
    Collected result;
    bool first = true;
    while (std::optional<ScanEvent> event = stream.next()) {
        if (event->isTotal()) {
            ++result.totalEvents;
            result.total = event->total;
            result.totalFirst = first;
        } else {
            result.batches.append(event->files);
            result.firsts.append(event->first);
        }
        first = false;
    }
    return result;
}

Collected scanFolder(const QString &root, const QHash<QString, CachedFile> &cache = {},
                     const FontScanner::Reader &reader = FakeReader().reader())
{
    return collect(FontScanner::scan(root, cache, CancellationToken(), reader));
}

} // namespace

class TestFontScanner : public QObject
{
    Q_OBJECT

private slots:
    void walkFindsFontFilesOnly()
    {
        QTemporaryDir outside;
        QTemporaryDir dir;
        const QString root = dir.path();
        const QStringList found{
            "Font.TTF", "Font.Woff2", "a.otf", "b.ttc", "c.otc", "d.dfont", "e.woff",
            "sub/deeper/f.ttf", "x.ttf/inside.otf", "Folder With Spaces/#1 100%.ttf", "Café/Crème.otf",
        };
        for (const QString &name : found)
            QVERIFY(copyFixture("Sans-Regular-OFL.ttf", root + '/' + name));
        for (const char *name : {"font.ttf.bak", "font.svg", "noext", "ttf", ".hidden.ttf",
                                    ".hidden folder/h.ttf", "sub/.hidden/h.otf"})
            QVERIFY(writeRaw(root + '/' + name));
        QVERIFY(writeRaw(outside.filePath("elsewhere/o.ttf")));
        QVERIFY(makeLink(root + "/a.otf", root + "/link.ttf"));
        QVERIFY(makeLink(outside.filePath("elsewhere"), root + "/linked folder"));
        QVERIFY(makeLink(outside.filePath("elsewhere"), root + "/linked.ttf"));
        QCOMPARE(::mkfifo(QFile::encodeName(root + "/pipe.ttf").constData(), 0600), 0);

        const Collected result = scanFolder(root);
        QStringList expected;
        for (const QString &name : found)
            expected.append(root + '/' + name);
        expected.sort();
        QCOMPARE(result.paths(), expected);

        // Each entry carries the date and size the walk saw, and the faces read now.
        for (const ScannedFile &file : result.files()) {
            const QFileInfo info(file.path);
            QCOMPARE(file.entry.size, info.size());
            QCOMPARE(file.entry.modified.toMSecsSinceEpoch(), info.lastModified().toMSecsSinceEpoch());
            QVERIFY(!file.wasCached);
            QCOMPARE(file.entry.records, QList<FontRecord>{fakeRecord(file.path)});
        }
    }

    void rootIsTakenAsGiven()
    {
        // Paths are built on the root as given (cleaned), through a link too,
        // so they match the keys a later scan of the same root looks up.
        QTemporaryDir dir;
        QVERIFY(writeRaw(dir.filePath("real/a.ttf")));
        QVERIFY(makeLink(dir.filePath("real"), dir.filePath("via link")));
        QCOMPARE(scanFolder(dir.filePath("via link") + "//").paths(), QStringList{dir.filePath("via link/a.ttf")});
    }

    // Batches hold at most a chunk of files; while much is left they are
    // whole chunks, and they shrink to single files at the end, so that no
    // reader is left alone with a large share.
    void eventsComeAsTotalThenChunks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("smallest");
        QTest::newRow("one file") << 1 << 1 << 1;
        const int many = FontScanner::width() * FontScanner::chunkSize * 4;
        QTest::newRow("many") << many << FontScanner::chunkSize << 1;
    }

    void eventsComeAsTotalThenChunks()
    {
        QFETCH(int, count);
        QFETCH(int, largest);
        QFETCH(int, smallest);
        QTemporaryDir dir;
        QStringList expected;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("f%1/font%2.ttf").arg(i % 7).arg(i));
            QVERIFY(writeRaw(path));
            expected.append(path);
        }
        expected.sort();

        const Collected result = scanFolder(dir.path());
        QCOMPARE(result.totalEvents, 1);
        QVERIFY(result.totalFirst);
        QCOMPARE(result.total, count);
        QList<int> sizes;
        for (const QList<ScannedFile> &batch : result.batches)
            sizes.append(int(batch.size()));
        QCOMPARE(*std::max_element(sizes.cbegin(), sizes.cend()), largest);
        QCOMPARE(*std::min_element(sizes.cbegin(), sizes.cend()), smallest);
        // Every file exactly once.
        QCOMPARE(result.paths(), expected);
    }

    void batchWorkTravelsWithItsBatch_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("work done") << false;
        QTest::newRow("work throws") << true;
    }

    // The work runs on the scan's threads, never the consumer's, and its
    // result is that of the very batch it comes with; a work that throws
    // leaves the batch whole and without a result.
    void batchWorkTravelsWithItsBatch()
    {
        QFETCH(bool, throws);
        QTemporaryDir dir;
        const int count = FontScanner::width() * FontScanner::chunkSize * 2;
        for (int i = 0; i < count; ++i)
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("f%1/font%2.ttf").arg(i % 5).arg(i))));

        const std::thread::id consumer = std::this_thread::get_id();
        std::atomic<int> onConsumer = 0;
        const FontScanner::BatchWork work = [&](const QList<ScannedFile> &files) -> std::any {
            if (std::this_thread::get_id() == consumer)
                ++onConsumer;
            if (throws)
                throw std::runtime_error("work");
            QStringList paths;
            for (const ScannedFile &file : files)
                paths.append(file.path);
            return paths;
        };
        ScanStream stream = FontScanner::scan(dir.path(), {}, CancellationToken(), FakeReader().reader(), work);
        int files = 0;
        while (std::optional<ScanEvent> event = stream.next()) {
            if (event->isTotal())
                continue;
            files += int(event->files.size());
            if (throws) {
                QVERIFY(!event->prepared.has_value());
                continue;
            }
            const QStringList *paths = std::any_cast<QStringList>(&event->prepared);
            QVERIFY(paths);
            QCOMPARE(paths->size(), event->files.size());
            for (qsizetype i = 0; i < paths->size(); ++i)
                QCOMPARE(paths->at(i), event->files.at(i).path);
        }
        QCOMPARE(files, count);
        QCOMPARE(onConsumer.load(), 0);
    }

    void readsAtMostWidthChunksAtOnce()
    {
        const int width = FontScanner::width();
        QVERIFY(width >= 2);
        QVERIFY(width >= QThread::idealThreadCount());

        QTemporaryDir dir;
        const int count = width * FontScanner::chunkSize * 2;
        for (int i = 0; i < count; ++i)
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("font%1.ttf").arg(i))));

        // The first readers wait for each other, so all the chunks that may
        // run at once do; none beyond the width may join them.
        std::mutex mutex;
        std::condition_variable changed;
        int inFlight = 0;
        int most = 0;
        bool released = false;
        auto reader = [&](const QString &) -> QList<FontRecord> {
            std::unique_lock lock(mutex);
            most = std::max(most, ++inFlight);
            if (inFlight >= width)
                released = true;
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return released; });
            --inFlight;
            return {};
        };
        const Collected result = collect(FontScanner::scan(dir.path(), {}, CancellationToken(), reader));
        QCOMPARE(result.files().size(), count);
        QCOMPARE(most, width);
    }

    void reuseComparesWholeSeconds_data()
    {
        QTest::addColumn<QDateTime>("cached");
        QTest::addColumn<QDateTime>("current");
        QTest::addColumn<qint64>("cachedSize");
        QTest::addColumn<bool>("reused");
        QTest::newRow("same second") << utcMSecs(100900) << utcMSecs(100200) << qint64(10) << true;
        QTest::newRow("next second") << utcMSecs(100900) << utcMSecs(101100) << qint64(10) << false;
        QTest::newRow("either side of 1970") << utcMSecs(-500) << utcMSecs(400) << qint64(10) << true;
        QTest::newRow("a whole second before 1970") << utcMSecs(-1000) << utcMSecs(400) << qint64(10) << false;
        QTest::newRow("same date, other size") << utcMSecs(100000) << utcMSecs(100000) << qint64(11) << false;
        QTest::newRow("no date either time") << FontFamily::distantPast() << FontFamily::distantPast() << qint64(10)
                                             << true;
        QTest::newRow("date appeared") << FontFamily::distantPast() << utcMSecs(0) << qint64(10) << false;
    }

    void reuseComparesWholeSeconds()
    {
        QFETCH(QDateTime, cached);
        QFETCH(QDateTime, current);
        QFETCH(qint64, cachedSize);
        QFETCH(bool, reused);
        QCOMPARE(FontScanner::canReuse(CachedFile{cached, cachedSize, {}}, current, 10), reused);
    }

    void unchangedFilesAreNotRead()
    {
        QTemporaryDir dir;
        const QString same = dir.filePath("same.ttf");
        const QString touched = dir.filePath("touched.ttf");
        const QString grown = dir.filePath("grown.ttf");
        const QString fresh = dir.filePath("fresh.ttf");
        for (const QString &path : {same, touched, grown, fresh}) {
            QVERIFY(copyFixture("Sans-Regular-OFL.ttf", path));
            QVERIFY(setModified(path, 1700000000200));
        }
        QVERIFY(setModified(touched, 1700000001100));
        const qint64 size = QFileInfo(same).size();

        FontRecord remembered = fakeRecord(same);
        remembered.familyName = QStringLiteral("Remembered");
        QHash<QString, CachedFile> cache;
        cache.insert(same, {utcMSecs(1700000000900), size, {remembered}});
        cache.insert(touched, {utcMSecs(1700000000900), size, {remembered}});
        cache.insert(grown, {utcMSecs(1700000000200), size - 1, {remembered}});

        // What is drawn of a file read again is read again too.
        for (const QString &path : {same, touched, grown, fresh})
            QVERIFY(FontLoader::instance().await(path, std::chrono::seconds(5)));
        QStringList drawnAnew;
        std::mutex drawnMutex;
        const int listener = FontLoader::instance().addChangeListener([&](const QString &path) {
            const std::lock_guard lock(drawnMutex);
            drawnAnew.append(path);
        });
        FakeReader fake;
        const Collected result = scanFolder(dir.path(), cache, fake.reader());
        FontLoader::instance().removeListener(listener);
        drawnAnew.sort();
        QCOMPARE(drawnAnew, QStringList({fresh, grown, touched}));
        QCOMPARE(fake.calls->load(), 3);
        QCOMPARE(result.files().size(), 4);
        for (const ScannedFile &file : result.files()) {
            if (file.path == same) {
                QVERIFY(file.wasCached);
                QCOMPARE(file.entry, cache.value(same));
            } else {
                QVERIFY2(!file.wasCached, qPrintable(file.path));
                QCOMPARE(file.entry.size, size);
                QCOMPARE(file.entry.records, QList<FontRecord>{fakeRecord(file.path)});
            }
        }
    }

    // Enough files for the look-ups in the cache to be shared out among the
    // readers: only the changed files are read, and every chunk holds them
    // first, the largest first, then the reused ones.
    void manyFilesOnlyTheChangedAreReadLargestFirst()
    {
        QTemporaryDir dir;
        constexpr int count = 1500;
        constexpr qint64 msecs = 1700000000000;
        QHash<QString, CachedFile> cache;
        QSet<QString> changed;
        for (int i = 0; i < count; ++i) {
            const QString path = dir.filePath(QStringLiteral("f%1/%2.ttf").arg(i % 7).arg(i));
            QVERIFY(writeRaw(path, QByteArray(1 + i % 97, 'x')));
            QVERIFY(setModified(path, msecs));
            const qint64 size = QFileInfo(path).size();
            if (i % 5 == 0) {
                // Every other one of these is cached at another size, the rest not at all.
                changed.insert(path);
                if (i % 10 == 0)
                    cache.insert(path, {utcMSecs(msecs), size + 1, {fakeRecord(path)}});
            } else {
                cache.insert(path, {utcMSecs(msecs), size, {fakeRecord(path)}});
            }
        }

        FakeReader fake;
        const Collected result = scanFolder(dir.path(), cache, fake.reader());
        QCOMPARE(result.files().size(), count);
        QCOMPARE(fake.calls->load(), changed.size());
        // In the order the files were taken up, whatever order the batches
        // finished in: the changed ones largest first, then the reused ones.
        const QList<ScannedFile> taken = result.inReadingOrder();
        QCOMPARE(taken.size(), count);
        bool reusedBefore = false;
        qint64 previousSize = std::numeric_limits<qint64>::max();
        for (const ScannedFile &file : taken) {
            QCOMPARE(file.wasCached, !changed.contains(file.path));
            if (file.wasCached) {
                QCOMPARE(file.entry, cache.value(file.path));
                reusedBefore = true;
            } else {
                QVERIFY2(!reusedBefore && file.entry.size <= previousSize, qPrintable(file.path));
                previousSize = file.entry.size;
            }
        }
    }

    void aCommittedScanIsReusedAfterARestart()
    {
        // Scan, commit, load the cache file afresh as the next launch does,
        // and scan again: every file is reused, dates before 1970 and
        // fractions of seconds included.
        QTemporaryDir fonts;
        QTemporaryDir data;
        const QStringList names{"Sans-Regular-OFL.ttf", "Sans-Regular-OFL.woff2", "Collection-3faces.ttc",
                                "Var-wght-wdth.ttf"};
        const QList<qint64> dates{1700000000999, -500, 0, 978307200001};
        for (int i = 0; i < names.size(); ++i) {
            const QString path = fonts.filePath(QStringLiteral("sub %1/").arg(i) + names.at(i));
            QVERIFY(copyFixture(names.at(i), path));
            QVERIFY(setModified(path, dates.at(i)));
        }
        {
            FontCache cache(data.path(), std::chrono::milliseconds(0));
            QHash<QString, CachedFile> scanned;
            for (const ScannedFile &file : scanFolder(fonts.path(), cache.snapshot()).files())
                scanned.insert(file.path, file.entry);
            cache.commit(scanned, {fonts.path()}, true);
            QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(cache.filePath()), TestSupport::waitMs);
        }
        FontCache reloaded(data.path());
        FakeReader fake;
        const Collected again = scanFolder(fonts.path(), reloaded.snapshot(), fake.reader());
        QCOMPARE(again.files().size(), names.size());
        QCOMPARE(fake.calls->load(), 0);
        for (const ScannedFile &file : again.files())
            QVERIFY2(file.wasCached, qPrintable(file.path));
    }

    // A scan whose walk runs on the caller's thread reports what a scan on
    // threads of its own does, reading only what the cache does not stand for.
    void scanHereReportsWhatScanDoes_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("changed");
        QTest::newRow("the cache knows every file") << 3 << 0;
        QTest::newRow("a file changed") << 3 << 1;
        QTest::newRow("nothing cached") << 3 << 3;
        QTest::newRow("more files than one look-up slice, all cached") << 300 << 0;
        QTest::newRow("more files than one look-up slice, one changed") << 300 << 1;
        QTest::newRow("empty folder") << 0 << 0;
    }

    void scanHereReportsWhatScanDoes()
    {
        QFETCH(int, files);
        QFETCH(int, changed);
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("sub")));
        for (int i = 0; i < files; ++i)
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("%1/f%2.ttf").arg(i % 2 ? "sub" : ".").arg(i))));
        QHash<QString, CachedFile> cache;
        for (const ScannedFile &file : scanFolder(dir.path()).files())
            cache.insert(file.path, file.entry);
        for (int i = 0; i < changed; ++i) {
            const QString path = QDir::cleanPath(dir.filePath(QStringLiteral("%1/f%2.ttf").arg(i % 2 ? "sub" : ".").arg(i)));
            QVERIFY(cache.contains(path));
            cache[path].size += 1;
        }

        FakeReader threaded, here;
        const Collected expected = collect(FontScanner::scan(dir.path(), cache, CancellationToken(), threaded.reader()));
        const Collected result = collect(FontScanner::scanHere(dir.path(), cache, CancellationToken(), here.reader()));
        QCOMPARE(result.totalEvents, 1);
        QVERIFY(result.totalFirst);
        QCOMPARE(result.total, files);
        QCOMPARE(result.paths(), expected.paths());
        QCOMPARE(here.calls->load(), changed);
        QCOMPARE(threaded.calls->load(), changed);
        QList<ScannedFile> got = result.files(), want = expected.files();
        const auto byPath = [](const ScannedFile &a, const ScannedFile &b) { return a.path < b.path; };
        std::sort(got.begin(), got.end(), byPath);
        std::sort(want.begin(), want.end(), byPath);
        QCOMPARE(got, want);
    }

    void withoutAReaderNothingIsKeptForReuse()
    {
        if (FontScanner::defaultReader())
            QSKIP("font reading is wired in");
        QTemporaryDir dir;
        QVERIFY(copyFixture("Sans-Regular-OFL.ttf", dir.filePath("a.ttf")));
        QHash<QString, CachedFile> cache;
        for (const ScannedFile &file : collect(FontScanner::scan(dir.path(), {})).files())
            cache.insert(file.path, file.entry);
        QCOMPARE(cache.value(dir.filePath("a.ttf")).modified, FontFamily::distantPast());
        const Collected again = collect(FontScanner::scan(dir.path(), cache));
        QCOMPARE(again.files().size(), 1);
        QVERIFY(!again.files().first().wasCached);
    }

    void nothingToScanEndsAtOnce_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::newRow("missing folder") << "missing";
        QTest::newRow("empty folder") << "empty";
        QTest::newRow("root is a file") << "file";
        QTest::newRow("no root") << "none";
        QTest::newRow("only links and hidden files") << "links";
    }

    void nothingToScanEndsAtOnce()
    {
        QFETCH(QString, setup);
        QTemporaryDir dir;
        QString root = dir.filePath("root");
        if (setup == "empty")
            QVERIFY(QDir().mkpath(root));
        else if (setup == "file")
            QVERIFY(writeRaw(root = dir.filePath("root.ttf")));
        else if (setup == "none")
            root.clear();
        else if (setup == "links") {
            QVERIFY(writeRaw(dir.filePath("font.ttf")));
            QVERIFY(writeRaw(root + "/.hidden.ttf"));
            QVERIFY(makeLink(dir.filePath("font.ttf"), root + "/link.ttf"));
        }
        const Collected result = scanFolder(root);
        QCOMPARE(result.totalEvents, 1);
        QCOMPARE(result.total, 0);
        QVERIFY(result.batches.isEmpty());
    }

    void cancellationEndsTheStream_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancel after the first batch") << "first batch";
        QTest::newRow("token cancelled before the start") << "before";
        QTest::newRow("token cancelled while reading") << "token";
        QTest::newRow("stream dropped") << "dropped";
    }

    void cancellationEndsTheStream()
    {
        QFETCH(QString, how);
        const int width = FontScanner::width();
        const int count = width * FontScanner::chunkSize * 4;
        QTemporaryDir dir;
        for (int i = 0; i < count; ++i)
            QVERIFY(writeRaw(dir.filePath(QStringLiteral("font%1.ttf").arg(i))));

        auto calls = std::make_shared<std::atomic<int>>(0);
        auto reader = [calls](const QString &) -> QList<FontRecord> {
            ++*calls;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
            return {};
        };
        CancellationToken token;
        if (how == "before")
            token.cancel();
        std::optional<ScanStream> stream(FontScanner::scan(dir.path(), {}, token, reader));

        int batches = 0;
        if (how == "first batch" || how == "token") {
            std::optional<ScanEvent> event = stream->next();
            QVERIFY(event && event->isTotal());
            QCOMPARE(event->total, count);
            event = stream->next();
            QVERIFY(event && event->isBatch());
            if (how == "token")
                std::thread([token] { token.cancel(); }).join();
            else
                stream->cancel();
        }
        if (how == "dropped") {
            QTRY_VERIFY_WITH_TIMEOUT(calls->load() > 0, TestSupport::waitMs);
            stream.reset();
            // Running chunks finish, as soon as a busy machine lets them;
            // then nothing more is read: the count holds still.
            int settled = -1;
            QElapsedTimer settling;
            settling.start();
            while (calls->load() != settled && settling.elapsed() < TestSupport::waitMs) {
                settled = calls->load();
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            QCOMPARE(calls->load(), settled);
            QVERIFY(settled < count);
            return;
        }
        // No event after the cancellation, and the stream ends.
        QElapsedTimer timer;
        timer.start();
        while (stream->next())
            ++batches;
        QCOMPARE(batches, 0);
        QVERIFY(timer.elapsed() < TestSupport::waitMs);
        // No chunk is taken up once the cancellation is seen: at most the
        // chunks in flight (and one taken up just before) were read.
        if (how == "before")
            QCOMPARE(calls->load(), 0);
        else
            QVERIFY2(calls->load() <= (2 * width + 1) * FontScanner::chunkSize, qPrintable(QString::number(*calls)));
    }

    void filesAndFoldersVanishingDuringTheScan()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        std::atomic<bool> stop{false};
        // Folders come and go while the walk lists them.
        std::thread churn([&] {
            int round = 0;
            while (!stop) {
                const QString folder = root + QStringLiteral("/churn%1").arg(round % 5);
                for (int i = 0; i < 20; ++i)
                    writeRaw(folder + QStringLiteral("/deep/f%1.ttf").arg(i));
                QDir(folder).removeRecursively();
                ++round;
            }
        });
        for (int i = 0; i < 300; ++i)
            QVERIFY(writeRaw(root + QStringLiteral("/stable/s%1.ttf").arg(i)));

        for (int run = 0; run < 20; ++run) {
            const Collected result = scanFolder(root);
            QCOMPARE(result.totalEvents, 1);
            const QList<ScannedFile> files = result.files();
            QCOMPARE(files.size(), result.total);
            const QStringList paths = result.paths();
            QCOMPARE(QSet<QString>(paths.cbegin(), paths.cend()).size(), paths.size());
            QVERIFY(result.total >= 300);
        }
        stop = true;
        churn.join();

        // Files deleted after the walk are still reported, without faces.
        auto reader = [root](const QString &path) -> QList<FontRecord> {
            QDir(root + "/stable").removeRecursively();
            return QFileInfo::exists(path) ? QList<FontRecord>{fakeRecord(path)} : QList<FontRecord>{};
        };
        const Collected result = scanFolder(root, {}, reader);
        QCOMPARE(result.files().size(), 300);
        for (const ScannedFile &file : result.files())
            QVERIFY(file.entry.records.isEmpty());
    }

    void symbolicLinkLoopsEnd()
    {
        QTemporaryDir dir;
        const QString root = dir.path();
        QVERIFY(writeRaw(root + "/top.ttf"));
        QVERIFY(writeRaw(root + "/a/b/deep.otf"));
        QVERIFY(makeLink(".", root + "/self"));
        QVERIFY(makeLink("..", root + "/a/up"));
        QVERIFY(makeLink("../..", root + "/a/b/back"));
        QVERIFY(makeLink(root + "/c2", root + "/c1"));
        QVERIFY(makeLink(root + "/c1", root + "/c2"));
        QVERIFY(makeLink(root + "/nowhere", root + "/dangling.ttf"));

        const Collected result = scanFolder(root);
        QCOMPARE(result.paths(), (QStringList{root + "/a/b/deep.otf", root + "/top.ttf"}));
    }

    void namesThatAreNotUtf8AreSkipped()
    {
        QTemporaryDir dir;
        const QByteArray root = QFile::encodeName(dir.path());
        auto create = [](const QByteArray &path) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
            return fd >= 0 && ::close(fd) == 0;
        };
        QVERIFY(create(root + "/bad\xff.ttf"));
        QCOMPARE(::mkdir((root + "/folder\xfe").constData(), 0755), 0);
        QVERIFY(create(root + "/folder\xfe/inside.ttf"));
        QVERIFY(create(root + "/ok-\xc3\xbc.ttf"));
        QVERIFY(!FontRecord::isRepresentablePath(root + "/bad\xff.ttf"));

        qputenv("FL_SCAN_LOG", "");
        Collected result;
        const QByteArray trace = TestSupport::captureStandardError([&] { result = scanFolder(dir.path()); });
        qunsetenv("FL_SCAN_LOG");
        QCOMPARE(result.paths(), QStringList{dir.filePath(QString::fromUtf8("ok-\xc3\xbc.ttf"))});
        QCOMPARE(result.total, 1);
        QVERIFY2(trace.contains("SCAN skip name not UTF-8: " + root + "/bad\\xFF.ttf\n"), trace.constData());
        QVERIFY2(trace.contains("SCAN skip name not UTF-8: " + root + "/folder\\xFE\n"), trace.constData());

        // Without the variable nothing is written.
        QCOMPARE(TestSupport::captureStandardError([&] { scanFolder(dir.path()); }), QByteArray());

        // QTemporaryDir cannot remove names it cannot decode.
        ::unlink((root + "/bad\xff.ttf").constData());
        ::unlink((root + "/folder\xfe/inside.ttf").constData());
        ::rmdir((root + "/folder\xfe").constData());
    }

    void fakeBlockedFolders_data()
    {
        QTest::addColumn<QString>("folder"); // below the temporary folder
        QTest::addColumn<QString>("blocked"); // likewise; "<unset>", "<empty>"
        QTest::addColumn<bool>("readable");
        QTest::newRow("not set") << "Fonts" << "<unset>" << true;
        QTest::newRow("the folder itself") << "Fonts" << "Fonts" << false;
        QTest::newRow("with a trailing slash") << "Fonts" << "Fonts/" << false;
        QTest::newRow("a folder below") << "Fonts/sub" << "Fonts" << false;
        QTest::newRow("a folder above") << "Fonts" << "Fonts/sub" << true;
        QTest::newRow("a sibling with a longer name") << "Fonts Old" << "Fonts" << true;
        QTest::newRow("empty value blocks everything") << "Fonts" << "<empty>" << false;
        QTest::newRow("missing folder is readable") << "Missing" << "<unset>" << true;
    }

    void fakeBlockedFolders()
    {
        QFETCH(QString, folder);
        QFETCH(QString, blocked);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        for (const char *name : {"Fonts/sub", "Fonts Old"})
            QVERIFY(QDir().mkpath(dir.filePath(name)));
        if (blocked == "<empty>")
            qputenv("FL_FAKE_BLOCKED", "");
        else if (blocked != "<unset>")
            qputenv("FL_FAKE_BLOCKED", QFile::encodeName(dir.filePath(blocked)));
        const bool result = FontScanner::isReadable(dir.filePath(folder));
        qunsetenv("FL_FAKE_BLOCKED");
        QCOMPARE(result, readable);
    }

    void foldersWithoutPermissionAsANormalUser()
    {
        FL_RUN_UNPRIVILEGED();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString root = dir.path();
        for (const char *name : {"open/a.ttf", "locked/b.ttf", "open/inner-locked/c.ttf", "lockedroot/d.ttf"})
            QVERIFY(writeRaw(root + '/' + name));
        const QStringList locked{root + "/locked", root + "/open/inner-locked", root + "/lockedroot"};
        for (const QString &folder : locked)
            QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0000), 0);
        const auto unlock = qScopeGuard([&] {
            for (const QString &folder : locked)
                ::chmod(QFile::encodeName(folder).constData(), 0700);
        });

        QVERIFY(!FontScanner::isReadable(root + "/locked"));
        QVERIFY(!FontScanner::isReadable(root + "/lockedroot"));
        QVERIFY(FontScanner::isReadable(root + "/open"));
        QVERIFY(FontScanner::isReadable(root + "/gone"));
        // Unreadable folders inside a scan are passed over.
        const Collected whole = scanFolder(root);
        QCOMPARE(whole.paths(), QStringList{root + "/open/a.ttf"});
        QCOMPARE(whole.total, 1);
        const Collected inLocked = scanFolder(root + "/lockedroot");
        QCOMPARE(inLocked.total, 0);
        QVERIFY(inLocked.batches.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFontScanner)
#include "TestFontScanner.moc"
