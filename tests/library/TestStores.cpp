// The folder list and the sidebar lists on disk: element-by-element
// decoding, setting aside a damaged file before it is replaced, the move out
// of the older user-defaults key, the failure messages, and following a
// folder that moved through its bookmark.
#include "library/FontSource.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"

#include "fontfiles/AppFiles.h"
#include "platform/Bookmark.h"
#include "platform/StoreProblems.h"
#include "platform/UserDefaults.h"
#include "styles/UserSubstyleStore.h"

#include "LibraryTestUtil.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace LibraryTestUtil;

namespace {

QString dataFile(const QString &name)
{
    return AppFiles::directory() + QLatin1Char('/') + name;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray arrayOf(const QList<QJsonValue> &values)
{
    QJsonArray array;
    for (const QJsonValue &v : values)
        array.append(v);
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

class TestStores : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folders;

private slots:
    void init()
    {
        UserDefaults::installStandard(UserDefaults::inMemory());
        TestSupport::clearAppFiles();
        StoreProblems::instance().takeSetAside();
    }

    void sourceJsonForm()
    {
        FontSource source = FontSource::make(m_folders.path() + QStringLiteral("/"));
        QVERIFY(source.bookmark);
        QCOMPARE(source.url, QDir::cleanPath(m_folders.path()));
        const QJsonObject json = source.toJson();
        QCOMPARE(json.value(QStringLiteral("id")).toString().size(), 36);
        QCOMPARE(json.value(QStringLiteral("id")).toString(), json.value(QStringLiteral("id")).toString().toUpper());
        QVERIFY(json.value(QStringLiteral("url")).toString().startsWith(QStringLiteral("file:///")));
        QCOMPARE(FontSource::fromJson(json), source);

        source.bookmark.reset();
        QVERIFY(!source.toJson().contains(QStringLiteral("bookmark")));
        QCOMPARE(FontSource::fromJson(source.toJson()), source);

        const FontSource spaced{QUuid::createUuid(), QStringLiteral("/tmp/with space/%25"), std::nullopt};
        QCOMPARE(FontSource::fromJson(spaced.toJson())->url, spaced.url);
    }

    void oneBadFolderKeepsTheOthers()
    {
        const FontSource a{QUuid::createUuid(), QStringLiteral("/fonts/a"), std::nullopt};
        const FontSource b{QUuid::createUuid(), QStringLiteral("/fonts/b"), std::nullopt};
        const QByteArray original = arrayOf({a.toJson(), QJsonObject{{"id", "x"}}, b.toJson()});
        writeFile(dataFile(SourceStore::fileName), original);

        QCOMPARE(SourceStore::load(), (QList<FontSource>{a, b}));
        // Nothing is lost: the file that did not decode in full goes aside at
        // once, what could be read takes its place, and the user is told.
        QCOMPARE(readFile(dataFile(SourceStore::fileName + QStringLiteral(".bad"))), original);
        QCOMPARE(SourceStore::decode(readFile(dataFile(SourceStore::fileName))).sources, (QList<FontSource>{a, b}));
        const QList<StoreProblems::SetAside> told = StoreProblems::instance().takeSetAside();
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().asidePath, dataFile(SourceStore::fileName + QStringLiteral(".bad")));
        SourceStore::save({a, b});
        QCOMPARE(SourceStore::load(), (QList<FontSource>{a, b}));
        QVERIFY(StoreProblems::instance().takeSetAside().isEmpty());
        SourceStore::save({a});
        QVERIFY(!QFile::exists(dataFile(SourceStore::fileName + QStringLiteral(".bad.1"))));
    }

    void unreadableFileFallsBackToTheOlderKey()
    {
        const FontSource a{QUuid::createUuid(), QStringLiteral("/fonts/a"), std::nullopt};
        writeFile(dataFile(SourceStore::fileName), "{not json");
        UserDefaults::standard().setData(SourceStore::defaultsKey, arrayOf({a.toJson()}));
        QCOMPARE(SourceStore::load(), QList<FontSource>{a});
        QVERIFY(!UserDefaults::standard().contains(SourceStore::defaultsKey));
        QCOMPARE(readFile(dataFile(SourceStore::fileName + QStringLiteral(".bad"))), QByteArray("{not json"));
        QCOMPARE(SourceStore::load(), QList<FontSource>{a});
    }

    // The older key is the only copy of the list until "sources.json" holds
    // it: a move whose file cannot be written keeps the key, and the next
    // start moves it again.
    void migrationKeepsTheKeyUntilTheFileIsWritten()
    {
        const FontSource a{QUuid::createUuid(), QStringLiteral("/fonts/a"), std::nullopt};
        const FontSource b{QUuid::createUuid(), QStringLiteral("/fonts/b"), std::nullopt};
        UserDefaults::standard().setData(SourceStore::defaultsKey, arrayOf({a.toJson(), b.toJson()}));
        const QString data = AppFiles::directory();
        writeFile(data, "a file where the data folder should be");

        QList<FontSource> loaded;
        const QString printed = captureStdout([&] { loaded = SourceStore::load(); });
        QVERIFY2(printed.startsWith(QStringLiteral("Could not save the folder list: ")), qPrintable(printed));
        QCOMPARE(loaded, (QList<FontSource>{a, b}));
        QVERIFY(UserDefaults::standard().contains(SourceStore::defaultsKey));

        QVERIFY(QFile::remove(data));
        QCOMPARE(SourceStore::load(), (QList<FontSource>{a, b}));
        QVERIFY(!UserDefaults::standard().contains(SourceStore::defaultsKey));
        QCOMPARE(SourceStore::decode(readFile(dataFile(SourceStore::fileName))).sources, (QList<FontSource>{a, b}));
    }

    void migration_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("loaded");
        QTest::addColumn<bool>("keyStays");
        const QJsonObject one = FontSource{QUuid::createUuid(), QStringLiteral("/a"), std::nullopt}.toJson();
        const QJsonObject two = FontSource{QUuid::createUuid(), QStringLiteral("/b"), std::nullopt}.toJson();
        QTest::newRow("empty array stays") << QByteArray("[]") << 0 << true;
        QTest::newRow("undecodable stays") << QByteArray("[{\"id\":1}]") << 0 << true;
        QTest::newRow("two folders move") << arrayOf({one, two}) << 2 << false;
    }

