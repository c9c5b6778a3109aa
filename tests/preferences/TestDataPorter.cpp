// Settings export and import: the export file's members and order, the
// round trip into a fresh data folder and defaults store, bad input, and the
// relaunch question.
#include "library/SidebarStore.h"
#include "platform/StoreProblems.h"
#include "platform/UserDefaults.h"
#include "preferences/DataPorter.h"
#include "preferences/DataPorterUi.h"
#include "preferences/PreviewSettings.h"
#include "preferences/ViewOptions.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>

namespace {

// Records what the porter asks of the user and answers as told.
class FakeUi : public DataPorterUi
{
public:
    // The paths returned by the two file dialogs. Left empty, they act as a cancelled dialog.
    QString exportPath;
    QString importPath;
    // The answer the relaunch question gets, and whether starting a new instance succeeds.
    bool answerRelaunch = false;
    bool startSucceeds = true;

    // Every exchange the porter has with the user, counted or recorded so tests can check how
    // often each happened and with which text.
    QStringList alerts; // "title: message"
    int relaunchQuestions = 0;
    QString relaunchMessage, relaunchInformative, relaunchDetails;
    int starts = 0;
    int quits = 0;

    // Records the suggested file name and returns exportPath, which is empty unless a test set it.
    QString chooseExportPath(const QString &suggestedName) override
    {
        suggested = suggestedName;
        return exportPath;
    }
    QString chooseImportPath() override { return importPath; }
    void showAlert(const QString &title, const QString &message) override
    {
        alerts.append(title + ": " + message);
    }
    // Counts each question and keeps its three texts. The details text is where cut and renamed
    // entries are listed.
    bool askRelaunch(const QString &message, const QString &informative, const QString &details) override
    {
        ++relaunchQuestions;
        relaunchMessage = message;
        relaunchInformative = informative;
        relaunchDetails = details;
        return answerRelaunch;
    }
    // Runs onStart before reporting the result, so a test can look at the disk at the moment a new
    // instance would read it.
    bool startNewInstance() override
    {
        ++starts;
        if (onStart)
            onStart();
        return startSucceeds;
    }
    // Only counts. The test process keeps running.
    void quit() override { ++quits; }

    QString suggested;
    std::function<void()> onStart; // what the new instance would see as it starts
};

// Bytes that do not parse give a null document, whose object() and array() are empty.
QJsonDocument parse(const QByteArray &bytes)
{
    return QJsonDocument::fromJson(bytes);
}

// Makes the parent folders first. WriteOnly on a QFile truncates any existing content.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Returns an empty array for a file that is missing or unreadable.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The fully encoded URL form turns spaces, "%", "#" and non-ASCII letters into escapes. Stored
// folder entries are compared against this form.
QString fileUrl(const QString &path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// A well-formed collection with two rules, each with its own id. It serves as the valid entry that
// several tests start from.
const char *collectionJson =
    R"({"id":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","name":"Cyrillic variable","matchesAll":true,)"
    R"("rules":[{"id":"2B4E28BA-2FA1-11D2-883F-0016D3CCA427","field":"script","comparison":"contains",)"
    R"("text":"","script":"cyrillic","flag":true},{"id":"3B4E28BA-2FA1-11D2-883F-0016D3CCA427",)"
    R"("field":"variable","comparison":"is","text":"x","script":"latin","flag":true}]})";

} // namespace

class TestDataPorter : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // A fresh in-memory store for each test, made in init, so no file store is touched unless a
    // test opens one.
    std::unique_ptr<UserDefaults> m_defaults;
    QString m_data; // the data folder

    // A user with something in every store.
    void populate(UserDefaults &defaults, const QString &data);

private slots:
    // Runs before each test. The temporary folder is new, so the data folder under it starts
    // absent.
    void init();
    void carriedKeysInOrder();
    void exportFileMembers();
    void exportOfNothing();
    void exportMovesTheOlderFolderList();
    void exportSkipsBadEntriesOnly();
    void exportLeavesOutValuesThatAreNotJson();
    void roundTripIntoAFreshFolder();
    void relaunchFindsTheImportedSettingsOnDisk();
    void importChangesOnlyWhatItHolds();
    void importOfAnEmptyFolderListEmptiesIt();
    void importedFoldersAreNewEntriesWithBookmarks();
    void repeatedFoldersAreOne();
    void repeatedIdsGetTheirOwn();
    void importIsCappedAndTheCutListed_data();
    void importIsCappedAndTheCutListed();
    void importBoundsEveryLength_issue32();
    void exportWritesThroughAChosenLink();
    void badFilesChangeNothing_data();
    void badFilesChangeNothing();
    void unreadableFileIsReported();
    void wrongTypesAreSkippedAndTheRestImported();
    void importSetsAsideACorruptStoreFile();
    void failedStoreWritesAreReported();
    void importEndsASaveOwedOfTheSameFile();
    void relaunch_data();
    void relaunch();
    void failedExportIsReported();
    void cancelledDialogsDoNothing();

    void changesAfterLaterStand();
    void leftoverPendingImportIsRemovedUnread();
};


