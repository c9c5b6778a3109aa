// The user defaults: coercions of the typed readers, persistence, the
// write-behind (at once in memory, later on disk, at quit and on flush), what
// happens to a defaults file we cannot read or write, and defaults.json kept
// behind a link.
#include "TestSupport.h"

#include "platform/JsonFile.h"
#include "platform/StoreProblems.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <chrono>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

using Opt = std::optional<bool>;

namespace {

// Wraps a JSON fragment as the value of the single key "v", so each data row can test any scalar,
// array or object through one key. For example "2" becomes {"v":2}. A fragment that does not parse
// gives an empty object, which has no "v" at all.
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(QByteArray("{\"v\":") + json + "}").object();
}

// Returns an empty array for a missing or unreadable file, so a comparison against expected bytes
// fails rather than crashes.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first so a test can place a file anywhere under the temporary folder.
// A failed open fails the test, but QVERIFY returns only from this helper.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A missing file, bad JSON or a non-object root all give an empty object, whose value() for any
// key is undefined.
QJsonObject fileObject(const QString &path)
{
    return QJsonDocument::fromJson(fileBytes(path)).object();
}

// Uses lstat so the link itself is examined rather than what it leads to. The result is false for
// a path that does not exist.
bool isLink(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Long enough that nothing is written in the background while a test looks.
constexpr std::chrono::hours s_never(1);

} // namespace

// These declarations let the optional types serve as QTest data columns and as QFETCH targets
// below.
Q_DECLARE_METATYPE(std::optional<bool>)
Q_DECLARE_METATYPE(std::optional<qint64>)
Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(std::optional<QString>)

