// The metadata cache: its file format and round trip, what a commit drops
// and keeps (given the scan's files by path or in batches), unreadable and newer files, the sweep of stale files, the one
// delayed write after a burst of changes, and failed or interrupted writes.
#include "fontfiles/FontCache.h"

#include "TestSupport.h"

#include "fontfiles/FontFamily.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <functional>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

// Default upper bound for every polling helper below; a slow or sanitizer build gets the whole of
// TestSupport::waitMs before a check counts as failed.
constexpr std::chrono::milliseconds kWait{TestSupport::waitMs};

namespace {

// Gives an empty array when the file cannot be opened, so a missing cache file and an empty one
// read the same to the callers.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, so a file can be placed in a cache folder that does not exist
// yet; false on a failed open or a short write.
bool writeRaw(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Fills every field with a value other than its default, so a round trip that drops or mangles any
// one field makes the comparison fail. The id comes from makeId on the same path and name, as a
// scan's record would.
FontRecord record(const QString &path, const QString &postScriptName)
{
    FontRecord r;
    r.url = path;
    r.postScriptName = postScriptName;
    r.id = FontRecord::makeId(path, postScriptName);
    r.familyName = QStringLiteral("Veltrum");
    r.styleName = QStringLiteral("Bold Italic");
    r.axes = {VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400}};
    r.scripts = {Script::fromRawValue(QStringLiteral("latin")).value(),
                 Script::fromRawValue(QStringLiteral("cyrillic")).value()};
    r.weight = 0.4;
    r.width = -0.2;
    r.isItalic = true;
    r.designer = QStringLiteral("Ada Lindqvist");
    r.license = License::fromRawValue(QStringLiteral("Open Font License")).value();
    r.styleFromFile = StyleClass::fromRawValue(QStringLiteral("Serif")).value();
    r.styleSmart = StyleClass::fromRawValue(QStringLiteral("Slab")).value();
    return r;
}

// One file with a single face; size 1000 is the value that readsWhatAJsonWriterWrote rewrites as
// 1e3. The default time has a millisecond part, so a format that kept whole seconds would fail the
// round trip.
CachedFile entry(const QString &path, qint64 size = 1000, qint64 msecs = 1700000000123)
{
    return {QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), size, {record(path, QStringLiteral("Veltrum-Bold"))}};
}

// Each path gets the same default entry; a repeated path collapses into one hash key.
QHash<QString, CachedFile> entriesFor(const QStringList &paths)
{
    QHash<QString, CachedFile> entries;
    for (const QString &path : paths)
        entries.insert(path, entry(path));
    return entries;
}

// QHash iteration order is unspecified, so key lists are sorted before they are compared.
QStringList sortedKeys(const QHash<QString, CachedFile> &entries)
{
    QStringList keys = entries.keys();
    keys.sort();
    return keys;
}

// `scanned` as a scan reports it: in batches of two, an entry equal to the
// snapshot's counting as reused from it.
QList<QList<ScannedFile>> inBatches(const QHash<QString, CachedFile> &scanned, const QHash<QString, CachedFile> &snapshot)
{
    // Three scanned files, for example, become one batch of two and one of one, in the hash's
    // iteration order.
    QList<QList<ScannedFile>> batches;
    for (auto it = scanned.cbegin(); it != scanned.cend(); ++it) {
        if (batches.isEmpty() || batches.last().size() == 2)
            batches.append(QList<ScannedFile>());
        const auto cached = snapshot.constFind(it.key());
        // The reused flag needs both the key in the snapshot and an equal value; a changed size or
        // date marks the file as scanned anew.
        batches.last().append({it.key(), it.value(), cached != snapshot.cend() && *cached == it.value()});
    }
    return batches;
}

// Reads the file at the cache's own file name; an undecodable file gives no value rather than a
// partial hash.
std::optional<QHash<QString, CachedFile>> readCacheFile(const QString &directory)
{
    return FontCache::decode(fileBytes(directory + '/' + FontCache::fileName()));
}