// Writes through the typed settings objects and also as raw keys, including keys the export leaves
// out. It also writes all four data files, so every export member has content.
void TestDataPorter::populate(UserDefaults &defaults, const QString &data)
{
    {
        ViewOptions options(defaults);
        options.setShowsFilterBar(false);
        options.setFacetSort(LibraryFacetSort::alphabetical);
        options.setHiddenScripts({"greek", "thai"});
        options.setAppearance(ViewOptions::Appearance::dark);
        options.setSendsCrashReports(false); // not carried
        options.setShowsSubfolders(true);    // not carried
    }
    {
        PreviewSettings preview(defaults);
        preview.setSize(72);
        preview.setFeatures({"tnum", "zero"});
        preview.setOverlayOpacity(20); // not carried
        preview.addUserPreset("Kerning", "AVAWAY");
        preview.addUserPreset("Accents", QString::fromUtf8("Ýëñ çà"));
    }
    defaults.setStringList("starredFamilies", {"Inter\x01v", "Karla\x01s"});
    defaults.setString("librarySort", "added");
    defaults.setStringList("panelExpandedSections", {"Styles", "Types"});
    defaults.setString("filterInspectorTab", "filter");

    // The first folder has a bookmark and a path that needs escaping in its URL. The second has no
    // bookmark.
    const QJsonArray sources = {
        QJsonObject{{"id", "5B4E28BA-2FA1-11D2-883F-0016D3CCA427"},
                    {"url", fileUrl("/home/u/My Fonts/50% #1 Grüße")},
                    {"bookmark", "AAEC"}},
        QJsonObject{{"id", "6B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"url", fileUrl("/srv/fonts")}},
    };
    writeFile(data + "/sources.json", QJsonDocument(sources).toJson(QJsonDocument::Compact));
    writeFile(data + "/smart-collections.json", QByteArray("[") + collectionJson + "]");
    writeFile(data + "/languages.json", R"(["latin","cyrillic","japanese"])");
    writeFile(data + "/user-substyles.json",
              R"({"inter":{"added":["Geometric"],"removed":["Grotesque"],"style":"Sans"},)"
              R"("karla":{"added":[],"removed":["Humanist"]}})");
}

void TestDataPorter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_data = m_dir->filePath("data/Fontlark");
    m_defaults = UserDefaults::inMemory();
}

// The exported keys are checked as one ordered list, so adding or moving a carried key must update
// this list.
void TestDataPorter::carriedKeysInOrder()
{
    const QStringList expected = {
        "previewSample", "previewCustomText", "previewSize2", "previewAlignment", "demoLayout", "demoWraps",
        "gridDensity", "previewLetterSpacing", "previewLineHeight", "previewCase", "previewFeatures",
        "previewWeight", "userPresets", "starredFamilies", "showsFilterBar", "showsStatusBar", "styleSource",
        "showsSystemFonts", "includesSystemFonts", "showsInstalled", "showsQuillbinLibrary", "showsStarred",
        "showsDuplicates", "syncsQuillbinLibrary", "resetsViewOnLaunch", "groupsStaticFormats",
        "hiddenScripts", "facetSort", "mergesSplitFamilies", "showsRelatedTags", "appAppearance",
        "librarySort", "panelExpandedSections", "filterInspectorTab"};
    QCOMPARE(DataPorter::exportedKeys(), expected);
    QCOMPARE(DataPorter::defaultFileName(), "Fontlark Settings.json");
}

// Exports through the file dialog path and checks the members, the text layout and the values.
void TestDataPorter::exportFileMembers()
{
    populate(*m_defaults, m_data);
    FakeUi ui;
    ui.exportPath = m_dir->filePath("out/Fontlark Settings.json");
    DataPorter::exportToFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.suggested, "Fontlark Settings.json");
    QVERIFY(ui.alerts.isEmpty());

    const QByteArray bytes = readFile(ui.exportPath);
    const QJsonObject root = parse(bytes).object();
    QCOMPARE(root.keys(),
             (QStringList{"collections", "defaults", "languages", "sources", "userSubstyles", "version"}));
    // The version is written as an integer, and pretty-printing indents members by four spaces.
    QVERIFY(bytes.contains("\"version\": 1\n")); // an integer, pretty-printed

    // Sorted at every level, in the text itself.
    qsizetype last = -1;
    for (const char *key : {"\"collections\"", "\"defaults\"", "\"languages\"", "\"sources\"",
                            "\"userSubstyles\"", "\"version\""}) {
        const qsizetype at = bytes.indexOf(QByteArray("\n    ") + key);
        QVERIFY2(at > last, key);
        last = at;
    }
    // The members inside "defaults" are sorted in the text too.
    QVERIFY(bytes.indexOf("\"appAppearance\"") < bytes.indexOf("\"facetSort\""));

    const QJsonObject stored = root.value("defaults").toObject();
    // Only the carried keys that populate set appear. The overlay opacity, crash reports and
    // subfolders keys are absent.
    QCOMPARE(stored.keys(),
             (QStringList{"appAppearance", "facetSort", "filterInspectorTab", "hiddenScripts", "librarySort",
                          "panelExpandedSections", "previewCustomText", "previewFeatures", "previewSample",
                          "previewSize2", "showsFilterBar", "starredFamilies", "userPresets"}));
    QCOMPARE(stored.value("previewFeatures"), QJsonValue(QJsonArray{"tnum", "zero"}));
    QCOMPARE(stored.value("showsFilterBar"), QJsonValue(false));
    // The presets travel as the array itself, not as data.
    const QJsonArray presets = stored.value("userPresets").toArray();
    QCOMPARE(presets.size(), 2);
    QCOMPARE(presets.at(1).toObject().value("text"), QJsonValue(QString::fromUtf8("Ýëñ çà")));
    QCOMPARE(presets.at(0).toObject().keys(), (QStringList{"id", "name", "text"}));

    // Folders are exported as plain decoded paths: the URL escapes are undone, and the ids and
    // bookmarks are dropped.
    QCOMPARE(root.value("sources"),
             QJsonValue(QJsonArray{QString::fromUtf8("/home/u/My Fonts/50% #1 Grüße"), "/srv/fonts"}));
    QCOMPARE(root.value("languages"), QJsonValue(QJsonArray{"latin", "cyrillic", "japanese"}));
    QCOMPARE(root.value("collections").toArray().at(0), QJsonValue(parse(collectionJson).object()));
    QCOMPARE(root.value("userSubstyles").toObject().value("karla").toObject().keys(),
             (QStringList{"added", "removed"}));
    QCOMPARE(root.value("userSubstyles").toObject().value("inter").toObject().value("style"),
             QJsonValue("Sans"));
}

// With an empty store and no data folder, every member is still present, with an empty value.
void TestDataPorter::exportOfNothing()
{
    const QJsonObject root = DataPorter::exportDocument(*m_defaults, m_data);
    QCOMPARE(root.value("version"), QJsonValue(1));
    QCOMPARE(root.value("defaults"), QJsonValue(QJsonObject()));
    QCOMPARE(root.value("sources"), QJsonValue(QJsonArray()));
    QCOMPARE(root.value("collections"), QJsonValue(QJsonArray()));
    QCOMPARE(root.value("languages"), QJsonValue(QJsonArray()));
    QCOMPARE(root.value("userSubstyles"), QJsonValue(QJsonObject()));
}