class TestUserDefaults : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test function and every data row. It clears the process-wide problem
    // lists, so set-asides and failed saves recorded by one test are not counted by the next.
    void init() { StoreProblems::instance().resetForTesting(); }

    // The lenient reader accepts any non-zero number and several spellings of yes and no as
    // strings. The exact reader accepts only JSON booleans and the numbers 0 and 1. Anything else,
    // and any array or object, reads as absent.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<Opt>("lenient");
        QTest::addColumn<Opt>("exact");
        QTest::newRow("true") << QByteArray("true") << Opt(true) << Opt(true);
        QTest::newRow("false") << QByteArray("false") << Opt(false) << Opt(false);
        QTest::newRow("number 1") << QByteArray("1") << Opt(true) << Opt(true);
        QTest::newRow("number 0") << QByteArray("0") << Opt(false) << Opt(false);
        // 2 is true to the lenient reader because it is non-zero, but it is neither 0 nor 1, so
        // the exact reader gives no answer.
        QTest::newRow("number 2") << QByteArray("2") << Opt(true) << Opt();
        QTest::newRow("number 0.5") << QByteArray("0.5") << Opt(true) << Opt();
        QTest::newRow("string YES") << QByteArray("\"YES\"") << Opt(true) << Opt();
        QTest::newRow("string yes") << QByteArray("\"yes\"") << Opt(true) << Opt();
        QTest::newRow("string True") << QByteArray("\"True\"") << Opt(true) << Opt();
        QTest::newRow("string 1") << QByteArray("\"1\"") << Opt(true) << Opt();
        QTest::newRow("string NO") << QByteArray("\"NO\"") << Opt(false) << Opt();
        QTest::newRow("string false") << QByteArray("\"false\"") << Opt(false) << Opt();
        QTest::newRow("string 0") << QByteArray("\"0\"") << Opt(false) << Opt();
        // A string that is no yes or no spelling is absent, not false, so a caller's own fallback
        // applies.
        QTest::newRow("string word") << QByteArray("\"maybe\"") << Opt() << Opt();
        QTest::newRow("empty string") << QByteArray("\"\"") << Opt() << Opt();
        QTest::newRow("array") << QByteArray("[true]") << Opt() << Opt();
        QTest::newRow("object") << QByteArray("{\"a\":1}") << Opt() << Opt();
    }

    void booleans()
    {
        QFETCH(QByteArray, json);
        QFETCH(Opt, lenient);
        QFETCH(Opt, exact);
        // The in-memory store starts from the given object, and no file is involved.
        auto defaults = UserDefaults::inMemory(parse(json.constData()));
        QCOMPARE(defaults->boolValue("v"), lenient);
        QCOMPARE(defaults->exactBoolValue("v"), exact);
    }

    // The integer reader truncates toward zero and saturates, while the real reader keeps the
    // value as a double. Strings are parsed as numbers, and words, NaN, infinity and arrays read
    // as absent.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<qint64>>("integer");
        QTest::addColumn<std::optional<double>>("real");
        using I = std::optional<qint64>;
        using D = std::optional<double>;
        QTest::newRow("integer") << QByteArray("42") << I(42) << D(42);
        // Truncation is toward zero: -2.75 gives -2, not -3.
        QTest::newRow("fraction truncates") << QByteArray("-2.75") << I(-2) << D(-2.75);
        // 1e300 is far beyond the range of qint64, so the integer reader clamps it to the largest
        // qint64 instead of overflowing.
        QTest::newRow("huge saturates") << QByteArray("1e300") << I(std::numeric_limits<qint64>::max()) << D(1e300);
        QTest::newRow("bool") << QByteArray("true") << I(1) << D(1);
        // Spaces around the digits are ignored when a string is read as a number.
        QTest::newRow("string integer") << QByteArray("\" 17 \"") << I(17) << D(17);
        QTest::newRow("string fraction") << QByteArray("\"3.5\"") << I(3) << D(3.5);
        // One past 2^53 is kept exactly by the integer reader, because the string is parsed as an
        // integer. A double cannot hold it, so the real reader gives the nearest double, one less.
        QTest::newRow("string big integer") << QByteArray("\"9007199254740993\"") << I(9007199254740993LL) << D(9007199254740992.0);
        QTest::newRow("string word") << QByteArray("\"twelve\"") << I() << D();
        // Strings that a float parser could take as NaN or infinity are refused by both readers.
        QTest::newRow("string nan") << QByteArray("\"nan\"") << I() << D();
        QTest::newRow("string inf") << QByteArray("\"inf\"") << I() << D();
        QTest::newRow("array") << QByteArray("[1]") << I() << D();
    }

    void numbers()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<qint64>, integer);
        QFETCH(std::optional<double>, real);
        auto defaults = UserDefaults::inMemory(parse(json.constData()));
        QCOMPARE(defaults->integerValue("v"), integer);
        QCOMPARE(defaults->doubleValue("v"), real);
    }

    // Numbers come back as their shortest decimal text, and true comes back as "1". Arrays and
    // objects have no string form.
    void strings_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<QString>>("text");
        using S = std::optional<QString>;
        QTest::newRow("string") << QByteArray("\"Smart\"") << S("Smart");
        QTest::newRow("whole number") << QByteArray("2") << S("2");
        QTest::newRow("fraction") << QByteArray("0.1") << S("0.1");
        // A boolean reads as "1", not as "true".
        QTest::newRow("bool") << QByteArray("true") << S("1");
        QTest::newRow("array") << QByteArray("[\"a\"]") << S();
        QTest::newRow("object") << QByteArray("{}") << S();
    }

    void strings()
    {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<QString>, text);
        auto defaults = UserDefaults::inMemory(parse(json.constData()));
        QCOMPARE(defaults->stringValue("v"), text);
    }

    // With the key missing, value() is undefined rather than null, and every typed reader returns
    // an empty optional.
    void missingKeyIsAbsentForEveryReader()
    {
        auto defaults = UserDefaults::inMemory();
        QVERIFY(!defaults->contains("v"));
        QVERIFY(defaults->value("v").isUndefined());
        QVERIFY(!defaults->boolValue("v"));
        QVERIFY(!defaults->exactBoolValue("v"));
        QVERIFY(!defaults->integerValue("v"));
        QVERIFY(!defaults->doubleValue("v"));
        QVERIFY(!defaults->stringValue("v"));
        QVERIFY(!defaults->stringListValue("v"));
        QVERIFY(!defaults->arrayValue("v"));
        QVERIFY(!defaults->objectValue("v"));
        QVERIFY(!defaults->dataValue("v"));
    }

    // One element that is not a string costs only itself: a list read as
    // absent would be written back without the others at the next change.
    void stringListsKeepTheirStrings()
    {
        // Mixed lists cover strings next to a number, an object, an array and a boolean.
        auto defaults = UserDefaults::inMemory(QJsonDocument::fromJson(
            R"({"empty": [], "names": ["b", "a"], "mixed": ["a", 1, "c", {"d": 1}, ["e"], true],
                "none": [1, 2], "text": "a"})").object());
        QCOMPARE(defaults->stringListValue("empty"), QStringList());
        QCOMPARE(defaults->stringListValue("names"), (QStringList{"b", "a"}));
        // Only the strings survive, in their original order: "a" and "c".
        QCOMPARE(defaults->stringListValue("mixed"), (QStringList{"a", "c"}));
        // A list with no strings in it is an empty list, not absent.
        QCOMPARE(defaults->stringListValue("none"), QStringList());
        // A lone string is not a list of one.
        QVERIFY(!defaults->stringListValue("text"));
        // The raw array is still readable whole, with its non-string elements.
        QVERIFY(defaults->arrayValue("mixed"));
    }

    void dataValuesAreKeptApartFromJsonValues()
    {
        auto defaults = UserDefaults::inMemory();
        // The explicit length of 14 keeps the embedded NUL and the 0xff byte after the 12 bytes of
        // JSON text, so the value is not valid text.
        const QByteArray bytes("[{\"id\":\"x\"}]\0\xff", 14);
        defaults->setData("userPresets", bytes);
        QVERIFY(defaults->contains("userPresets"));
        QCOMPARE(defaults->dataValue("userPresets"), bytes);
        // Not a JSON value of the user's: the settings export must not copy it raw.
        QVERIFY(defaults->value("userPresets").isUndefined());
        QVERIFY(!defaults->objectValue("userPresets"));
        QVERIFY(!defaults->stringValue("userPresets"));

        // A string stays a string: it is never read back as data, whatever its text.
        defaults->setString("plain", "W10=");
        QVERIFY(!defaults->dataValue("plain"));
    }

    // A null anywhere in the value, however deep, is refused, and so is an object with a "$data"
    // member. Nested arrays, objects and an empty object are held.
    void refusesWhatItCannotHold_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("held");
        QTest::newRow("null") << QByteArray("null") << false;
        QTest::newRow("null in array") << QByteArray("[1, null]") << false;
        QTest::newRow("null deep in object") << QByteArray("{\"a\": {\"b\": [null]}}") << false;
        QTest::newRow("data shape") << QByteArray("{\"$data\": \"AA==\"}") << false;
        QTest::newRow("nested arrays") << QByteArray("[[\"a\"], {\"b\": false}]") << true;
        QTest::newRow("empty object") << QByteArray("{}") << true;
    }

    void refusesWhatItCannotHold()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, held);
        auto defaults = UserDefaults::inMemory();
        defaults->setString("v", "before");
        const QJsonValue value = parse(json.constData()).value("v");
        // setValue reports whether the value was taken. When it is refused, the earlier value
        // "before" stays in place.
        QCOMPARE(defaults->setValue("v", value), held);
        QCOMPARE(defaults->value("v"), held ? value : QJsonValue("before"));
    }

    // Nothing flushes inside the block. Destroying the store at the closing brace must write its
    // changes, because the file is read straight after.
    void fileStoreSurvivesReopening()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Fontlark/defaults.json"); // folder made on first write
        {
            auto defaults = UserDefaults::openFile(path);
            defaults->setBool("showsFilterBar", false);
            defaults->setDouble("previewSize2", 48.5);
            defaults->setStringList("hiddenScripts", {"greek", "thai"});
            defaults->setData("sources", "[1,2]");
            defaults->setString("gone", "x");
            // A key set and then removed before the write must not reach the file.
            defaults->remove("gone");
        }
        const QJsonDocument onDisk = QJsonDocument::fromJson(fileBytes(path));
        QVERIFY(onDisk.isObject());
        QCOMPARE(onDisk.object().value("showsFilterBar"), QJsonValue(false));

        auto reopened = UserDefaults::openFile(path);
        // keys() comes back sorted, and the data value "sources" is listed with the JSON values.
        QCOMPARE(reopened->keys(), (QStringList{"hiddenScripts", "previewSize2", "showsFilterBar", "sources"}));
        QCOMPARE(reopened->boolValue("showsFilterBar"), Opt(false));
        QCOMPARE(reopened->doubleValue("previewSize2"), std::optional<double>(48.5));
        QCOMPARE(reopened->stringListValue("hiddenScripts"), (QStringList{"greek", "thai"}));
        QCOMPARE(reopened->dataValue("sources"), QByteArray("[1,2]"));
    }

    // Opening a path that does not exist yields an empty store. Removing a key that was never
    // there writes nothing and creates no folder.
    void missingFileReadsEmptyAndCreatesNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Fontlark/defaults.json");
        auto defaults = UserDefaults::openFile(path);
        QVERIFY(defaults->keys().isEmpty());
        defaults->remove("nothing");
        QVERIFY(!QFileInfo::exists(dir.filePath("Fontlark")));
    }

    // Covers three kinds of damage: broken JSON, valid JSON whose root is not an object, and bytes
    // that are not text.
    void corruptFileIsSetAsideWhenOpened_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not json") << QByteArray("{\"showsStarred\": tru");
        QTest::newRow("array root") << QByteArray("[1, 2]");
        QTest::newRow("binary") << QByteArray("\x00\x01\x02", 3);
    }

    void corruptFileIsSetAsideWhenOpened()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        writeBytes(path, content);
        // Drains any earlier reports, so the count checked below covers only this open.
        StoreProblems::instance().takeSetAside();

        auto defaults = UserDefaults::openFile(path);
        QVERIFY(defaults->keys().isEmpty());
        QVERIFY(!defaults->boolValue("showsStarred"));
        // Out of the way at once, and the user is told where it went.
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(fileBytes(path + ".bad"), content);
        const QList<StoreProblems::SetAside> told = StoreProblems::instance().takeSetAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().path, path);
        QCOMPARE(told.first().asidePath, path + ".bad");
        QVERIFY(!told.first().reason.isEmpty());

        // The first save after a set-aside writes a fresh file and leaves the .bad copy untouched.
        // It makes no numbered .bad.1 and reports nothing new.
        defaults->setBool("showsStarred", true);
        defaults->flush();
        QCOMPARE(UserDefaults::openFile(path)->keys(), QStringList{"showsStarred"});
        QCOMPARE(fileBytes(path + ".bad"), content);
        QVERIFY(!QFileInfo::exists(path + ".bad.1"));
        QVERIFY(StoreProblems::instance().takeSetAside().isEmpty());
    }

    // A null is dropped with its whole key, even inside an array, as "b" shows. The file is not
    // set aside, and the other keys survive.
    void nullsInTheFileAreDroppedOneByOne()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        writeBytes(path, R"({"a": null, "b": [null], "c": 3})");
        auto defaults = UserDefaults::openFile(path);
        QCOMPARE(defaults->keys(), QStringList{"c"});
        QVERIFY(!QFileInfo::exists(path + ".bad"));
    }

    void standardStoreLivesInTheConfigFolder()
    {
        // The standard path is expected under XDG_CONFIG_HOME, in a Fontlark folder.
        QCOMPARE(UserDefaults::standardPath(),
                 qEnvironmentVariable("XDG_CONFIG_HOME") + "/Fontlark/defaults.json");
        UserDefaults::standard().setBool("resetsViewOnLaunch", true);
        UserDefaults::standard().flush();
        QVERIFY(QFileInfo::exists(UserDefaults::standardPath()));

        // Keeps a reference to the current standard store so the check below can show that
        // replacing it leaves it alive.
        UserDefaults &old = UserDefaults::standard();
        UserDefaults::installStandard(UserDefaults::inMemory());
        QVERIFY(&UserDefaults::standard() != &old);
        QVERIFY(!UserDefaults::standard().contains("resetsViewOnLaunch"));
        // The replaced store stays usable for whoever still holds it.
        QCOMPARE(old.boolValue("resetsViewOnLaunch"), Opt(true));
    }

    // Four threads each write 25 distinct keys "k<t>-<i>" into one store, 100 keys in all. A lost
    // update would show as a count under 100, both in memory and after a reopen.
    void concurrentWritersLoseNothing()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        auto defaults = UserDefaults::openFile(path);
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            threads.append(QThread::create([&defaults, t] {
                for (int i = 0; i < 25; ++i)
                    defaults->setInteger(QStringLiteral("k%1-%2").arg(t).arg(i), i);
            }));
            threads.last()->start();
        }
        for (QThread *thread : threads) {
            // The 30-second bound turns a hang into a failure. Each thread is deleted only after
            // it has finished.
            QVERIFY(thread->wait(30000));
            delete thread;
        }
        QCOMPARE(defaults->keys().size(), 100);
        defaults->flush();
        QCOMPARE(UserDefaults::openFile(path)->keys().size(), 100);
    }

    // A set is seen at once; the file follows later, once per burst, or at a flush.
    void writesBehindTheChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Fontlark/defaults.json");
        // With the one-hour delay, only an explicit flush can write during this test.
        auto later = UserDefaults::openFile(path, s_never);
        later->setDouble("previewSize2", 40);
        QCOMPARE(later->doubleValue("previewSize2"), std::optional<double>(40));
        // The value is readable at once, but no file and no folder exist yet.
        QVERIFY(!QFileInfo::exists(path));
        later->flush();
        QCOMPARE(fileObject(path).value("previewSize2"), QJsonValue(40));

        // A 20 ms delay with 200 sets in a row. QTRY_COMPARE keeps processing events and retrying
        // until the file shows the burst's last value, 200.
        auto soon = UserDefaults::openFile(path, std::chrono::milliseconds(20));
        for (int size = 1; size <= 200; ++size)
            soon->setInteger("previewSize2", size);
        // Removing a key that does not exist, in the middle of a burst, must not cancel the write
        // that is pending.
        soon->remove("gone");
        QTRY_COMPARE(fileObject(path).value("previewSize2"), QJsonValue(200));
    }

    // The application's last changes reach the disk when it quits.
    void quittingFlushesTheStandardStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("defaults.json");
        // A file store with the one-hour delay, so only the quit path can write the value below.
        UserDefaults::installStandard(UserDefaults::openFile(path, s_never));
        UserDefaults::standard().setString("customText", "last words");
        QVERIFY(!QFileInfo::exists(path));
        // Invokes the aboutToQuit signal directly and synchronously, as QCoreApplication would
        // emit it on quitting. The standard store's flush must happen in response.
        QVERIFY(QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection));
        QCOMPARE(fileObject(path).value("customText"), QJsonValue("last words"));
        // Installs a fresh in-memory store again, so later tests never write into this temporary
        // folder after it is removed.
        UserDefaults::installStandard(UserDefaults::inMemory());
    }

    // A write that fails says so once (on standard error and to the user),
    // keeps the values in memory, and is still owed: the next flush (as at
    // quit) makes it though nothing changed since; a failure after a write
    // that worked is told again.
    void failedWriteIsReportedOnceAndRetried()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("Fontlark");
        // A regular file at the folder's place makes creating the folder fail, so every save fails
        // until the file is removed.
        writeBytes(blocker, "a file where the folder should be");
        const QString path = blocker + "/defaults.json";
        auto defaults = UserDefaults::openFile(path, s_never);
        // Drains failures left by earlier tests, so the single report checked below is this test's
        // own.
        StoreProblems::instance().takeSaveFailures();

        // Two failed flushes with two different values. The check below expects one line on
        // standard error and one recorded failure, not two.
        const QByteArray reported = TestSupport::captureStandardError([&] {
            defaults->setInteger("n", 1);
            defaults->flush();
            defaults->setInteger("n", 2);
            defaults->flush();
        });
        QCOMPARE(reported.count('\n'), 1);
        QVERIFY2(reported.startsWith("Settings could not be saved to " + QFile::encodeName(path)), reported);
        // The failed writes cost nothing in memory: the latest value is still read back.
        QCOMPARE(defaults->integerValue("n"), std::optional<qint64>(2));
        const QList<StoreProblems::SaveFailure> told = StoreProblems::instance().takeSaveFailures();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().path, path);
        QVERIFY(!told.first().error.isEmpty());

        // With the blocker removed, a flush with no change since still writes, because the failed
        // save is still owed.
        QVERIFY(QFile::remove(blocker));
        const QByteArray quiet = TestSupport::captureStandardError([&] {
            defaults->flush();
            QCOMPARE(fileObject(path).value("n"), QJsonValue(2));
            defaults->setInteger("n", 3);
            defaults->flush();
        });
        // A successful write prints nothing.
        QVERIFY2(quiet.isEmpty(), quiet);
        QCOMPARE(fileObject(path).value("n"), QJsonValue(3));
        QVERIFY(StoreProblems::instance().takeSaveFailures().isEmpty());
        // After a success, the store is no longer listed as failing.
        QVERIFY(StoreProblems::instance().failing().isEmpty());

        // The earlier flush created a real Fontlark folder, so it is removed recursively before
        // the blocking file is put back.
        QVERIFY(QDir(blocker).removeRecursively());
        writeBytes(blocker, "in the way again");
        TestSupport::captureStandardError([&] {
            defaults->setInteger("n", 4);
            defaults->flush();
        });
        // A failure that follows a success counts as a new problem and is reported again.
        QCOMPARE(StoreProblems::instance().takeSaveFailures().size(), 1);
    }

    // A store whose write failed is written again, without a change of its
    // own, once another store saves a change (the disk may have room again),
    // and at quit; a store that is gone owes nothing.
    void failedWriteIsMadeAgainWhenAnotherStoreSaves()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath("Fontlark");
        writeBytes(blocker, "a file where the folder should be");
        const QString path = blocker + "/defaults.json";
        // Two stores with different files. Only the first one's folder is blocked.
        auto failing = UserDefaults::openFile(path, s_never);
        auto other = UserDefaults::openFile(dir.filePath("other.json"), s_never);
        TestSupport::captureStandardError([&] {
            failing->setString("customText", "kept");
            failing->flush();
        });
        QCOMPARE(StoreProblems::instance().failing().size(), 1);

        QVERIFY(QFile::remove(blocker));
        // The other store's successful save triggers a retry of the failing one. The result is
        // polled, because the retry may not be done when flush returns.
        other->setInteger("n", 1);
        other->flush();
        QTRY_COMPARE(fileObject(path).value("customText"), QJsonValue("kept"));
        QVERIFY(StoreProblems::instance().failing().isEmpty());

        // At quit, with nothing else saved.
        QVERIFY(QDir(blocker).removeRecursively());
        writeBytes(blocker, "in the way again");
        TestSupport::captureStandardError([&] {
            failing->setString("customText", "last");
            failing->flush();
        });
        QVERIFY(QFile::remove(blocker));
        // saveAgain retries every owed save before it returns, as at quit, so the file is checked
        // at once.
        StoreProblems::instance().saveAgain();
        QCOMPARE(fileObject(path).value("customText"), QJsonValue("last"));

        QVERIFY(QDir(blocker).removeRecursively());
        writeBytes(blocker, "in the way again");
        TestSupport::captureStandardError([&] {
            failing->setString("customText", "lost");
            // The store is destroyed while its folder is still blocked, so its final write fails
            // too and is captured. It stays listed as failing until saveAgain drops the entry.
            failing.reset();
        });
        QCOMPARE(StoreProblems::instance().failing().size(), 1);
        StoreProblems::instance().saveAgain();
        QVERIFY(StoreProblems::instance().failing().isEmpty());
    }

    // defaults.json kept as a link (with a person's dotfiles): a file of the
    // user's own at its end is written there; anything else is never written
    // through, and the link gives way to our file.
    void linkedFile_data()
    {
        // Each row names where the link points and whether the target itself should be written.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("writesTarget");
        QTest::newRow("to a file of the user's") << "own" << true;
        QTest::newRow("to nothing") << "dangling" << false;
        QTest::newRow("to a folder") << "folder" << false;
        QTest::newRow("to another user's file") << "foreign" << false;
    }

    void linkedFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, writesTarget);
        QTemporaryDir dir;
        const QString dotfiles = dir.filePath("dotfiles/defaults.json");
        QVERIFY(QDir().mkpath(dir.filePath("dotfiles")));
        const QByteArray before = R"({"showsStarred":false})";
        // In the "folder" row the link's target is a directory. In the "dangling" row nothing is
        // created there at all.
        if (target == "folder")
            QVERIFY(QDir().mkpath(dotfiles));
        else if (target != "dangling")
            writeBytes(dotfiles, before);
        if (target == "foreign") {
            // Changing a file's owner to another account requires root, so this row is skipped
            // otherwise.
            if (::geteuid() != 0)
                QSKIP("giving a file to another user needs root");
            // Gives the target file a uid and gid other than root's, so it belongs to another
            // account.
            QCOMPARE(::chown(QFile::encodeName(dotfiles).constData(), 65534, 65534), 0);
        }
        const QString path = dir.filePath("config/Fontlark/defaults.json");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        // QFile::link makes a symbolic link on this platform, so path leads to the dotfiles entry.
        QVERIFY(QFile::link(dotfiles, path));

        auto defaults = UserDefaults::openFile(path, s_never);
        defaults->setBool("showsStarred", true);
        defaults->flush();

        // When the target is the user's own file, the link survives and the write goes through it.
        // Otherwise the link is replaced by a regular file.
        QCOMPARE(isLink(path), writesTarget);
        QCOMPARE(fileObject(path).value("showsStarred"), QJsonValue(true));
        if (target == "own")
            QCOMPARE(fileObject(dotfiles).value("showsStarred"), QJsonValue(true));
        else if (target == "foreign")
            QCOMPARE(fileBytes(dotfiles), before);
        else if (target == "dangling")
            QVERIFY(!QFileInfo::exists(dotfiles));
        else
            QVERIFY(QFileInfo(dotfiles).isDir());
    }

    // A link to a damaged file of the user's goes aside as it is, still
    // leading to that file, and the user hears of it once: moving the file
    // from under the link left a link to nothing, which the first write set
    // aside with an alert of its own.
    void linkToADamagedFile()
    {
        // The dotfiles copy holds broken JSON, and the configuration path is only a link to it.
        QTemporaryDir dir;
        const QString dotfiles = dir.filePath("dotfiles/defaults.json");
        const QByteArray damaged = R"({"showsStarred": tru)";
        writeBytes(dotfiles, damaged);
        const QString path = dir.filePath("config/Fontlark/defaults.json");
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(QFile::link(dotfiles, path));

        auto defaults = UserDefaults::openFile(path, s_never);
        QVERIFY(defaults->keys().isEmpty());
        const QList<StoreProblems::SetAside> told = StoreProblems::instance().takeSetAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().path, path);
        QCOMPARE(told.first().asidePath, path + ".bad");
        // What goes aside is the link itself, still a link, and reading through it still gives the
        // damaged bytes.
        QVERIFY(isLink(path + ".bad"));
        QCOMPARE(fileBytes(path + ".bad"), damaged);

        defaults->setBool("showsStarred", true);
        defaults->flush();
        // The first write after the set-aside raises no second alert and no failure.
        QVERIFY(StoreProblems::instance().takeSetAside().isEmpty());
        QVERIFY(StoreProblems::instance().failing().isEmpty());
        QVERIFY(!isLink(path));
        QCOMPARE(fileObject(path).value("showsStarred"), QJsonValue(true));
        // The damaged file behind the link is never changed.
        QCOMPARE(fileBytes(dotfiles), damaged);
    }
};

// The GUI-less main creates a QCoreApplication, which the aboutToQuit test invokes the signal on.
QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