    void migration()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, loaded);
        QFETCH(bool, keyStays);
        UserDefaults::standard().setData(SourceStore::defaultsKey, stored);
        QCOMPARE(SourceStore::load().size(), loaded);
        QCOMPARE(UserDefaults::standard().contains(SourceStore::defaultsKey), keyStays);
        QCOMPARE(QFile::exists(dataFile(SourceStore::fileName)), !keyStays);
        if (!keyStays) {
            // Next start: the file is read, the key not looked at.
            UserDefaults::standard().setData(SourceStore::defaultsKey, QByteArray("[]"));
            QCOMPARE(SourceStore::load().size(), loaded);
        }
    }

    void noFileNoKeyWritesNothing()
    {
        QVERIFY(SourceStore::load().isEmpty());
        QVERIFY(!QFile::exists(dataFile(SourceStore::fileName)));
    }

    void failedSavesPrintTheirLines()
    {
        // A data folder that cannot be made: its parent is a file.
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        const QString blocker = m_folders.filePath(QStringLiteral("a-file"));
        writeFile(blocker, "x");
        qputenv("XDG_DATA_HOME", blocker.toLocal8Bit());
        AppFiles::resetForTesting();
        const QString sources = captureStdout([] { SourceStore::save({}); });
        const QString collections = captureStdout([] { SidebarStore::write(QList<SmartCollection>{}); });
        const QString languages = captureStdout([] { SidebarStore::write(QList<Script>{Script::greek}); });
        qputenv("XDG_DATA_HOME", oldData);
        AppFiles::resetForTesting();

        QVERIFY2(sources.startsWith(QStringLiteral("Could not save the folder list: ")), qPrintable(sources));
        QVERIFY(sources.size() > 33 && sources.endsWith(QLatin1Char('\n')) && sources.count(QLatin1Char('\n')) == 1);
        QVERIFY2(collections.startsWith(QStringLiteral("Could not save smart-collections.json: ")), qPrintable(collections));
        QVERIFY2(languages.startsWith(QStringLiteral("Could not save languages.json: ")), qPrintable(languages));
        // The user hears of each file once.
        QStringList told;
        for (const StoreProblems::SaveFailure &failure : StoreProblems::instance().takeSaveFailures())
            told.append(QFileInfo(failure.path).fileName());
        QCOMPARE(told, (QStringList{SourceStore::fileName, SidebarStore::collectionsFile, SidebarStore::languagesFile}));
    }

    // The damaged file is set aside only for a write that succeeds: when the
    // write fails it stays where it was, so the next start still reads the
    // folders it holds.
    void failedWriteKeepsTheDamagedFile()
    {
        const FontSource good = FontSource::make(m_folders.path());
        const QByteArray original = arrayOf({good.toJson(), QJsonObject{{QStringLiteral("id"), 3}}});
        writeFile(dataFile(SourceStore::fileName), original);
        QList<FontSource> many;
        for (int i = 0; i < 8; ++i)
            many.append(FontSource::make(m_folders.filePath(QString::number(i))));

        // No file can be opened while saving (the set-aside is a rename and
        // needs none): the new list cannot be written.
        struct rlimit saved;
        QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
        const QString printed = captureStdout([&] {
            const int lowestFree = ::open("/dev/null", O_RDONLY);
            ::close(lowestFree);
            struct rlimit none = saved;
            none.rlim_cur = rlim_t(lowestFree);
            ::setrlimit(RLIMIT_NOFILE, &none);
            SourceStore::save(many);
            ::setrlimit(RLIMIT_NOFILE, &saved);
        });
        QVERIFY2(printed.startsWith(QStringLiteral("Could not save the folder list: ")), qPrintable(printed));
        QCOMPARE(readFile(dataFile(SourceStore::fileName)), original);
        QVERIFY(!QFileInfo::exists(dataFile(SourceStore::fileName + QStringLiteral(".bad"))));
        QCOMPARE(SourceStore::load(), QList<FontSource>{good});

        // Once writing works again the damaged file goes aside as before.
        SourceStore::save(many);
        QCOMPARE(readFile(dataFile(SourceStore::fileName + QStringLiteral(".bad"))), original);
        QCOMPARE(SourceStore::load(), many);
    }

    // Saves that failed are made again, each with the latest list its store
    // tried, without a change of their own: once another store saves, and
    // when asked to (at quit). A save that works ends the debt.
    void failedSavesAreMadeAgain()
    {
        const FontSource folder{QUuid::createUuid(), QStringLiteral("/fonts/a"), std::nullopt};
        SmartCollection collection;
        collection.name = QStringLiteral("Serifs");
        UserSubstyleStore::Overrides corrections;
        corrections.insert(QStringLiteral("inter"), UserSubstyleOverride{{QStringLiteral("geometric")}, {}, {}});
        const QString data = AppFiles::directory();
        QDir(data).removeRecursively();
        writeFile(data, "a file where the folder should be");
        captureStdout([&] {
            SourceStore::save({});
            SourceStore::save({folder});
            SidebarStore::write(QList<SmartCollection>{collection});
            SidebarStore::write(QList<Script>{Script::greek});
            UserSubstyleStore::save(corrections);
        });
        QCOMPARE(StoreProblems::instance().failing().size(), 4);

        QVERIFY(QFile::remove(data));
        StoreProblems::instance().saveAgain();
        QCOMPARE(SourceStore::load(), QList<FontSource>{folder});
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{collection});
        QCOMPARE(SidebarStore::readLanguages(), QList<Script>{Script::greek});
        QCOMPARE(UserSubstyleStore::load().overrides, corrections);
        QVERIFY(StoreProblems::instance().failing().isEmpty());

        // After a change of another store.
        QVERIFY(QDir(data).removeRecursively());
        writeFile(data, "in the way again");
        captureStdout([] { SidebarStore::write(QList<Script>{Script::thai}); });
        QVERIFY(QFile::remove(data));
        SourceStore::save({});
        QTRY_COMPARE(SidebarStore::readLanguages(), QList<Script>{Script::thai});
        QVERIFY(StoreProblems::instance().failing().isEmpty());
    }

    // An entry is told apart from the others by its id: one that repeats an
    // earlier entry's id gets an id of its own, and one that repeats an
    // earlier entry's folder goes (it is the same folder). Either is damage:
    // the file is set aside, the mended list takes its place, the user is
    // told, and the next start reads the same list.
    void repeatedFolderEntriesAreMended_data()
    {
        QTest::addColumn<QList<int>>("ids");        // entry -> id number
        QTest::addColumn<QStringList>("folders");   // entry -> folder
        QTest::addColumn<QStringList>("kept");      // folders loaded, in order
        QTest::addColumn<QList<int>>("keptIds");    // their ids where kept, else -1 (a new one)
        QTest::newRow("two folders under one id")
            << QList<int>{1, 1} << QStringList{"/a", "/b"} << QStringList{"/a", "/b"} << QList<int>{1, -1};
        QTest::newRow("one folder under two ids")
            << QList<int>{1, 2} << QStringList{"/a", "/a"} << QStringList{"/a"} << QList<int>{1};
        QTest::newRow("one folder twice under one id")
            << QList<int>{1, 1} << QStringList{"/a", "/a/"} << QStringList{"/a"} << QList<int>{1};
        QTest::newRow("mixed")
            << QList<int>{1, 2, 1, 3, 2} << QStringList{"/a", "/b", "/c", "/a", "/d"}
            << QStringList{"/a", "/b", "/c", "/d"} << QList<int>{1, 2, -1, -1};
    }

    void repeatedFolderEntriesAreMended()
    {
        QFETCH(QList<int>, ids);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, kept);
        QFETCH(QList<int>, keptIds);
        QList<QUuid> uuids;
        for (int i = 0; i <= 3; ++i)
            uuids.append(QUuid::createUuid());
        QList<QJsonValue> entries;
        for (qsizetype i = 0; i < ids.size(); ++i)
            entries.append(FontSource{uuids[ids[i]], FontSource::normalizedPath(folders[i]), std::nullopt}.toJson());
        const QByteArray original = arrayOf(entries);
        writeFile(dataFile(SourceStore::fileName), original);

        const QList<FontSource> loaded = SourceStore::load();
        QStringList loadedFolders;
        QSet<QUuid> distinct;
        for (qsizetype i = 0; i < loaded.size(); ++i) {
            loadedFolders.append(loaded[i].url);
            distinct.insert(loaded[i].id);
            if (i < keptIds.size() && keptIds[i] >= 0)
                QCOMPARE(loaded[i].id, uuids[keptIds[i]]);
        }
        QCOMPARE(loadedFolders, kept);
        QCOMPARE(distinct.size(), loaded.size());
        QCOMPARE(readFile(dataFile(SourceStore::fileName + QStringLiteral(".bad"))), original);
        QCOMPARE(StoreProblems::instance().takeSetAside().size(), 1);
        QCOMPARE(SourceStore::load(), loaded);
        QVERIFY(StoreProblems::instance().takeSetAside().isEmpty());

        // The older key is mended as it moves: nothing of it is lost.
        QVERIFY(QFile::remove(dataFile(SourceStore::fileName)));
        UserDefaults::standard().setData(SourceStore::defaultsKey, original);
        QCOMPARE(SourceStore::load().size(), kept.size());
        QVERIFY(!UserDefaults::standard().contains(SourceStore::defaultsKey));
    }

    // Collections and the rules of one are deleted by their ids: a repeat
    // gets an id of its own, the first keeps its id.
    void repeatedCollectionIdsAreMended()
    {
        SmartCollection first;
        first.name = QStringLiteral("First");
        SmartCollection::Rule rule;
        rule.text = QStringLiteral("Sans");
        first.rules = {rule, rule, rule};
        SmartCollection second = first;
        second.name = QStringLiteral("Second");
        second.rules = {rule};
        SmartCollection third;
        third.name = QStringLiteral("Third");
        third.rules = {rule}; // another collection's rule id: no harm
        const QByteArray original = arrayOf({first.toJson(), second.toJson(), third.toJson()});
        writeFile(dataFile(SidebarStore::collectionsFile), original);

        const QList<SmartCollection> loaded = SidebarStore::readCollections();
        QCOMPARE(loaded.size(), 3);
        QCOMPARE(loaded[0].id, first.id);
        QVERIFY(loaded[1].id != first.id);
        QCOMPARE(loaded[2], third);
        QCOMPARE(loaded[0].rules[0].id, rule.id);
        QCOMPARE(QSet<QUuid>({loaded[0].rules[0].id, loaded[0].rules[1].id, loaded[0].rules[2].id}).size(), 3);
        QCOMPARE(loaded[1].rules, QList<SmartCollection::Rule>{rule});
        for (const SmartCollection &collection : loaded)
            for (const SmartCollection::Rule &r : collection.rules)
                QCOMPARE(r.text, rule.text);
        QCOMPARE(loaded[1].name, second.name);
        QCOMPARE(readFile(dataFile(SidebarStore::collectionsFile + QStringLiteral(".bad"))), original);
        QCOMPARE(StoreProblems::instance().takeSetAside().size(), 1);
        QCOMPARE(SidebarStore::readCollections(), loaded);
        QVERIFY(StoreProblems::instance().takeSetAside().isEmpty());
    }

    // A name or rule text of megabytes (a file edited by hand or damaged)
    // held every start for seconds; one the editor can make stays whole.
    void overlongCollectionTextsAreCut()
    {
        SmartCollection kept;
        kept.name = QString(SmartCollection::maxTextLength, QLatin1Char('k'));
        SmartCollection::Rule rule;
        rule.text = kept.name;
        kept.rules = {rule};
        SmartCollection overlong;
        overlong.name = QString(1000000, QLatin1Char('n'));
        rule.text = QString(SmartCollection::maxTextLength - 1, QLatin1Char('r')) + QStringLiteral("\U0001F600tail");
        overlong.rules = {rule};
        const QByteArray original = arrayOf({kept.toJson(), overlong.toJson()});
        writeFile(dataFile(SidebarStore::collectionsFile), original);

        const QList<SmartCollection> loaded = SidebarStore::readCollections();
        QCOMPARE(loaded.size(), 2);
        QCOMPARE(loaded[0], kept);
        QCOMPARE(loaded[1].id, overlong.id);
        QCOMPARE(loaded[1].name, overlong.name.left(SmartCollection::maxTextLength));
        // Never half a character: the pair that would straddle the limit goes.
        QCOMPARE(loaded[1].rules[0].text, rule.text.left(SmartCollection::maxTextLength - 1));
        QCOMPARE(readFile(dataFile(SidebarStore::collectionsFile + QStringLiteral(".bad"))), original);
        QCOMPARE(StoreProblems::instance().takeSetAside().size(), 1);
        QCOMPARE(SidebarStore::readCollections(), loaded);
    }

    void sidebarListsDecodeElementByElement()
    {
        SmartCollection good;
        good.name = QStringLiteral("Good");
        QJsonObject bad = good.toJson();
        bad.insert(QStringLiteral("name"), 3);
        const QByteArray original = arrayOf({bad, good.toJson()});
        writeFile(dataFile(SidebarStore::collectionsFile), original);
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{good});
        SidebarStore::write(QList<SmartCollection>{good});
        QCOMPARE(readFile(dataFile(SidebarStore::collectionsFile + QStringLiteral(".bad"))), original);
        QCOMPARE(SidebarStore::readCollections(), QList<SmartCollection>{good});

        writeFile(dataFile(SidebarStore::languagesFile), "[\"greek\",\"elvish\",\"thai\"]");
        QCOMPARE(SidebarStore::readLanguages(), (QList<Script>{Script::greek, Script::thai}));
        writeFile(dataFile(SidebarStore::languagesFile), "{\"greek\":1}");
        QVERIFY(SidebarStore::readLanguages().isEmpty());
        SidebarStore::write(QList<Script>{Script::korean});
        QCOMPARE(readFile(dataFile(SidebarStore::languagesFile)), QByteArray("[\"korean\"]"));
        QVERIFY(QFile::exists(dataFile(SidebarStore::languagesFile + QStringLiteral(".bad"))));
    }

    void chaseMoveFollowsARename()
    {
        QTemporaryDir root;
        const QString before = root.filePath(QStringLiteral("Fonts"));
        const QString after = root.filePath(QStringLiteral("Fonts Renamed"));
        QVERIFY(QDir().mkpath(before));
        FontSource source = FontSource::make(before);
        QVERIFY(source.bookmark);
        QVERIFY(!source.chaseMove()); // not moved
        QVERIFY(QDir().rename(before, after));
        QVERIFY(source.chaseMove());
        QCOMPARE(source.url, after);
        QVERIFY(!source.chaseMove()); // the paths are equal now
        QCOMPARE(Bookmark::storedPath(*source.bookmark), after);
    }

    void chaseMoveFindsAFolderMovedDeeper()
    {
        QTemporaryDir root;
        const QString before = root.filePath(QStringLiteral("Fonts"));
        QVERIFY(QDir().mkpath(before));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("Archive/2024"))));
        FontSource source = FontSource::make(before);
        const QString after = root.filePath(QStringLiteral("Archive/2024/Fonts"));
        QVERIFY(QDir().rename(before, after));
        QVERIFY(source.chaseMove());
        QCOMPARE(source.url, after);
    }

    void chaseMoveDoesNotFollowIntoTheTrash()
    {
        const QString before = QDir::homePath() + QStringLiteral("/Type/Fonts");
        QVERIFY(QDir().mkpath(before));
        FontSource source = FontSource::make(before);
        const QString trash = QDir::cleanPath(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Trash/files"));
        QVERIFY(QDir().mkpath(trash));
        QVERIFY(QDir().rename(before, trash + QStringLiteral("/Fonts")));
        const FontSource unchanged = source;
        QVERIFY(!source.chaseMove());
        QCOMPARE(source, unchanged);
        // A trash folder of the volume kind, near enough to be searched.
        const QString volumeTrash = QDir::homePath() + QStringLiteral("/.Trash-1000/files");
        QVERIFY(QDir().mkpath(volumeTrash));
        QVERIFY(QDir().rename(trash + QStringLiteral("/Fonts"), volumeTrash + QStringLiteral("/Fonts")));
        QVERIFY(!source.chaseMove());
        QCOMPARE(source, unchanged);
        QVERIFY(Bookmark::isInTrash(trash + QStringLiteral("/Fonts")));
        QVERIFY(!Bookmark::isInTrash(QDir::homePath() + QStringLiteral("/Trash")));
    }

    void chaseMoveOfAFolderGoneForGood()
    {
        QTemporaryDir root;
        const QString before = root.filePath(QStringLiteral("Fonts"));
        QVERIFY(QDir().mkpath(before));
        FontSource source = FontSource::make(before);
        QVERIFY(QDir(before).removeRecursively());
        // New folders beside it often get the freed inode number: they are
        // still not the folder that went.
        for (int i = 0; i < 4; ++i)
            QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("New %1").arg(i))));
        QVERIFY(!source.chaseMove());
        QCOMPARE(source.url, before);
        FontSource garbage{QUuid::createUuid(), before, QByteArray("not a bookmark")};
        QVERIFY(!garbage.chaseMove());
    }
};

QTEST_GUILESS_MAIN(TestStores)
#include "TestStores.moc"