// The folder list kept as data under "sources" in the defaults is moved by the export.
// sources.json receives it unchanged and the key is removed, so exporting changes the store.
void TestDataPorter::exportMovesTheOlderFolderList()
{
    const QJsonArray older = {
        QJsonObject{{"id", "5B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"url", fileUrl("/a/One")}},
        QJsonObject{{"id", "6B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"url", fileUrl("/b/Two")}},
    };
    m_defaults->setData("sources", QJsonDocument(older).toJson(QJsonDocument::Compact));
    const QJsonObject root = DataPorter::exportDocument(*m_defaults, m_data);
    QCOMPARE(root.value("sources"), QJsonValue(QJsonArray{"/a/One", "/b/Two"}));
    QCOMPARE(parse(readFile(m_data + "/sources.json")).array(), older);
    QVERIFY(!m_defaults->contains("sources"));
}

// A folder without an id and a collection lacking its fields are left out. The valid entries next
// to them still export.
void TestDataPorter::exportSkipsBadEntriesOnly()
{
    writeFile(m_data + "/sources.json",
              QByteArray(R"([{"id":"5B4E28BA-2FA1-11D2-883F-0016D3CCA427","url":")") + fileUrl("/ok").toUtf8()
                  + R"("},{"url":"file:///no-id"}])");
    writeFile(m_data + "/smart-collections.json",
              QByteArray("[") + collectionJson + R"(,{"id":"x","name":"bad"}])");
    const QJsonObject root = DataPorter::exportDocument(*m_defaults, m_data);
    QCOMPARE(root.value("sources"), QJsonValue(QJsonArray{"/ok"}));
    QCOMPARE(root.value("collections").toArray().size(), 1);
}

// Presets that do not parse and data values in general are not JSON the user wrote, so only
// librarySort is exported.
void TestDataPorter::exportLeavesOutValuesThatAreNotJson()
{
    m_defaults->setData("userPresets", "[{\"id\": ");   // presets that do not parse
    m_defaults->setData("starredFamilies", "Inter");     // data, not a JSON value
    m_defaults->setString("librarySort", "name");
    const QJsonObject stored = DataPorter::exportDocument(*m_defaults, m_data).value("defaults").toObject();
    QCOMPARE(stored.keys(), QStringList{"librarySort"});
}

void TestDataPorter::roundTripIntoAFreshFolder()
{
    populate(*m_defaults, m_data);
    const QString file = m_dir->filePath("Fontlark Settings.json");
    // An empty string from writeExport means success; otherwise it holds the error.
    QCOMPARE(DataPorter::writeExport(file, *m_defaults, m_data), QString());

    auto fresh = UserDefaults::inMemory();
    const QString freshData = m_dir->filePath("elsewhere/Fontlark");
    FakeUi ui;
    ui.importPath = file;
    DataPorter::importFromFile(ui, *fresh, freshData);
    QVERIFY2(ui.alerts.isEmpty(), qPrintable(ui.alerts.join('\n')));
    QCOMPARE(ui.relaunchQuestions, 1);
    // Empty details mean nothing was cut or given a new id.
    QCOMPARE(ui.relaunchDetails, QString());

    // Every carried key, and nothing else.
    for (const QString &key : DataPorter::exportedKeys()) {
        QCOMPARE(fresh->contains(key), m_defaults->contains(key));
        if (key != "userPresets")
            QCOMPARE(fresh->value(key), m_defaults->value(key));
    }
    for (const char *key : {"overlayOpacity", "sendsCrashReports", "showsSubfolders"})
        QVERIFY2(!fresh->contains(key), key);

    // The same settings, folders, collections, languages and corrections.
    QJsonObject before = DataPorter::exportDocument(*m_defaults, m_data);
    QJsonObject after = DataPorter::exportDocument(*fresh, freshData);
    QCOMPARE(after, before);

    PreviewSettings preview(*fresh);
    QCOMPARE(preview.userPresets(), PreviewSettings(*m_defaults).userPresets());
    QCOMPARE(preview.size(), 72.0);
    ViewOptions options(*fresh);
    QCOMPARE(options.showsFilterBar(), false);
    QCOMPARE(options.hiddenScripts(), (QSet<QString>{"greek", "thai"}));

    // The folders are new entries for the same paths.
    const QJsonArray folders = parse(readFile(freshData + "/sources.json")).array();
    QCOMPARE(folders.size(), 2);
    QCOMPARE(folders.at(0).toObject().value("url"), QJsonValue(fileUrl("/home/u/My Fonts/50% #1 Grüße")));
    // The imported folder gets a new id, not the one from the exporting store.
    QVERIFY(folders.at(0).toObject().value("id").toString() != "5B4E28BA-2FA1-11D2-883F-0016D3CCA427");
}

// Settings are written behind the changes; the new instance reads the file,
// so it must hold the imported values before that instance starts.
void TestDataPorter::relaunchFindsTheImportedSettingsOnDisk()
{
    // The defaults file has a one-hour delay, so only an explicit flush by the import can put the
    // values on disk before startNewInstance is called.
    populate(*m_defaults, m_data);
    const QString file = m_dir->filePath("Fontlark Settings.json");
    QCOMPARE(DataPorter::writeExport(file, *m_defaults, m_data), QString());

    const QString defaultsPath = m_dir->filePath("config/defaults.json");
    auto fresh = UserDefaults::openFile(defaultsPath, std::chrono::hours(1));
    FakeUi ui;
    ui.importPath = file;
    QJsonObject seenAtStart;
    ui.answerRelaunch = true;
    ui.onStart = [&] { seenAtStart = parse(readFile(defaultsPath)).object(); };
    DataPorter::importFromFile(ui, *fresh, m_dir->filePath("elsewhere/Fontlark"));
    QCOMPARE(ui.starts, 1);
    QCOMPARE(seenAtStart.value("librarySort"), m_defaults->value("librarySort"));
}

// The import file holds only keys that are not carried. No key changes, overlayOpacity keeps its
// 20, and sources.json stays untouched because the file has no "sources" member. The relaunch
// question is still asked.
void TestDataPorter::importChangesOnlyWhatItHolds()
{
    populate(*m_defaults, m_data);
    const QStringList keys = m_defaults->keys();
    const QByteArray folders = readFile(m_data + "/sources.json");
    const QString file = m_dir->filePath("only-version.json");
    writeFile(file, R"({"version": 1, "defaults": {"overlayOpacity": 90, "sendsCrashReports": true}})");

    FakeUi ui;
    ui.importPath = file;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.relaunchQuestions, 1);
    QCOMPARE(ui.relaunchMessage, "Imported");
    QCOMPARE(ui.relaunchInformative, "Fontlark relaunches to pick the imported state up.");
    QCOMPARE(m_defaults->keys(), keys);
    QCOMPARE(m_defaults->value("overlayOpacity"), QJsonValue(20));
    QCOMPARE(readFile(m_data + "/sources.json"), folders);
}

// An empty sources array is honoured: it replaces the list with an empty one.
void TestDataPorter::importOfAnEmptyFolderListEmptiesIt()
{
    populate(*m_defaults, m_data);
    const auto result = DataPorter::importBytes(R"({"sources": []})", *m_defaults, m_data);
    QVERIFY(result.ok());
    QCOMPARE(parse(readFile(m_data + "/sources.json")).array(), QJsonArray());
}

// The existing folder, given with a trailing slash, is stored as that folder's URL with a
// bookmark. The missing path is kept without one. Each entry gets a new id of 36 characters, the
// length of a UUID string without braces.
void TestDataPorter::importedFoldersAreNewEntriesWithBookmarks()
{
    const QString folder = m_dir->filePath("My Fonts");
    QVERIFY(QDir().mkpath(folder));
    const QJsonObject file{{"sources", QJsonArray{folder + "/", "/gone/away"}}};
    QVERIFY(DataPorter::importBytes(QJsonDocument(file).toJson(), *m_defaults, m_data).ok());
    const QJsonArray entries = parse(readFile(m_data + "/sources.json")).array();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toObject().value("url"), QJsonValue(fileUrl(folder)));
    QVERIFY(entries.at(0).toObject().contains("bookmark"));
    QVERIFY(!entries.at(1).toObject().contains("bookmark")); // nothing there to remember
    QCOMPARE(entries.at(0).toObject().value("id").toString().size(), 36);
}