// Waits (at most `limit`) until the cache file's entries pass `check`.
bool waitForFile(const QString &directory, const std::function<bool(const QHash<QString, CachedFile> &)> &check,
                 std::chrono::milliseconds limit = kWait)
{
    // Polls every 10 ms and decodes anew each time, so a file caught half written or not yet
    // present fails the check and is simply read again.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < limit.count()) {
        const auto entries = readCacheFile(directory);
        if (entries && check(*entries))
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// Inside TestSupport::captureStandardError(): waits (at most `limit`) until
// something was written to standard error, which then is the capture's file.
bool waitForStandardError(std::chrono::milliseconds limit = kWait)
{
    QElapsedTimer timer;
    timer.start();
    struct stat st;
    // Polls the size of whatever descriptor 2 refers to; inside the capture that is a fresh file,
    // so a size above zero means a report was written.
    while (::fstat(STDERR_FILENO, &st) == 0 && st.st_size == 0) {
        if (timer.elapsed() >= limit.count())
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Waits (at most `limit`) until the cache file holds `count` entries.
bool waitForFile(const QString &directory, qsizetype count, std::chrono::milliseconds limit = kWait)
{
    // Checks the number of entries only, not their content.
    return waitForFile(directory, [count](const QHash<QString, CachedFile> &entries) { return entries.size() == count; },
                       limit);
}

} // namespace

// Each slot builds its own FontCache on a temporary folder; the second constructor argument is the
// delay before a write, and slots that must see a file use 0 ms or poll for it, since a pending
// write is dropped when the cache is destroyed.
class TestFontCache : public QObject
{
    Q_OBJECT

private slots:
    void firstCommitCreatesTheFileAndFolder()
    {
        // The data folder lies two levels below the temporary one, so creating it needs every
        // missing parent made.
        QTemporaryDir dir;
        const QString folder = dir.filePath("data/Fontlark");
        FontCache cache(folder, 100ms);
        QVERIFY(cache.snapshot().isEmpty());
        // Constructing the cache creates nothing on disk; the folder appears with the first write.
        QVERIFY(!QFileInfo::exists(folder));

        cache.commit(entriesFor({"/fonts/a.ttf"}), {"/fonts"}, true);
        QVERIFY(waitForFile(folder, 1));
        // The file name carries the format version, so a reader of another version never opens
        // this file.
        QCOMPARE(cache.filePath(), folder + "/font-metadata-v18.json");
    }

    void roundTripKeepsEveryField()
    {
        QTemporaryDir dir;
        QHash<QString, CachedFile> entries;
        // Paths that need escaping in JSON and in the records' file URLs.
        const QString tricky = QString::fromUtf8("/home/u/Fonts/Crème #1 100% \"quoted\" \\ back.ttf");
        entries.insert(tricky, entry(tricky, 5000000000, 1700000000123));
        // -86400500 ms is 86400.5 s before 1970; it must come back with its half second and its
        // sign.
        entries.insert("/f/old.ttf", entry("/f/old.ttf", 0, -86400500));           // before 1970
        entries.insert("/f/ref.ttf", entry("/f/ref.ttf", 7, 978307199999));        // just before 2001
        // An entry with the distant-past date and no faces must survive too; such an entry has no
        // record to take a path from.
        entries.insert("/f/nodate.ttf", {FontFamily::distantPast(), 0, {}});       // no date, no faces
        CachedFile collection = entry("/f/trio.ttc");
        collection.records.append(record("/f/trio.ttc", QStringLiteral("Trio-Italic")));
        entries.insert("/f/trio.ttc", collection);
        {
            // The block destroys this cache before the reload; waiting for the file first matters
            // because a pending write is not done at destruction.
            FontCache cache(dir.path(), 0ms);
            cache.commit(entries, {}, false);
            QVERIFY(waitForFile(dir.path(), entries.size()));
        }
        // Built without a delay argument; only the read at load matters here.
        FontCache reloaded(dir.path());
        QCOMPARE(reloaded.snapshot(), entries);

        // The file itself: compact, dates in seconds since 2001 with their
        // fraction, sizes as integers, the faces in their record form.
        const QByteArray bytes = fileBytes(dir.filePath(FontCache::fileName()));
        // No newline and no ": " means no indentation or spacing, as a compact writer produces.
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(!bytes.contains(": "));
        const QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QCOMPARE(object.size(), entries.size());
        const QJsonObject stored = object.value(tricky).toObject();
        QCOMPARE(stored.keys(), (QStringList{"modified", "records", "size"}));
        // 1700000000123 ms is 1700000000.123 s; minus the 978307200 s offset the file stores
        // 721692800.123.
        QCOMPARE(stored.value("modified").toDouble(), 1700000000.123 - 978307200);
        QVERIFY(bytes.contains("\"size\":5000000000"));
        QCOMPARE(stored.value("records").toArray().first().toObject(), entries.value(tricky).records.first().toJson());
        // -86400.5 - 978307200 gives -978393600.5, so negative values keep their fraction as well.
        QCOMPARE(object.value("/f/old.ttf").toObject().value("modified").toDouble(), -86400.5 - 978307200);
        // The distant-past date is stored as this fixed number of seconds, not as a missing
        // member.
        QCOMPARE(object.value("/f/nodate.ttf").toObject().value("modified").toDouble(), -63114076800.0);
    }

    // The file is written by hand, not through a JSON document: it must say
    // what the record form says, for texts that need escaping too.
    void writtenFileIsTheRecordForm()
    {
        QHash<QString, CachedFile> entries;
        // Quote, backslash, non-ASCII letter, parentheses, # and % in the key itself test the
        // escaping of object names.
        const QString path = QString::fromUtf8("/f/A \"q\" \\ \xC3\xA9 (1) #2 100%.ttf");
        CachedFile file = entry(path, 42, 1700000000500);
        FontRecord &face = file.records.first();
        // A tab, a newline and a control character must come out as JSON escapes; the non-BMP
        // character needs a surrogate pair or raw UTF-8 that the parser accepts.
        face.familyName = QString::fromUtf8("Tab\tLine\nCtl\x01 \xF0\x9F\x98\x80 \xE5\xAD\x97");
        face.designer = QStringLiteral("Quote \" and \\ slash /");
        // 0.1 + 0.2 is not exactly 0.3, so the writer must print enough digits for the parsed
        // double to equal the record's.
        face.weight = 0.1 + 0.2;
        // A tiny negative value typically needs exponent notation; the comparison with toJson
        // shows whether it parses to the same double.
        face.width = -1e-7;
        // The largest tag value and extreme bounds check that numbers at the edges of their range
        // are written as parseable JSON.
        face.axes.append(VariationAxis{0xFFFFFFFFu, QStringLiteral("Last"), -1e300, 1e300, 0});
        entries.insert(path, file);
        // 978307200000 ms is exactly the offset, so this entry's stored date is zero.
        entries.insert("/f/empty.ttf", {QDateTime::fromMSecsSinceEpoch(978307200000, Qt::UTC), 0, {}});

        const QByteArray bytes = FontCache::encode(entries);
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(bytes, &error).object();
        // The parse error is checked separately so a malformed output is reported as such rather
        // than as a missing member.
        QCOMPARE(error.error, QJsonParseError::NoError);
        QCOMPARE(object.size(), 2);
        const QJsonObject stored = object.value(path).toObject();
        QCOMPARE(stored.value("modified").toDouble(), 1700000000.5 - 978307200);
        QCOMPARE(stored.value("size").toInteger(), 42);
        QCOMPARE(stored.value("records").toArray().size(), 1);
        QCOMPARE(stored.value("records").toArray().first().toObject(), face.toJson());
        const QJsonObject empty = object.value("/f/empty.ttf").toObject();
        // The default of -1 tells a stored 0 apart from a member that is missing.
        QCOMPARE(empty.value("modified").toDouble(-1), 0.0);
        QCOMPARE(empty.value("records").toArray(), QJsonArray());
        // Decoding the hand-written bytes must give back the same hash, closing the loop that the
        // member checks only sampled.
        QVERIFY(FontCache::decode(bytes) == entries);
    }

    // Files written by earlier versions (through a JSON document, members
    // in any order, with white space) read as they did.
    void readsWhatAJsonWriterWrote()
    {
        // Two files, one with a non-ASCII path; the first gets a second face below, so a record
        // list longer than one is read too.
        QHash<QString, CachedFile> entries = entriesFor({"/f/a.ttf", QString::fromUtf8("/f/\xC3\xA9 b.otf")});
        CachedFile &collection = entries["/f/a.ttf"];
        collection.records.append(record("/f/a.ttf", "Veltrum-Light"));
        QJsonObject object;
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            QJsonArray records;
            for (const FontRecord &r : it->records)
                records.append(r.toJson());
            // Members inserted in another order than the writer uses, and the size as a double, as
            // a generic JSON writer would store it.
            object.insert(it.key(), QJsonObject{{"size", double(it->size)},
                                                {"records", records},
                                                {"modified", (it->modified.toMSecsSinceEpoch() - 978307200000) / 1000.0}});
        }
        // Indented output adds newlines and spaces between members, which the reader has to skip.
        const QByteArray indented = QJsonDocument(object).toJson(QJsonDocument::Indented);
        QVERIFY(FontCache::decode(indented) == entries);
        // Sizes written with an exponent or a zero fraction are whole numbers too.
        QByteArray exponent = QJsonDocument(object).toJson(QJsonDocument::Compact);
        // Every default entry has size 1000, so this rewrites each size in exponent form; the
        // decoded value must still equal the integer 1000.
        exponent.replace("\"size\":1000", "\"size\":1e3");
        QVERIFY(FontCache::decode(exponent) == entries);
        // Text after the top-level object makes the whole file unreadable, not just ignored.
        QVERIFY(!FontCache::decode(indented + " {}"));
    }

    // A large file is read, parsed and decoded in pieces cut between
    // entries, on several threads: the pieces together must be the file,
    // also when names end in the bytes that end an entry (a cut there is
    // refused) and when a bad entry lies deep in a later piece.
    void largeFileReadsInPieces_data()
    {
        // The designer text is repeated in every face, so its bytes appear throughout the file.
        QTest::addColumn<QString>("designer");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("plain") << QStringLiteral("Ada Lindqvist") << false;
        // A designer ending in "]}," repeats, inside a string, bytes that also close an entry.
        QTest::newRow("names ending like an entry") << QStringLiteral("Ada]},") << false;
        // The same entries as plain, but one late size member is made invalid.
        QTest::newRow("a bad entry near the end") << QStringLiteral("Ada Lindqvist") << true;
    }

    void largeFileReadsInPieces()
    {
        QFETCH(QString, designer);
        QFETCH(bool, damaged);
        QHash<QString, CachedFile> entries;
        // 12000 entries spread over 40 folders give a file well over the size that is read in
        // pieces.
        for (int i = 0; i < 12000; ++i) {
            const QString path = QStringLiteral("/f/%1/Face %2.ttf").arg(i % 40).arg(i);
            CachedFile file = entry(path, 1000 + i, 1700000000123 + i * 1000LL);
            file.records.first().designer = designer;
            // Every seventh file gets a second face and every eleventh has none, so entries of
            // different lengths sit side by side; i = 0 and other multiples of 77 get the face and
            // then lose both.
            if (i % 7 == 0)
                file.records.append(record(path, QStringLiteral("Veltrum-Light")));
            if (i % 11 == 0)
                file.records.clear();
            entries.insert(path, file);
        }
        QByteArray bytes = FontCache::encode(entries);
        // 4 << 20 is 4194304 bytes; the check ensures the file is large enough for the piecewise
        // read.
        QVERIFY(bytes.size() > 4 << 20);
        if (damaged) {
            // The last size member sits near the end of the file, in a late piece.
            const qsizetype at = bytes.lastIndexOf("\"size\":");
            QVERIFY(at > 0);
            // A quote now opens a string at that size, and the quote inserted before the next
            // comma closes it, so the entry no longer decodes.
            bytes.replace(at, 7, "\"size\":\"");
            bytes.insert(bytes.indexOf(',', at), '"');
        }

        const auto fromBytes = FontCache::decode(bytes);
        QTemporaryDir dir;
        QVERIFY(writeRaw(dir.filePath(FontCache::fileName()), bytes));
        // The same bytes go through the loading path as well as through decode, so both readers
        // are held to the same result.
        const QHash<QString, CachedFile> fromFile = FontCache(dir.path()).snapshot();
        if (damaged) {
            // One bad entry rejects the whole file: no partial hash from the good pieces.
            QVERIFY(!fromBytes);
            // The load turns the rejected file into an empty cache.
            QVERIFY(fromFile.isEmpty());
        } else {
            QVERIFY(fromBytes);
            QVERIFY(*fromBytes == entries);
            QVERIFY(fromFile == entries);
        }
    }

    // Faces of many files repeat the same family, style and designer names:
    // the decoded records hold one copy of each.
    void decodedRecordsShareRepeatedTexts()
    {
        // Two files whose faces carry equal family, style and designer texts, decoded from one
        // encoded file.
        const auto decoded = FontCache::decode(FontCache::encode(entriesFor({"/f/a.ttf", "/f/b.ttf"})));
        QVERIFY(decoded);
        const FontRecord a = decoded->value("/f/a.ttf").records.first();
        const FontRecord b = decoded->value("/f/b.ttf").records.first();
        // Equal data pointers show the two strings share one buffer, not merely equal content.
        QCOMPARE(a.familyName.constData(), b.familyName.constData());
        QCOMPARE(a.designer.constData(), b.designer.constData());
        // The record's url shares its buffer with the hash key of its entry.
        QCOMPARE(a.url.constData(), decoded->find("/f/a.ttf").key().constData());
    }

    // A PostScript name that ends its id after "#" is read as that end of
    // the id; any other id leaves the name its own. Either way the name
    // reads back as written and outlives the id.
    void decodedNameIsTheEndOfItsId_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("sharesId");
        // The name follows "#" at the end of the id, so it can point into the id's buffer.
        QTest::newRow("path and name") << QStringLiteral("/f/a.ttf#Veltrum-Bold") << QStringLiteral("Veltrum-Bold") << true;
        QTest::newRow("id of another name") << QStringLiteral("/f/a.ttf#Veltrum-Light") << QStringLiteral("Veltrum-Bold") << false;
        // The id ends with the name's characters, but they are not preceded by "#", so no sharing
        // is expected.
        QTest::newRow("ends in the name, not after #") << QStringLiteral("/f/a.ttf#Veltrum-Bold") << QStringLiteral("Bold") << false;
        QTest::newRow("name alone") << QStringLiteral("Veltrum-Bold") << QStringLiteral("Veltrum-Bold") << false;
        // The id is "#" plus the name, which still counts as the name after "#".
        QTest::newRow("# and the name") << QStringLiteral("#Veltrum-Bold") << QStringLiteral("Veltrum-Bold") << true;
        // The table expects no sharing for this non-ASCII name even though it follows "#".
        QTest::newRow("non-ASCII name") << QString::fromUtf8("/f/a.ttf#Cr\xC3\xA8me") << QString::fromUtf8("Cr\xC3\xA8me") << false;
        // The id's text differs from the name's, so the name is its own string.
        QTest::newRow("Latin-1 look-alike") << QString::fromUtf8("/f/a.ttf#Cr\xC3\x83\xC2\xA8me") << QString::fromUtf8("Cr\xC3\xA8me") << false;
    }

    void decodedNameIsTheEndOfItsId()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(bool, sharesId);
        // The record's id and name are overwritten after entriesFor, so the id need not match what
        // makeId would give.
        QHash<QString, CachedFile> entries = entriesFor({"/f/a.ttf"});
        FontRecord &written = entries["/f/a.ttf"].records.first();
        written.id = id;
        written.postScriptName = name;
        auto decoded = FontCache::decode(FontCache::encode(entries));
        QVERIFY(decoded);
        // Whatever sharing is chosen, the decoded hash must equal the written one.
        QVERIFY(*decoded == entries);
        FontRecord read = decoded->value("/f/a.ttf").records.first();
        // Dropping the decoded hash leaves this record as the only holder of its strings.
        decoded.reset();
        const QString &readId = read.id;
        // With the 21-character id "/f/a.ttf#Veltrum-Bold" and the 12-character name, sharing
        // means the name's data starts 9 characters into the id's data.
        QCOMPARE(read.postScriptName.constData() == readId.constData() + readId.size() - name.size(), sharesId);
        // Clearing and squeezing the id drops its buffer from this record; the name must still
        // read correctly afterwards.
        read.id.clear();
        read.id.squeeze();
        QCOMPARE(read.postScriptName, name);
        // Appending must change only the name, leaving its result readable as a normal owned
        // string.
        read.postScriptName.append(QLatin1Char('!'));
        QCOMPARE(read.postScriptName, name + QLatin1Char('!'));
    }

    // A scan that found every file as it was changes nothing: no write.
    void nothingIsWrittenWhenNothingChanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("batches");
        // Every case runs twice, once with the scan given by path and once in batches with reuse
        // flags.
        for (const bool batches : {false, true}) {
            const QString form = batches ? QStringLiteral(", in batches") : QString();
            QTest::newRow(qPrintable("same entries, complete" + form)) << "none" << false << batches;
            QTest::newRow(qPrintable("equal copies of the entries" + form)) << "copies" << false << batches;
            QTest::newRow(qPrintable("a file changed" + form)) << "changed" << true << batches;
            QTest::newRow(qPrintable("a file gone" + form)) << "gone" << true << batches;
            QTest::newRow(qPrintable("a file added" + form)) << "added" << true << batches;
        }
    }

    void nothingIsWrittenWhenNothingChanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, written);
        QFETCH(bool, batches);
        QTemporaryDir dir;
        const QStringList paths{"/V/Fonts/a.ttf", "/V/Fonts/b.ttf", "/V/Fonts/sub/c.ttf"};
        // The file is written directly, so the cache starts from a loaded file without having
        // written anything itself.
        QVERIFY(writeRaw(dir.filePath(FontCache::fileName()), FontCache::encode(entriesFor(paths))));

        // A 0 ms delay means any write the commit schedules happens at once.
        FontCache cache(dir.path(), 0ms);
        const QHash<QString, CachedFile> snapshot = cache.snapshot();
        QHash<QString, CachedFile> scanned = snapshot;
        if (change == "copies")
            scanned = entriesFor(paths);
        else if (change == "changed")
            scanned["/V/Fonts/b.ttf"] = entry("/V/Fonts/b.ttf", 99);
        else if (change == "gone")
            scanned.remove("/V/Fonts/sub/c.ttf");
        else if (change == "added")
            scanned.insert("/V/Fonts/d.ttf", entry("/V/Fonts/d.ttf"));
        // Set while the commit runs, so the cache writes its trace lines to standard error, where
        // they are captured.
        qputenv("FL_SCAN_LOG", "1");
        bool landed = false;
        const QByteArray trace = TestSupport::captureStandardError([&] {
            if (batches)
                cache.commit(inBatches(scanned, snapshot), snapshot, {"/V/Fonts"}, true);
            else
                cache.commit(scanned, {"/V/Fonts"}, true);
            // A write due is waited for (a sanitizer build on a busy machine
            // can take longer than any fixed pause); one not due is given
            // the time to happen.
            if (written) {
                // The file has to hold exactly the scanned entries, not just the right count.
                landed = waitForFile(dir.path(), [&](const QHash<QString, CachedFile> &entries) { return entries == scanned; });
            } else {
                // A fixed pause, since an absent write cannot be waited for; 300 ms is long at a 0
                // ms delay.
                std::this_thread::sleep_for(300ms);
                landed = true;
            }
        });
        qunsetenv("FL_SCAN_LOG");
        QVERIFY(landed);
        // A "CACHE flush" line appears only when a write took place.
        QCOMPARE(trace.contains("CACHE flush"), written);
        // Without a write the file still holds the entries loaded at the start, which equal the
        // scan in the unchanged cases.
        QCOMPARE(sortedKeys(*readCacheFile(dir.path())), sortedKeys(scanned));
    }

    void commitDropsOnlyWhatACompleteScanNoLongerFound_data()
    {
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<QStringList>("kept");

        // "Fonts2" and "Fonts Old" share the root's text as a prefix but are other folders; a
        // plain string prefix test would drop them.
        const QStringList before{"/V/T/Fonts/x.ttf", "/V/T/Fonts/sub/y.otf", "/V/T/Fonts2/z.ttf",
                                 "/V/T/Fonts Old/w.ttf", "/Other/o.ttf"};
        QTest::newRow("complete") << QStringList{"/V/T/Fonts"} << true
                                  << QStringList{"/Other/o.ttf", "/V/T/Fonts Old/w.ttf", "/V/T/Fonts2/z.ttf"};
        QTest::newRow("root with a trailing slash")
            << QStringList{"/V/T/Fonts/"} << true
            << QStringList{"/Other/o.ttf", "/V/T/Fonts Old/w.ttf", "/V/T/Fonts2/z.ttf"};
        QTest::newRow("several roots") << QStringList{"/V/T/Fonts", "/Other"} << true
                                       << QStringList{"/V/T/Fonts Old/w.ttf", "/V/T/Fonts2/z.ttf"};
        // The root folder covers every path, so only the scanned files remain.
        QTest::newRow("the root folder") << QStringList{"/"} << true << QStringList{};
        // A root nested inside another adds nothing; the outer one decides what is dropped.
        QTest::newRow("a root inside another") << QStringList{"/V/T/Fonts/sub", "/V/T/Fonts"} << true
                                               << QStringList{"/Other/o.ttf", "/V/T/Fonts Old/w.ttf", "/V/T/Fonts2/z.ttf"};
        // An incomplete scan drops nothing, even under its root.
        QTest::newRow("incomplete") << QStringList{"/V/T/Fonts"} << false << before;
        // A complete scan with no roots has no folder to drop from.
        QTest::newRow("complete without roots") << QStringList{} << true << before;
    }

    void commitDropsOnlyWhatACompleteScanNoLongerFound()
    {
        QFETCH(QStringList, roots);
        QFETCH(bool, complete);
        QFETCH(QStringList, kept);
        QTemporaryDir dir;
        // An hour's delay keeps any write away during the test; snapshot() reflects a commit at
        // once, before any write.
        FontCache cache(dir.path(), 1h);
        // No roots and not complete, so this commit only adds the five entries.
        cache.commit(entriesFor({"/V/T/Fonts/x.ttf", "/V/T/Fonts/sub/y.otf", "/V/T/Fonts2/z.ttf",
                                 "/V/T/Fonts Old/w.ttf", "/Other/o.ttf"}),
                     {}, false);

        // The scan found x.ttf again, changed, and a new file; they are there afterwards.
        QHash<QString, CachedFile> scanned{{"/V/T/Fonts/x.ttf", entry("/V/T/Fonts/x.ttf", 2222)},
                                           {"/V/T/Fonts/new.ttf", entry("/V/T/Fonts/new.ttf")}};
        cache.commit(scanned, roots, complete);
        const QHash<QString, CachedFile> after = cache.snapshot();

        QStringList expected = kept;
        // Scanned files are kept whatever the roots, so they are added to the expected list.
        for (const QString &path : scanned.keys())
            if (!expected.contains(path))
                expected.append(path);
        expected.sort();
        QCOMPARE(sortedKeys(after), expected);
        // The changed entry replaces the old one rather than being merged with it.
        QCOMPARE(after.value("/V/T/Fonts/x.ttf").size, 2222);
    }

    // A scan's files committed in batches, the reused ones taken from a
    // snapshot, leave the cache as the same files committed by path do, also
    // when another commit changed the cache after the snapshot was taken.
    void commitInBatchesActsAsCommitByPath_data()
    {
        QTest::addColumn<QString>("scan");
        QTest::addColumn<QStringList>("roots");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("changedMeanwhile");
        for (const bool meanwhile : {false, true}) {
            const QString after = meanwhile ? QStringLiteral(", cache changed meanwhile") : QString();
            const QStringList fonts{"/V/Fonts"};
            QTest::newRow(qPrintable("unchanged" + after)) << "unchanged" << fonts << true << meanwhile;
            QTest::newRow(qPrintable("a file changed" + after)) << "changed" << fonts << true << meanwhile;
            QTest::newRow(qPrintable("a file gone" + after)) << "gone" << fonts << true << meanwhile;
            QTest::newRow(qPrintable("a file added" + after)) << "added" << fonts << true << meanwhile;
            QTest::newRow(qPrintable("a file gone, incomplete" + after)) << "gone" << fonts << false << meanwhile;
            QTest::newRow(qPrintable("a file gone, several roots" + after))
                << "gone" << QStringList{"/V/Fonts", "/W"} << true << meanwhile;
        }
    }

    void commitInBatchesActsAsCommitByPath()
    {
        QFETCH(QString, scan);
        QFETCH(QStringList, roots);
        QFETCH(bool, complete);
        QFETCH(bool, changedMeanwhile);
        const QString a = "/V/Fonts/a.ttf", b = "/V/Fonts/b.ttf", c = "/V/Fonts/sub/c.ttf";
        QTemporaryDir byPathDir, inBatchesDir;
        // Two caches on separate folders, one given the scan by path and one in batches, both with
        // writes held back.
        FontCache byPath(byPathDir.path(), 1h), batched(inBatchesDir.path(), 1h);
        for (FontCache *cache : {&byPath, &batched})
            cache->commit(entriesFor({a, b, c, "/W/d.ttf"}), {}, false);

        const QHash<QString, CachedFile> snapshot = batched.snapshot();
        // The scan's entries are taken from the snapshot, so inBatches marks them reused unless a
        // case changes them.
        QHash<QString, CachedFile> scanned{{a, snapshot.value(a)}, {b, snapshot.value(b)}, {c, snapshot.value(c)}};
        if (scan == "changed")
            scanned[b] = entry(b, 99);
        else if (scan == "gone")
            scanned.remove(c);
        else if (scan == "added")
            scanned.insert("/V/Fonts/e.ttf", entry("/V/Fonts/e.ttf"));
        if (changedMeanwhile) {
            // Another scan of the folder: a.ttf changed and b.ttf gone.
            for (FontCache *cache : {&byPath, &batched})
                cache->commit({{a, entry(a, 7)}, {c, snapshot.value(c)}}, {"/V/Fonts"}, true);
        }

        byPath.commit(scanned, roots, complete);
        // The batched cache gets the snapshot that was taken before the change meanwhile, so its
        // reuse flags refer to the older state.
        batched.commit(inBatches(scanned, snapshot), snapshot, roots, complete);
        QCOMPARE(batched.snapshot(), byPath.snapshot());
        // The later commit decides: a holds the scanned value even where size 7 was committed in
        // between.
        QCOMPARE(batched.snapshot().value(a), scanned.value(a));
    }

    void unreadableFileCountsAsEmptyAndIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A valid file for two entries, used below cut in half.
        const QByteArray good = FontCache::encode(entriesFor({"/f/a.ttf", "/f/b.ttf"}));
        // Wraps one entry's JSON as the file's only member, so each row breaks one rule and
        // nothing else.
        auto withEntry = [](const QByteArray &json) { return "{\"/f/a.ttf\":" + json + "}"; };
        const QByteArray recordJson =
            QJsonDocument(record("/f/a.ttf", "A-Regular").toJson()).toJson(QJsonDocument::Compact);

        QTest::newRow("empty file") << QByteArray();
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("not JSON") << QByteArray("font cache\n");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("entry without size") << withEntry("{\"modified\":1,\"records\":[]}");
        // A size with a fraction is refused, while a whole number written as 1e3 is accepted.
        QTest::newRow("size with a fraction") << withEntry("{\"modified\":1,\"size\":12.5,\"records\":[]}");
        QTest::newRow("size as text") << withEntry("{\"modified\":1,\"size\":\"12\",\"records\":[]}");
        QTest::newRow("date as text") << withEntry("{\"modified\":\"2024\",\"size\":1,\"records\":[]}");
        // A value far outside what a date can hold must reject the file, not wrap around.
        QTest::newRow("date out of range") << withEntry("{\"modified\":1e300,\"size\":1,\"records\":[]}");
        QTest::newRow("records not a list") << withEntry("{\"modified\":1,\"size\":1,\"records\":{}}");
        // An unknown licence name cannot map to a License value, so the record and thereby the
        // file are rejected.
        QTest::newRow("unknown licence") << withEntry("{\"modified\":1,\"size\":1,\"records\":["
                                                      + QByteArray(recordJson).replace("Open Font License", "Beerware")
                                                      + "]}");
        // Renaming the id member leaves the record without its id.
        QTest::newRow("record without id") << withEntry("{\"modified\":1,\"size\":1,\"records\":["
                                                        + QByteArray(recordJson).replace("\"id\"", "\"ident\"")
                                                        + "]}");
        // A format with a version member is not this one.
        QTest::newRow("version member") << QByteArray("{\"version\":18,\"entries\":{}}");
    }

    void unreadableFileCountsAsEmptyAndIsReplaced()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(writeRaw(dir.filePath(FontCache::fileName()), bytes));
        // A 0 ms delay lets the replacement write below happen at once.
        FontCache cache(dir.path(), 0ms);
        // Every row reads as an empty cache: no partial entries from a damaged file.
        QVERIFY(cache.snapshot().isEmpty());

        cache.commit(entriesFor({"/f/new.ttf"}), {}, false);
        QVERIFY(waitForFile(dir.path(), 1));
        // The new file holds the committed entry only; nothing from the unreadable file survives.
        QCOMPARE(sortedKeys(*readCacheFile(dir.path())), QStringList{"/f/new.ttf"});
    }

    // Whatever stands where the file should be is never waited on nor read
    // without end; it goes aside, so that the next write can put a file there.
    void oddItemInPlaceOfTheFile_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : {"FIFO", "link to /dev/zero", "folder", "oversized"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void oddItemInPlaceOfTheFile()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(FontCache::fileName());
        // The helper places the odd item named by kind at the cache file's path.
        QVERIFY(TestSupport::placeOddItem(path, kind));
        FontCache cache(dir.path(), 0ms);
        QVERIFY(cache.snapshot().isEmpty());
        // Whatever stood there has been renamed with ".bad" appended; exists() follows a link, so
        // a moved link is also accepted through isSymLink().
        QVERIFY(QFileInfo(path + ".bad").exists() || QFileInfo(path + ".bad").isSymLink());

        cache.commit(entriesFor({"/f/new.ttf"}), {}, false);
        // With the path free again, the next commit writes a normal file there.
        QVERIFY(waitForFile(dir.path(), 1));
    }

    void unknownKeysAreIgnored()
    {
        QTemporaryDir dir;
        QJsonObject recordObject = record("/f/a.ttf", "A-Regular").toJson();
        recordObject.insert("colour", "blue");
        // An extra member in the entry and one in the record; neither may reject the file.
        const QJsonObject entryObject{{"modified", 1.5}, {"size", 10}, {"records", QJsonArray{recordObject}},
                                      {"checksum", "abc"}};
        QVERIFY(writeRaw(dir.filePath(FontCache::fileName()),
                         QJsonDocument(QJsonObject{{"/f/a.ttf", entryObject}}).toJson()));
        const QHash<QString, CachedFile> entries = FontCache(dir.path()).snapshot();
        QCOMPARE(entries.size(), 1);
        // 1.5 s plus the 978307200 s offset is 978307201.5 s, that is 978307201500 ms.
        QCOMPARE(entries.value("/f/a.ttf").modified,
                 QDateTime::fromMSecsSinceEpoch(978307201500, Qt::UTC));
        QCOMPARE(entries.value("/f/a.ttf").records, QList<FontRecord>{record("/f/a.ttf", "A-Regular")});
    }

    void firstLoadSweepsStaleFiles()
    {
        QTemporaryDir dir;
        // Unversioned names and hidden temporary files carrying the fontlark-tmp mark, for this
        // version and the one before.
        QStringList stale{"font-metadata.json", "measured-substyles.json", ".font-metadata-v18.json.fontlark-tmp-Ab12Cd",
                          ".font-metadata-v17.json.fontlark-tmp-Ab12Cd"};
        // Every older metadata version from 2 to 17.
        for (int v = 2; v <= 17; ++v)
            stale.append(QStringLiteral("font-metadata-v%1.json").arg(v));
        // Substyle files from version 2 to 21; version 22 is kept.
        for (int v = 2; v <= 21; ++v)
            stale.append(QStringLiteral("measured-substyles-v%1.json").arg(v));
        // A newer version, version 1, a backup, a visible name with a random-looking suffix and
        // unrelated files must all remain.
        const QStringList keptNames{"measured-substyles-v22.json", "user-substyles.json", "sources.json",
                                    "font-metadata-v19.json", "font-metadata-v1.json", "activated.json",
                                    "font-metadata-v18.json.bak", "font-metadata-v18.json.Ab12Cd", "notes.sb"};
        for (const QString &name : stale + keptNames)
            QVERIFY(writeRaw(dir.filePath(name), "{}"));
        // The current file must still load while the sweep runs.
        QVERIFY(writeRaw(dir.filePath(FontCache::fileName()), FontCache::encode(entriesFor({"/f/a.ttf"}))));

        FontCache cache(dir.path());
        QCOMPARE(sortedKeys(cache.snapshot()), QStringList{"/f/a.ttf"});

        // Hidden is needed to list the temporary names, which start with a dot.
        QStringList remaining = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        remaining.sort();
        QStringList expected = keptNames;
        expected.append(FontCache::fileName());
        expected.sort();
        // The folder holds exactly the kept names and the cache file; anything more or less fails.
        QCOMPARE(remaining, expected);
    }

    // Only what a write of ours left goes; a name no write of ours makes is
    // a person's, whatever it holds (issue 48: every item whose name held
    // ".sb-" went at every start, folders with all they held).
    void sweepTakesOnlyOwnLeftovers_data()
    {
        QTest::addColumn<QString>("name");
        // The folder gets a file and a subfolder inside, to show that nothing in it is touched.
        QTest::addColumn<bool>("folder"); // with a file and a subfolder inside
        QTest::addColumn<bool>("goes");
        QTest::newRow("own temporary file") << ".font-metadata-v18.json.fontlark-tmp-Ab12Cd" << false << true;
        QTest::newRow("the older version's temporary file") << ".font-metadata-v17.json.fontlark-tmp-Ab12Cd" << false
                                                             << true;
        QTest::newRow("older cache") << "font-metadata-v17.json" << false << true;
        QTest::newRow("a person's file") << "sources.json.sb-keep" << false << false;
        QTest::newRow("a person's folder") << "my.sb-fonts" << true << false;
        // A name made by another writer's temporary scheme is not ours, even with the current
        // file's name in front.
        QTest::newRow("another platform's temporary name") << "font-metadata-v18.json.sb-1a2b3c-x" << false << false;
        QTest::newRow("hidden") << ".sb-notes" << false << false;
        // The mark is ours, but without the leading dot it is not a name our writes produce.
        QTest::newRow("our mark, not our name") << "font-metadata-v18.json.fontlark-tmp-Ab12Cd" << false << false;
    }
    void sweepTakesOnlyOwnLeftovers()
    {
        QFETCH(QString, name);
        QFETCH(bool, folder);
        QFETCH(bool, goes);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        if (folder) {
            QVERIFY(QDir().mkpath(path + "/sub"));
            QVERIFY(writeRaw(path + "/Font.ttf", "font"));
            QVERIFY(writeRaw(path + "/sub/Other.ttf", "font"));
        } else {
            QVERIFY(writeRaw(path, "{}"));
        }
        FontCache cache(dir.path());
        // The check follows a snapshot() call, so a load has run before the folder is looked at.
        cache.snapshot();
        // A swept name is gone entirely; a kept one still exists.
        QCOMPARE(QFileInfo::exists(path), !goes);
        if (folder) {
            // A kept folder keeps its contents byte for byte.
            QCOMPARE(fileBytes(path + "/Font.ttf"), QByteArray("font"));
            QCOMPARE(fileBytes(path + "/sub/Other.ttf"), QByteArray("font"));
        }
    }

    void newerVersionFileIsLeftAlone()
    {
        QTemporaryDir dir;
        const QByteArray newer = "{\"version\":19}";
        // A newer version's file, under its own name, beside where this version writes.
        QVERIFY(writeRaw(dir.filePath("font-metadata-v19.json"), newer));
        FontCache cache(dir.path(), 0ms);
        // The newer file is not read as this version's cache.
        QVERIFY(cache.snapshot().isEmpty());
        cache.commit(entriesFor({"/f/a.ttf"}), {}, false);
        QVERIFY(waitForFile(dir.path(), 1));
        // Writing our own file leaves the newer one's bytes as they were.
        QCOMPARE(fileBytes(dir.filePath("font-metadata-v19.json")), newer);
    }

    void writesOnceAfterTheLastChange()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(FontCache::fileName());
        qint64 firstSeenAfterSecondCommit = -1;
        bool writtenEarly = false;
        // An empty value still turns the trace on, as the expected trace below shows.
        qputenv("FL_SCAN_LOG", ""); // present, though empty
        const QByteArray trace = TestSupport::captureStandardError([&] {
            // Built with the default delay; the checks below expect it to be about one second.
            FontCache cache(dir.path());
            cache.commit(entriesFor({"/f/a.ttf"}), {}, false);
            // The second commit comes 500 ms after the first, sooner than the delay, so it must
            // push the write back.
            std::this_thread::sleep_for(500ms);
            // Roots are given, but the scan is not complete, so a.ttf is kept and the total
            // becomes two.
            cache.commit(entriesFor({"/f/b.ttf"}), {"/f"}, false);
            QElapsedTimer sinceSecond;
            sinceSecond.start();
            // A write at this point would have come from the first commit's timer.
            writtenEarly = QFileInfo::exists(path);
            while (!QFileInfo::exists(path) && sinceSecond.elapsed() < TestSupport::waitMs)
                std::this_thread::sleep_for(5ms);
            // Time from the second commit to the file's appearance; at least 990 ms shows the
            // delay counted from the last commit.
            firstSeenAfterSecondCommit = sinceSecond.elapsed();
            // Nothing more follows.
            std::this_thread::sleep_for(1500ms);
        });
        qunsetenv("FL_SCAN_LOG");

        QVERIFY(!writtenEarly);
        // Not before the delay; after it, as soon as a busy machine gets to it.
        QVERIFY2(firstSeenAfterSecondCommit >= 990 && firstSeenAfterSecondCommit < TestSupport::waitMs,
                 qPrintable(QString::number(firstSeenAfterSecondCommit)));
        // Two commit lines and exactly one flush of both entries: the burst gave a single write,
        // and the 1500 ms wait after it brought no second one.
        QCOMPARE(trace, QByteArray("CACHE commit +1 complete=false total=1\n"
                                   "CACHE commit +1 complete=false total=2\n"
                                   "CACHE flush entries=2\n"));
        QCOMPARE(sortedKeys(*readCacheFile(dir.path())), (QStringList{"/f/a.ttf", "/f/b.ttf"}));
    }

    // Nothing is written at the end: a change younger than the delay is lost,
    // and the files concerned are read again at the next start.
    void pendingWriteIsDroppedAtTheEnd()
    {
        QTemporaryDir dir;
        {
            // A ten-second delay outlasts the block, so the write is still pending at destruction.
            FontCache cache(dir.path(), 10s);
            cache.commit(entriesFor({"/f/a.ttf"}), {}, false);
        }
        // The destructor does not write: no file at all.
        QVERIFY(!QFileInfo::exists(dir.filePath(FontCache::fileName())));
    }

    void failedSaveIsReportedAndRetriedByTheNextCommit()
    {
        QTemporaryDir dir;
        // A file where the data folder should be.
        const QString folder = dir.filePath("Fontlark");
        QVERIFY(writeRaw(folder, "not a folder"));
        // The cache's folder path names an existing regular file, so the folder cannot be made and
        // the write fails.
        FontCache cache(folder, 0ms);
        const QByteArray trace = TestSupport::captureStandardError([&] {
            cache.commit(entriesFor({"/f/a.ttf"}), {}, false);
            // Waits until the failure report reaches the captured standard error.
            waitForStandardError();
            std::this_thread::sleep_for(300ms); // for a second report that should not come
        });
        QVERIFY2(trace.startsWith("Font cache could not be saved: ") && trace.endsWith('\n'), trace.constData());
        // A single line: a failed write is reported once and not retried by a timer.
        QCOMPARE(trace.count('\n'), 1);
        // The file standing in the folder's place is left untouched.
        QCOMPARE(fileBytes(folder), QByteArray("not a folder"));

        QVERIFY(QFile::remove(folder));
        // With the obstacle gone, the next commit writes; two entries show a.ttf stayed in memory
        // after the failed write.
        cache.commit(entriesFor({"/f/b.ttf"}), {}, false);
        QVERIFY(waitForFile(folder, 2));
    }

    void fullDiskKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(FontCache::fileName());
        const QByteArray old = FontCache::encode(entriesFor({"/f/a.ttf"}));
        QVERIFY(writeRaw(path, old));

        // A child whose files may not grow beyond a few kilobytes stands
        // for a full disk: the write of a larger cache fails part way.
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // With SIGXFSZ ignored, exceeding the file size limit makes the write fail with an
            // error instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            // Soft and hard limit of 4096 bytes, so no file of this process can grow past 4 KiB.
            const struct rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            QStringList many;
            for (int i = 0; i < 100; ++i)
                many.append(QStringLiteral("/f/many%1.ttf").arg(i));
            const QByteArray trace = TestSupport::captureStandardError([&] {
                FontCache cache(dir.path(), 0ms);
                cache.commit(entriesFor(many), {}, false);
                waitForStandardError();
            });
            ::_exit(trace.startsWith("Font cache could not be saved: ") ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        // A child that ended on a signal fails here rather than in the status check.
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // The old file's bytes are unchanged, so the failed write never touched the real file.
        QCOMPARE(fileBytes(path), old);
        // Only the cache file is left; Hidden includes the dot-prefixed temporary names, so no
        // partial copy remained.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{FontCache::fileName()});
    }

    void killedWhileWritingLeavesAWholeFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(FontCache::fileName());
        // A fixed seed makes the kill delays the same on every run.
        std::mt19937 random(4);
        for (int round = 0; round < 8; ++round) {
            const pid_t pid = ::fork();
            QVERIFY(pid >= 0);
            if (pid == 0) {
                // Writes caches of alternating sizes as fast as it can.
                FontCache cache(dir.path(), 0ms);
                // Loops until killed; every commit is a complete scan under /f, so the file holds
                // either 2000 or 2500 entries.
                for (int n = 0;; ++n) {
                    QStringList paths;
                    for (int i = 0; i < 2000 + (n % 2) * 500; ++i)
                        paths.append(QStringLiteral("/f/font%1.ttf").arg(i));
                    cache.commit(entriesFor(paths), {"/f"}, true);
                    std::this_thread::sleep_for(5ms);
                }
            }
            // The first round waits for a first write: a slow machine (or a
            // sanitizer build) may take longer than any of the random delays.
            for (QDeadlineTimer deadline(20000); round == 0 && !QFileInfo::exists(path) && !deadline.hasExpired();)
                std::this_thread::sleep_for(10ms);
            // 150 + (0..399) gives a kill after 150 to 549 ms, which lands at various points of a
            // write.
            std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 400));
            ::kill(pid, SIGKILL);
            int status = 0;
            // Reaping the child ensures it has ended before the file is read.
            QCOMPARE(::waitpid(pid, &status, 0), pid);

            if (!QFileInfo::exists(path))
                continue; // killed before its first write
            const auto entries = FontCache::decode(fileBytes(path));
            // The file after a kill must always decode fully; the round number names the failing
            // round.
            QVERIFY2(entries, qPrintable(QStringLiteral("round %1").arg(round)));
            // One whole write of either size, never a mix or a truncation.
            QVERIFY(entries->size() == 2000 || entries->size() == 2500);
        }
        QVERIFY(QFileInfo::exists(path));
        // A temporary copy left behind is swept at the next load.
        FontCache cache(dir.path());
        QVERIFY(!cache.snapshot().isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{FontCache::fileName()});
    }

    void commitsFromSeveralThreads()
    {
        QTemporaryDir dir;
        // A 50 ms delay lets writes fall between the threads' commits.
        FontCache cache(dir.path(), 50ms);
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // Each thread commits its own paths, so the eight threads' 50 paths each are all
            // distinct.
            threads.emplace_back([&cache, t] {
                for (int i = 0; i < 50; ++i) {
                    cache.commit(entriesFor({QStringLiteral("/t%1/f%2.ttf").arg(t).arg(i)}), {}, false);
                    // Reading a snapshot between commits puts reads alongside the other threads'
                    // writes.
                    const auto snapshot = cache.snapshot();
                    Q_UNUSED(snapshot);
                }
            });
        }
        for (std::thread &thread : threads)
            thread.join();
        // 8 × 50 = 400: no commit was lost to a concurrent one.
        QCOMPARE(cache.snapshot().size(), 400);
        // The last write after the burst must carry all 400 entries too.
        QVERIFY(waitForFile(dir.path(), 400));
    }
};

// Runs the slots with a QCoreApplication only, no GUI.
QTEST_GUILESS_MAIN(TestFontCache)
#include "TestFontCache.moc"