// 5000 copies of "/", plus three spellings of one folder, give two entries: "/" and the folder.
// The spellings are a trailing slash, a "x/../Type" path and a link. The merging is not reported
// as a cut.
void TestDataPorter::repeatedFoldersAreOne()
{
    // Spellings of one folder, and a link to it, are one entry, as when added
    // by hand; a hostile file of thousands of "/" writes one.
    const QString folder = m_dir->filePath("Type");
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(folder, m_dir->filePath("Linked")));
    QJsonArray sources;
    for (int i = 0; i < 5000; ++i)
        sources.append("/");
    sources.append(folder + "/");
    sources.append(m_dir->filePath("x/../Type"));
    sources.append(m_dir->filePath("Linked"));
    const auto result = DataPorter::importBytes(QJsonDocument(QJsonObject{{"sources", sources}}).toJson(), *m_defaults, m_data);
    QVERIFY(result.ok());
    QVERIFY(result.cut.isEmpty());
    QStringList paths;
    for (const QJsonValue &entry : parse(readFile(m_data + "/sources.json")).array())
        paths.append(QUrl(entry.toObject().value("url").toString()).toLocalFile());
    QCOMPARE(paths, (QStringList{"/", folder}));
}

// Collections, their rules and text presets are deleted by their ids: a
// file from someone else whose entries share ids is imported with an id for
// each (the first keeps its own), so deleting one never deletes another, and
// the relaunch question says so.
void TestDataPorter::repeatedIdsGetTheirOwn()
{
    // Each collection's rules run A, B, A. A second collection repeats the first one's id and rule
    // ids under another name, and two presets share one id.
    QJsonObject collection = parse(collectionJson).object();
    QJsonArray rules = collection.value("rules").toArray();
    rules.append(rules.at(0)); // a third rule with the first one's id
    collection.insert("rules", rules);
    QJsonObject again = collection;
    again.insert("name", "Again");
    const QJsonObject preset{{"id", "7B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"name", "Kerning"}, {"text", "AVAWAY"}};
    QJsonObject otherPreset = preset;
    otherPreset.insert("name", "Accents");
    const QJsonObject file{{"collections", QJsonArray{collection, again}},
                           {"defaults", QJsonObject{{"userPresets", QJsonArray{preset, otherPreset}}}}};
    const QString path = m_dir->filePath("repeated.json");
    writeFile(path, QJsonDocument(file).toJson());
    FakeUi ui;
    ui.importPath = path;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QVERIFY2(ui.alerts.isEmpty(), qPrintable(ui.alerts.join('\n')));

    const QJsonArray stored = parse(readFile(m_data + "/smart-collections.json")).array();
    QCOMPARE(stored.size(), 2);
    // The first collection keeps its id, and the second gets a new one.
    QCOMPARE(stored.at(0).toObject().value("id"), collection.value("id"));
    QVERIFY(stored.at(1).toObject().value("id") != collection.value("id"));
    QCOMPARE(stored.at(1).toObject().value("name"), QJsonValue("Again"));
    // Rule ids are made unique within each collection. The third rule in each gets a new id, so 2
    // rules are reported.
    for (const QJsonValue &kept : stored) {
        QSet<QString> ruleIds;
        for (const QJsonValue &rule : kept.toObject().value("rules").toArray())
            ruleIds.insert(rule.toObject().value("id").toString());
        QCOMPARE(ruleIds.size(), 3);
    }
    // What the library reads at its next start is whole: nothing to mend.
    QVERIFY(SidebarStore::decodeCollections(readFile(m_data + "/smart-collections.json")).inFull());

    PreviewSettings preview(*m_defaults);
    QCOMPARE(preview.userPresets().size(), 2);
    QCOMPARE(preview.userPresets().at(0).id, QUuid(preset.value("id").toString()));
    QVERIFY(preview.userPresets().at(1).id != preview.userPresets().at(0).id);
    // Removing the second preset by its new id leaves the first one in place.
    preview.removeUserPreset(preview.userPresets().at(1).id);
    QCOMPARE(preview.userPresets().size(), 1);
    QCOMPARE(preview.userPresets().first().name, "Kerning");

    // The details name each kind once with its count: 1 preset, 1 collection and 2 rules.
    QVERIFY2(ui.relaunchDetails.startsWith("Given ids of their own, as they repeated an earlier entry's:\n"),
             qPrintable(ui.relaunchDetails));
    for (const char *named : {"1 text preset", "1 smart collection\n", "2 smart collection rules"})
        QVERIFY2(ui.relaunchDetails.contains(named), qPrintable(ui.relaunchDetails));
}

// Each row gives the folder count and custom text expected after the import, plus a fragment the
// details must contain. An empty fragment means no details at all.
void TestDataPorter::importIsCappedAndTheCutListed_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("folders");
    QTest::addColumn<QString>("customText");
    QTest::addColumn<QString>("cut");

    auto folders = [](int count) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(QStringLiteral("/fonts/%1").arg(i));
        return array;
    };
    auto file = [](const QJsonArray &sources, const QString &text) {
        QJsonObject root{{"sources", sources}};
        // A null text leaves "defaults" out of the file entirely, which is what the folder rows
        // pass with {}.
        if (!text.isNull())
            root.insert("defaults", QJsonObject{{"previewCustomText", text}});
        return QJsonDocument(root).toJson(QJsonDocument::Compact);
    };
    // Rows sit exactly at each cap and just past it. Five folders over the cap keep the cap's
    // count and report "5 folders".
    const int cap = DataPorter::maxImportedFolders;
    const qsizetype textCap = DataPorter::maxImportedTextLength;
    QTest::newRow("folders at the cap") << file(folders(cap), {}) << cap << QString() << QString();
    QTest::newRow("folders over the cap") << file(folders(cap + 5), {}) << cap << QString() << "5 folders beyond the first";
    const QString longest(textCap, QLatin1Char('a'));
    QTest::newRow("text at the cap") << file({}, longest) << 0 << longest << QString();
    QTest::newRow("text over the cap") << file({}, longest + "bc") << 0 << longest << "the custom text beyond its first";
    // Cut before a character of two UTF-16 units, never through it.
    const QString emoji = QString(textCap - 1, QLatin1Char('a')) + QStringLiteral("\U0001F600");
    QTest::newRow("text cut before a pair") << file({}, emoji) << 0 << emoji.left(textCap - 1)
                                            << "the custom text beyond its first";
}

void TestDataPorter::importIsCappedAndTheCutListed()
{
    QFETCH(QByteArray, file);
    QFETCH(int, folders);
    QFETCH(QString, customText);
    QFETCH(QString, cut);
    const QString path = m_dir->filePath("capped.json");
    writeFile(path, file);
    FakeUi ui;
    ui.importPath = path;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QVERIFY(ui.alerts.isEmpty());
    QCOMPARE(ui.relaunchQuestions, 1);
    QCOMPARE(parse(readFile(m_data + "/sources.json")).array().size(), folders);
    if (!customText.isNull())
        QCOMPARE(m_defaults->value("previewCustomText").toString(), customText);
    // Text exactly at a cap is not reported. A cut lists its reason under one heading.
    if (cut.isEmpty()) {
        QCOMPARE(ui.relaunchDetails, QString());
    } else {
        QVERIFY2(ui.relaunchDetails.startsWith("Left out, over the import's limits:\n"), qPrintable(ui.relaunchDetails));
        QVERIFY2(ui.relaunchDetails.contains(cut), qPrintable(ui.relaunchDetails));
    }
}

// One file over every limit at once: each store keeps what fits, and the
// relaunch question lists each cut.
void TestDataPorter::importBoundsEveryLength_issue32()
{
    using namespace DataPorter;
    // A fixed US English locale makes the counts in the report read with commas, such as "1,000".
    // The scope guard restores the system locale even when a check returns early.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto restoreLocale = qScopeGuard([] { QLocale::setDefault(QLocale::system()); });
    const QString longName(maxImportedNameLength + 500, QLatin1Char('n'));
    const auto repeated = [](int count, const QJsonValue &value) {
        QJsonArray array;
        for (int i = 0; i < count; ++i)
            array.append(value);
        return array;
    };
    // The cap's count of plain stars plus 7, followed by one overlong name. The long entry is
    // dropped first, then 7 are cut at the cap, leaving exactly the cap.
    QJsonArray stars;
    for (int i = 0; i < maxImportedStars + 7; ++i)
        stars.append(QStringLiteral("Family %1").arg(i));
    stars.append(longName);

    QJsonObject collection = parse(collectionJson).object();
    collection.insert("name", longName);
    QJsonArray rules;
    for (int i = 0; i < maxImportedRules + 3; ++i)
        rules.append(QJsonObject{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"field", "familyName"},
                                 {"comparison", "contains"}, {"text", longName}, {"script", "latin"}, {"flag", true}});
    collection.insert("rules", rules);

    const QJsonObject preset{{"id", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"name", longName}, {"text", "x"}};
    QJsonArray tags;
    for (int i = 0; i < maxImportedListLength + 2; ++i)
        tags.append(QStringLiteral("tag%1").arg(i));
    tags.append(longName);
    const QJsonObject correction{{"added", tags}, {"removed", QJsonArray()}};
    // One collection over every limit of its own, then enough plain ones to pass the cap.
    QJsonArray collections = repeated(maxImportedListLength + 1, parse(collectionJson).object());
    collections.replace(0, collection);
    // 100000 "latin" entries, then "greek", then "latin" again. Repeats are dropped and first
    // appearance keeps the order, leaving ["latin","greek"].
    QJsonArray languages = repeated(100000, "latin");
    languages.append("greek");
    languages.append("latin");

    // hiddenScripts repeats one script past the list cap, and 4 entries are cut even though they
    // are equal. The folders are an absolute path one character over the path cap, "/fonts", and a
    // long relative path. Only "/fonts" survives.
    const QJsonObject root{
        {"defaults", QJsonObject{{"starredFamilies", stars},
                                 {"previewSample", longName},
                                 {"hiddenScripts", repeated(maxImportedListLength + 4, "greek")},
                                 {"userPresets", QJsonArray{preset}}}},
        {"sources", QJsonArray{QStringLiteral("/") + QString(maxImportedPathLength, QLatin1Char('p')), "/fonts",
                               QString(100000, QLatin1Char('r'))}},
        {"collections", collections},
        {"languages", languages},
        {"userSubstyles", QJsonObject{{"abc", correction}, {longName, correction}}},
    };
    const QString path = m_dir->filePath("bounds.json");
    writeFile(path, QJsonDocument(root).toJson(QJsonDocument::Compact));
    FakeUi ui;
    ui.importPath = path;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QVERIFY2(ui.alerts.isEmpty(), qPrintable(ui.alerts.join('\n')));
    QCOMPARE(ui.relaunchQuestions, 1);

    QCOMPARE(m_defaults->stringListValue("starredFamilies")->size(), maxImportedStars);
    // An overlong previewSample is dropped whole rather than shortened, unlike the preset and
    // collection names, which are cut to the name cap.
    QVERIFY(m_defaults->value("previewSample").isUndefined());
    QCOMPARE(m_defaults->stringListValue("hiddenScripts")->size(), maxImportedListLength);
    const QJsonArray presets = parse(*m_defaults->dataValue("userPresets")).array();
    QCOMPARE(presets.at(0).toObject().value("name").toString().size(), maxImportedNameLength);

    QCOMPARE(parse(readFile(m_data + "/sources.json")).array().size(), 1);
    const QJsonArray storedCollections = parse(readFile(m_data + "/smart-collections.json")).array();
    QCOMPARE(storedCollections.size(), maxImportedListLength);
    const QJsonObject first = storedCollections.at(0).toObject();
    QCOMPARE(first.value("name").toString().size(), maxImportedNameLength);
    QCOMPARE(first.value("rules").toArray().size(), maxImportedRules);
    QCOMPARE(first.value("rules").toArray().at(0).toObject().value("text").toString().size(), maxImportedNameLength);
    // The family with the overlong name loses all its corrections. The other keeps the list cap's
    // count of tags, after its one overlong tag is dropped and 2 more are cut.
    QCOMPARE(parse(readFile(m_data + "/languages.json")).array(), (QJsonArray{"latin", "greek"}));
    const QJsonObject corrections = parse(readFile(m_data + "/user-substyles.json")).object();
    QCOMPARE(corrections.keys(), QStringList{"abc"});
    QCOMPARE(corrections.value("abc").toObject().value("added").toArray().size(), maxImportedListLength);

    const QString details = ui.relaunchDetails;
    // The details count what was cut rather than repeating the cut values, so they stay short
    // despite names of thousands of characters.
    QVERIFY2(details.size() < 5000, "the report repeats what it cut");
    for (const QString &cut : {QStringLiteral("7 entries beyond the first 50,000 of \u201CstarredFamilies\u201D"),
                               QStringLiteral("1 entry of \u201CstarredFamilies\u201D longer than 1,000 characters"),
                               QStringLiteral("\u201CpreviewSample\u201D, longer than 1,000 characters"),
                               QStringLiteral("4 entries beyond the first 1,000 of \u201ChiddenScripts\u201D"),
                               QStringLiteral("1 text preset name cut to 1,000 characters"),
                               QStringLiteral("1 folder with paths longer than 4,096 characters"),
                               QStringLiteral("1 smart collection beyond the first 1,000"),
                               QStringLiteral("1 smart collection name cut to 1,000 characters"),
                               QStringLiteral("3 smart collection rules beyond the first 100 of a collection"),
                               QStringLiteral("100 smart collection rule texts cut to 1,000 characters"),
                               QStringLiteral("substyle corrections of 1 family with names longer than 1,000 characters"),
                               QStringLiteral("2 substyle tags beyond the first 1,000 of a family"),
                               QStringLiteral("1 substyle tag longer than 1,000 characters")})
        QVERIFY2(details.contains(cut), qPrintable(cut + QStringLiteral(" not in:\n") + details));
    // The relative folder is named, but not at its full length.
    QVERIFY2(details.contains(QStringLiteral("folder \u201Crrrr")) && details.contains(QStringLiteral("\u2026\u201D")),
             qPrintable(details));
}

// The export writes through a link at the chosen destination: the link stays, and the file behind
// it receives the JSON.
void TestDataPorter::exportWritesThroughAChosenLink()
{
    // Unlike the data files, the destination is the user's choice: a link
    // there leads to the file they meant.
    const QString real = m_dir->filePath("dotfiles/settings.json");
    writeFile(real, "old");
    const QString link = m_dir->filePath("Fontlark Settings.json");
    QVERIFY(QFile::link(real, link));
    QCOMPARE(DataPorter::writeExport(link, *m_defaults, m_data), QString());
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(parse(readFile(real)).isObject());
}

// Each bad file must end in one alert containing the given message. The huge row exceeds the size
// cap by its wrapper alone.
void TestDataPorter::badFilesChangeNothing_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("version = 1") << "is not a JSON file";
    QTest::newRow("truncated") << QByteArray(R"({"defaults": {"showsFilterBar": tr)") << "is not a JSON file";
    QTest::newRow("root an array") << QByteArray(R"([{"defaults": {}}])") << "holds no settings object";
    QTest::newRow("root a string") << QByteArray(R"("settings")") << "holds no settings object";
    QTest::newRow("empty") << QByteArray() << "is not a JSON file";
    QTest::newRow("two values") << QByteArray(R"("a", "b")") << "is not a JSON file";
    QByteArray huge = R"({"defaults": {"previewCustomText": ")";
    huge.append(QByteArray(DataPorter::maxImportBytes, 'a'));
    huge.append("\"}}");
    QTest::newRow("huge") << huge << "is too large to be a settings export";
}

// A refused file leaves the store's keys and exported state unchanged, asks no relaunch, and
// leaves no pending-import file behind.
void TestDataPorter::badFilesChangeNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    populate(*m_defaults, m_data);
    const QJsonObject before = DataPorter::exportDocument(*m_defaults, m_data);
    const QStringList keys = m_defaults->keys();

    const QString file = m_dir->filePath("bad.json");
    writeFile(file, bytes);
    FakeUi ui;
    ui.importPath = file;
    DataPorter::importFromFile(ui, *m_defaults, m_data);

    QCOMPARE(ui.alerts.size(), 1);
    // The alert title is followed by the quoted file name, then the reason, then the closing
    // sentence.
    QVERIFY2(ui.alerts.first().startsWith("Could Not Import: \u201Cbad.json\u201D "), qPrintable(ui.alerts.first()));
    QVERIFY2(ui.alerts.first().contains(message), qPrintable(ui.alerts.first()));
    QVERIFY(ui.alerts.first().endsWith("Nothing was changed."));
    QCOMPARE(ui.relaunchQuestions, 0);
    QCOMPARE(m_defaults->keys(), keys);
    QCOMPARE(DataPorter::exportDocument(*m_defaults, m_data), before);
    QVERIFY(!QFile::exists(m_data + "/" + DataPorter::pendingImportFileName()));
}

// A path that does not exist is reported as unreadable, and nothing is imported.
void TestDataPorter::unreadableFileIsReported()
{
    FakeUi ui;
    ui.importPath = m_dir->filePath("missing.json");
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.alerts.size(), 1);
    QVERIFY(ui.alerts.first().contains("could not be read"));
    QCOMPARE(ui.relaunchQuestions, 0);
}

// Each member here has wrong types next to right ones. The import keeps the user's values where
// the file's are wrong, takes the rest, and names every skipped item in the details.
void TestDataPorter::wrongTypesAreSkippedAndTheRestImported()
{
    populate(*m_defaults, m_data);
    const QByteArray collectionsBefore = readFile(m_data + "/smart-collections.json");
    const QByteArray file = R"({
        "defaults": {
            "showsFilterBar": "yes",
            "showsStatusBar": false,
            "previewSize2": "big",
            "gridDensity": 4,
            "hiddenScripts": ["greek", 3],
            "previewCustomText": null,
            "facetSort": ["count"],
            "userPresets": [
                {"id": "8F9619FF-8B86-D011-B42D-00C04FC964FF", "name": "Good", "text": "Hamburg"},
                {"id": "9F9619FF-8B86-D011-B42D-00C04FC964FF", "text": "no name"},
                "not a preset"
            ]
        },
        "sources": ["relative/fonts", "/abs/fonts/../Fonts", 7, "/srv/type"],
        "collections": {"id": "not a list"},
        "languages": ["greek", "klingon", "hebrew"],
        "userSubstyles": {
            "inter": {"added": ["Geometric"], "removed": []},
            "roboto": {"added": 3, "removed": []},
            "lora": {"added": [], "removed": [], "style": "Gothic"}
        }
    })";
    const QString path = m_dir->filePath("mixed.json");
    writeFile(path, file);
    FakeUi ui;
    ui.importPath = path;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QVERIFY(ui.alerts.isEmpty());
    QCOMPARE(ui.relaunchQuestions, 1);

    // The user's values stay where the file's are of the wrong type.
    QCOMPARE(m_defaults->value("showsFilterBar"), QJsonValue(false));
    QCOMPARE(m_defaults->value("previewSize2"), QJsonValue(72));
    QCOMPARE(m_defaults->value("hiddenScripts").toArray().size(), 2);
    QCOMPARE(m_defaults->value("facetSort"), QJsonValue("alphabetical"));
    // A null in the file leaves the existing value in place.
    QVERIFY(m_defaults->contains("previewCustomText"));
    // The well-typed ones are imported.
    QCOMPARE(m_defaults->value("showsStatusBar"), QJsonValue(false));
    QCOMPARE(m_defaults->value("gridDensity"), QJsonValue(4));
    // Presets decoded one by one: the good one replaces the list.
    PreviewSettings preview(*m_defaults);
    // The one good preset replaces the whole list. The one without a name and the string are
    // reported together as "2 text presets".
    QCOMPARE(preview.userPresets().size(), 1);
    QCOMPARE(preview.userPresets().first().name, "Good");

    QStringList paths;
    for (const QJsonValue &entry : parse(readFile(m_data + "/sources.json")).array())
        paths.append(QUrl(entry.toObject().value("url").toString()).toLocalFile());
    // The relative path and the number are dropped, and ".." is resolved, so "/abs/fonts/../Fonts"
    // becomes "/abs/Fonts".
    QCOMPARE(paths, (QStringList{"/abs/Fonts", "/srv/type"}));

    // "collections" is not an array, so the collections file is left byte for byte as it was.
    QCOMPARE(readFile(m_data + "/smart-collections.json"), collectionsBefore);
    // The unknown language is dropped and counted as "1 language".
    QCOMPARE(parse(readFile(m_data + "/languages.json")).array(), (QJsonArray{"greek", "hebrew"}));
    QCOMPARE(parse(readFile(m_data + "/user-substyles.json")).object().keys(), QStringList{"inter"});

    for (const char *named : {"showsFilterBar", "previewSize2", "hiddenScripts", "previewCustomText",
                              "facetSort", "2 text presets", "relative/fonts", "collections",
                              "1 language", "roboto", "lora"})
        QVERIFY2(ui.relaunchDetails.contains(named), named);
}

// A damaged languages.json is moved aside as .bad, with its bytes unchanged, before the imported
// list is written in its place.
void TestDataPorter::importSetsAsideACorruptStoreFile()
{
    writeFile(m_data + "/languages.json", "[\"latin\", ");
    QVERIFY(DataPorter::importBytes(R"({"languages": ["greek"]})", *m_defaults, m_data).ok());
    QCOMPARE(readFile(m_data + "/languages.json.bad"), QByteArray("[\"latin\", "));
    QCOMPARE(parse(readFile(m_data + "/languages.json")).array(), QJsonArray{"greek"});
}

void TestDataPorter::failedStoreWritesAreReported()
{
    // A file where the data folder should be makes every data file's save fail, while the defaults
    // store is in memory and unaffected.
    writeFile(m_data, "a file where the data folder should be");
    const QString file = m_dir->filePath("in.json");
    writeFile(file, R"({"sources": ["/srv/type"], "languages": ["greek"], "defaults": {"demoWraps": true}})");
    FakeUi ui;
    ui.importPath = file;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.alerts.size(), 1);
    // One alert lists each data file that failed, each followed by its reason.
    QVERIFY(ui.alerts.first().startsWith("Some Settings Were Not Imported: These files could not be saved:\n"));
    for (const char *name : {"sources.json: ", "languages.json: "})
        QVERIFY2(ui.alerts.first().contains(name), name);
    // What could be stored was, and the user may still relaunch.
    QCOMPARE(m_defaults->value("demoWraps"), QJsonValue(true));
    QCOMPARE(ui.relaunchQuestions, 1);
}

// A save of a store's file that failed before the import is owed, and made
// again at the next change or at quit: after an import wrote that file it
// would put the old list back over the imported one.
void TestDataPorter::importEndsASaveOwedOfTheSameFile()
{
    // Two owed saves are registered by hand with a counting retry. The guard clears them again,
    // even if a check returns early.
    StoreProblems::instance().resetForTesting();
    int madeAgain = 0;
    const auto reset = qScopeGuard([] { StoreProblems::instance().resetForTesting(); });
    for (const char *name : {"sources.json", "smart-collections.json"})
        StoreProblems::instance().saveEnded(m_data + "/" + name, "No space left on device", [&] {
            ++madeAgain;
            return true;
        });
    // The import writes sources.json, so the save owed for it is dropped. saveAgain then runs only
    // the collections retry, which stays listed as failing.
    QVERIFY(DataPorter::importBytes(R"({"sources": ["/srv/type"]})", *m_defaults, m_data).ok());
    StoreProblems::instance().saveAgain();
    QCOMPARE(madeAgain, 1);
    QCOMPARE(StoreProblems::instance().failing().size(), 1);
    QCOMPARE(StoreProblems::instance().failing().first().path, m_data + "/smart-collections.json");
}

// Each row gives the user's answer, whether the new instance starts, and the expected counts of
// starts and quits, and whether an alert follows.
void TestDataPorter::relaunch_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<int>("starts");
    QTest::addColumn<int>("quits");
    QTest::addColumn<bool>("alert");
    QTest::newRow("later") << false << true << 0 << 0 << false;
    QTest::newRow("relaunch") << true << true << 1 << 1 << false;
    // When the new instance cannot start, the running one does not quit, and the user is told
    // instead.
    QTest::newRow("relaunch fails, keeps running") << true << false << 1 << 0 << true;
}

void TestDataPorter::relaunch()
{
    QFETCH(bool, answer);
    QFETCH(bool, startSucceeds);
    QFETCH(int, starts);
    QFETCH(int, quits);
    QFETCH(bool, alert);
    FakeUi ui;
    ui.answerRelaunch = answer;
    ui.startSucceeds = startSucceeds;
    DataPorter::offerRelaunch(ui);
    QCOMPARE(ui.relaunchQuestions, 1);
    QCOMPARE(ui.starts, starts);
    QCOMPARE(ui.quits, quits);
    QCOMPARE(ui.alerts.size(), alert ? 1 : 0);
    if (alert)
        QVERIFY(ui.alerts.first().startsWith("Could Not Relaunch: "));
}

// The chosen path's parent is a regular file, so the write cannot succeed.
void TestDataPorter::failedExportIsReported()
{
    populate(*m_defaults, m_data);
    writeFile(m_dir->filePath("a-file"), "x");
    FakeUi ui;
    ui.exportPath = m_dir->filePath("a-file/Fontlark Settings.json"); // its folder is a file
    DataPorter::exportToFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.alerts.size(), 1);
    QVERIFY2(ui.alerts.first().startsWith(
                 "Could Not Export: The settings could not be saved to \u201CFontlark Settings.json\u201D: "),
             qPrintable(ui.alerts.first()));
    // More than 80 characters means the reason was appended after the fixed text.
    QVERIFY(ui.alerts.first().size() > 80); // with the reason
    QVERIFY(!QFile::exists(ui.exportPath));
}

// Both dialog paths are empty, acting as cancelled dialogs: no alert, no question, and no data
// folder created.
void TestDataPorter::cancelledDialogsDoNothing()
{
    FakeUi ui;
    DataPorter::exportToFile(ui, *m_defaults, m_data);
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QVERIFY(ui.alerts.isEmpty());
    QCOMPARE(ui.relaunchQuestions, 0);
    QVERIFY(!QDir(m_data).exists());
}

// After "Later" the running objects still hold the old state; what the
// person changes then writes its key or file again and stands, also at the
// next start, while everything else keeps the imported value.
void TestDataPorter::changesAfterLaterStand()
{
    populate(*m_defaults, m_data);
    const QString file = m_dir->filePath("in.json");
    writeFile(file, R"({"defaults": {"previewSize2": 100, "gridDensity": 4, "starredFamilies": ["A\u0001s"]},)"
                    R"( "sources": ["/imported"], "languages": ["greek"]})");
    // A settings object made before the import holds the old state, as the running application
    // would. answerRelaunch is false, so the answer is "Later".
    PreviewSettings running(*m_defaults);
    FakeUi ui;
    ui.importPath = file;
    DataPorter::importFromFile(ui, *m_defaults, m_data);
    QCOMPARE(ui.relaunchQuestions, 1);
    QCOMPARE(m_defaults->value("previewSize2"), QJsonValue(100));

    // Changed meanwhile, from the old state: the size, a star added to the
    // old stars, a folder added to the old list.
    running.setSize(30);
    m_defaults->setStringList("starredFamilies", {"Inter\x01v", "Karla\x01s", "Lora\x01s"});
    const QJsonArray folders = {
        QJsonObject{{"id", "6B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"url", fileUrl("/srv/fonts")}},
        QJsonObject{{"id", "7B4E28BA-2FA1-11D2-883F-0016D3CCA427"}, {"url", fileUrl("/home/u/New")}},
    };
    writeFile(m_data + "/sources.json", QJsonDocument(folders).toJson(QJsonDocument::Compact));

    // The next start: nothing was kept that would bring the import back.
    QVERIFY(QDir(m_data).entryList({"*import*"}, QDir::Files | QDir::Hidden | QDir::System).isEmpty());
    const PreviewSettings next(*m_defaults);
    // The size changed after the import stands at 30, while the untouched gridDensity keeps its
    // imported 4.
    QCOMPARE(next.size(), 30.0);
    QCOMPARE(next.gridDensity(), 4.0);
    QCOMPARE(m_defaults->value("starredFamilies"),
             QJsonValue(QJsonArray{QString("Inter\x01v"), QString("Karla\x01s"), QString("Lora\x01s")}));
    const QJsonObject stored = DataPorter::exportDocument(*m_defaults, m_data);
    QCOMPARE(stored.value("sources"), QJsonValue(QJsonArray{"/srv/fonts", "/home/u/New"}));
    QCOMPARE(stored.value("languages"), QJsonValue(QJsonArray{"greek"}));
}

// Earlier versions kept an import answered with "Later" to apply it again at
// the next start; such a copy is removed without being read.
void TestDataPorter::leftoverPendingImportIsRemovedUnread()
{
    populate(*m_defaults, m_data);
    const QJsonObject before = DataPorter::exportDocument(*m_defaults, m_data);
    // A pending-import file and a hidden temporary file named after it, as an interrupted write
    // would leave.
    const QString leftover = m_data + "/" + DataPorter::pendingImportFileName();
    writeFile(leftover, R"({"defaults": {"previewSize2": 100}, "sources": [], "languages": ["greek"]})");
    const QString interrupted = m_data + "/." + DataPorter::pendingImportFileName() + ".fontlark-tmp-Ab12Cd";
    writeFile(interrupted, "{\"defaults\""); // an interrupted write of it

    // Both files are deleted without their content being applied. The function reports whether
    // anything was removed, so a second call returns false.
    QVERIFY(DataPorter::removeLeftoverPendingImport(m_data));
    QVERIFY(!QFile::exists(leftover));
    QVERIFY(!QFile::exists(interrupted));
    QCOMPARE(DataPorter::exportDocument(*m_defaults, m_data), before);
    QVERIFY(!DataPorter::removeLeftoverPendingImport(m_data));
}

QTEST_GUILESS_MAIN(TestDataPorter)
#include "TestDataPorter.moc"
