// ViewOptions: reading every key at creation with its defaults and
// coercions, writing on every assignment, notifying only on a real change,
// the appearance, the built-in rows and the never-stored values.
#include "fontfiles/BuiltInLibrary.h"
#include "platform/DesktopColorScheme.h"
#include "platform/KeyboardLanguages.h"
#include "platform/UserDefaults.h"
#include "preferences/ViewOptions.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

// One stored key as a JSON text, so a table row can hold any JSON type.
QJsonObject storedValues(const QString &key, const QString &json)
{
    QJsonObject values;
    if (!key.isEmpty())
        values.insert(key, QJsonDocument::fromJson("[" + json.toUtf8() + "]").array().at(0));
    return values;
}

using Reader = std::function<QString(const ViewOptions &)>;

QString yesNo(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

const QHash<QString, Reader> &readers()
{
    static const QHash<QString, Reader> table = {
        {"showsFilterBar", [](const ViewOptions &o) { return yesNo(o.showsFilterBar()); }},
        {"showsStatusBar", [](const ViewOptions &o) { return yesNo(o.showsStatusBar()); }},
        {"includesSystemFonts", [](const ViewOptions &o) { return yesNo(o.includesSystemFonts()); }},
        {"showsSystemFonts", [](const ViewOptions &o) { return yesNo(o.showsSystemFonts()); }},
        {"showsInstalled", [](const ViewOptions &o) { return yesNo(o.showsInstalled()); }},
        {"showsQuillbinLibrary", [](const ViewOptions &o) { return yesNo(o.showsQuillbinLibrary()); }},
        {"showsStarred", [](const ViewOptions &o) { return yesNo(o.showsStarred()); }},
        {"showsDuplicates", [](const ViewOptions &o) { return yesNo(o.showsDuplicates()); }},
        {"syncsQuillbinLibrary", [](const ViewOptions &o) { return yesNo(o.syncsQuillbinLibrary()); }},
        {"resetsViewOnLaunch", [](const ViewOptions &o) { return yesNo(o.resetsViewOnLaunch()); }},
        {"groupsStaticFormats", [](const ViewOptions &o) { return yesNo(o.groupsStaticFormats()); }},
        {"mergesSplitFamilies", [](const ViewOptions &o) { return yesNo(o.mergesSplitFamilies()); }},
        {"showsRelatedTags", [](const ViewOptions &o) { return yesNo(o.showsRelatedTags()); }},
        {"showsSubfolders", [](const ViewOptions &o) { return yesNo(o.showsSubfolders()); }},
        {"sendsCrashReports", [](const ViewOptions &o) { return yesNo(o.sendsCrashReports()); }},
        {"betaUpdates", [](const ViewOptions &o) { return yesNo(o.betaUpdates()); }},
        {"styleSource", [](const ViewOptions &o) { return o.styleSource().rawValue(); }},
        {"facetSort", [](const ViewOptions &o) { return o.facetSort().rawValue(); }},
        {"appAppearance", [](const ViewOptions &o) { return RawValues::rawValue(o.appearance()); }},
        {"hiddenScripts",
         [](const ViewOptions &o) {
             QStringList list(o.hiddenScripts().begin(), o.hiddenScripts().end());
             list.sort();
             return list.join(',');
         }},
    };
    return table;
}

} // namespace

class TestViewOptions : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        KeyboardLanguages::setOverride(QStringList{QStringLiteral("en")});
        ViewOptions::applyAppearance(ViewOptions::Appearance::system);
    }

    void readsAtCreation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored"); // JSON; ignored when key is empty
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("expected");

        const QStringList onWhenAbsent = {
            "showsFilterBar", "showsStatusBar", "includesSystemFonts", "showsSystemFonts", "showsInstalled",
            "showsQuillbinLibrary", "showsStarred", "showsDuplicates", "syncsQuillbinLibrary",
            "groupsStaticFormats", "mergesSplitFamilies", "sendsCrashReports"};
        for (const QString &property : onWhenAbsent)
            QTest::addRow("absent %s", qPrintable(property)) << QString() << QString() << property << "true";
        for (const QString property : {"resetsViewOnLaunch", "showsRelatedTags", "showsSubfolders", "betaUpdates"})
            QTest::addRow("absent %s", qPrintable(property)) << QString() << QString() << property << "false";
        QTest::newRow("absent styleSource") << "" << "" << "styleSource" << "Smart";
        QTest::newRow("absent facetSort") << "" << "" << "facetSort" << "count";
        QTest::newRow("absent appearance") << "" << "" << "appAppearance" << "system";

        // On when absent: only a real Boolean (or 0/1) turns them off.
        QTest::newRow("string NO stays on") << "showsStarred" << "\"NO\"" << "showsStarred" << "true";
        QTest::newRow("string false stays on") << "showsStarred" << "\"false\"" << "showsStarred" << "true";
        QTest::newRow("false turns off") << "showsStarred" << "false" << "showsStarred" << "false";
        QTest::newRow("number 0 turns off") << "showsDuplicates" << "0" << "showsDuplicates" << "false";
        QTest::newRow("array stays on") << "showsFilterBar" << "[false]" << "showsFilterBar" << "true";
        // Off when absent: the store's looser reading.
        QTest::newRow("number 1 turns on") << "showsRelatedTags" << "1" << "showsRelatedTags" << "true";
        QTest::newRow("string YES turns on") << "betaUpdates" << "\"YES\"" << "betaUpdates" << "true";
        QTest::newRow("string nonsense stays off") << "showsSubfolders" << "\"maybe\"" << "showsSubfolders" << "false";

        QTest::newRow("From File") << "styleSource" << "\"From File\"" << "styleSource" << "From File";
        QTest::newRow("From File other case") << "styleSource" << "\"from file\"" << "styleSource" << "Smart";
        QTest::newRow("Smart") << "styleSource" << "\"Smart\"" << "styleSource" << "Smart";
        QTest::newRow("styleSource not a string") << "styleSource" << "1" << "styleSource" << "Smart";
        QTest::newRow("alphabetical") << "facetSort" << "\"alphabetical\"" << "facetSort" << "alphabetical";
        QTest::newRow("Alphabetical") << "facetSort" << "\"Alphabetical\"" << "facetSort" << "count";
        QTest::newRow("dark") << "appAppearance" << "\"dark\"" << "appAppearance" << "dark";
        QTest::newRow("light") << "appAppearance" << "\"light\"" << "appAppearance" << "light";
        QTest::newRow("Dark") << "appAppearance" << "\"Dark\"" << "appAppearance" << "system";

        QTest::newRow("hidden empty array") << "hiddenScripts" << "[]" << "hiddenScripts" << "";
        QTest::newRow("hidden unknown names kept")
            << "hiddenScripts" << "[\"korean\", \"klingon\"]" << "hiddenScripts" << "klingon,korean";
        const QString allButLatin =
            "arabic,armenian,cjk,cyrillic,devanagari,georgian,greek,hebrew,japanese,korean,thai";
        QTest::newRow("hidden absent") << "" << "" << "hiddenScripts" << allButLatin;
        QTest::newRow("hidden a string") << "hiddenScripts" << "\"greek\"" << "hiddenScripts" << allButLatin;
        QTest::newRow("hidden mixed array") << "hiddenScripts" << "[\"greek\", 3]" << "hiddenScripts" << "greek";
    }

    void readsAtCreation()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, property);
        QFETCH(QString, expected);

        auto defaults = UserDefaults::inMemory(storedValues(key, stored));
        ViewOptions options(*defaults);
        QVERIFY(readers().contains(property));
        QCOMPARE(readers().value(property)(options), expected);
        // Reading writes nothing.
        QCOMPARE(defaults->keys(), key.isEmpty() ? QStringList() : QStringList{key});
        QCOMPARE(options.kind(), ViewOptions::Kind::all());
        QCOMPARE(options.addFolderRequests(), 0);
    }

    void hiddenScriptsFollowKeyboards_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("latin only") << QStringList{"en"} << QStringList{"latin"};
        QTest::newRow("russian") << QStringList{"en", "ru"} << QStringList{"latin", "cyrillic"};
        QTest::newRow("japanese brings cjk") << QStringList{"ja"} << QStringList{"latin", "cjk", "japanese"};
    }

    void hiddenScriptsFollowKeyboards()
    {
        QFETCH(QStringList, languages);
        QFETCH(QStringList, visible);
        KeyboardLanguages::setOverride(languages);
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QCOMPARE(options.hiddenScripts().size(), 12 - visible.size());
        for (const QString &script : visible)
            QVERIFY2(!options.hiddenScripts().contains(script), qPrintable(script));
        // The default is never written back.
        QVERIFY(!defaults->contains(ViewOptions::hiddenScriptsKey));
    }

    void writesEveryAssignmentNotifiesOnlyOnChange()
    {
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QSignalSpy spy(&options, &ViewOptions::showsFilterBarChanged);

        options.setShowsFilterBar(true); // the value it holds
        QCOMPARE(defaults->value("showsFilterBar"), QJsonValue(true));
        QCOMPARE(spy.count(), 0);

        options.setShowsFilterBar(false);
        QCOMPARE(defaults->value("showsFilterBar"), QJsonValue(false));
        QCOMPARE(spy.count(), 1);

        // Another property's readers are not disturbed.
        QSignalSpy statusSpy(&options, &ViewOptions::showsStatusBarChanged);
        options.setShowsFilterBar(true);
        QCOMPARE(statusSpy.count(), 0);
    }

    // Each setter writes its own key, and a new object reads the value back:
    // a setter that wrote a neighbour's key would otherwise go unseen.
    void everyOptionRoundTripsUnderItsKey()
    {
        struct Row
        {
            const char *key;
            std::function<void(ViewOptions &)> set;
            QJsonValue written;
            QString readBack;
        };
        const auto flag = [](void (ViewOptions::*setter)(bool), bool on) {
            return [=](ViewOptions &o) { (o.*setter)(on); };
        };
        const QList<Row> rows = {
            {"showsFilterBar", flag(&ViewOptions::setShowsFilterBar, false), false, "false"},
            {"showsStatusBar", flag(&ViewOptions::setShowsStatusBar, false), false, "false"},
            {"includesSystemFonts", flag(&ViewOptions::setIncludesSystemFonts, false), false, "false"},
            {"showsSystemFonts", flag(&ViewOptions::setShowsSystemFonts, false), false, "false"},
            {"showsInstalled", flag(&ViewOptions::setShowsInstalled, false), false, "false"},
            {"showsQuillbinLibrary", flag(&ViewOptions::setShowsQuillbinLibrary, false), false, "false"},
            {"showsStarred", flag(&ViewOptions::setShowsStarred, false), false, "false"},
            {"showsDuplicates", flag(&ViewOptions::setShowsDuplicates, false), false, "false"},
            {"syncsQuillbinLibrary", flag(&ViewOptions::setSyncsQuillbinLibrary, false), false, "false"},
            {"resetsViewOnLaunch", flag(&ViewOptions::setResetsViewOnLaunch, true), true, "true"},
            {"groupsStaticFormats", flag(&ViewOptions::setGroupsStaticFormats, false), false, "false"},
            {"mergesSplitFamilies", flag(&ViewOptions::setMergesSplitFamilies, false), false, "false"},
            {"showsRelatedTags", flag(&ViewOptions::setShowsRelatedTags, true), true, "true"},
            {"showsSubfolders", flag(&ViewOptions::setShowsSubfolders, true), true, "true"},
            {"sendsCrashReports", flag(&ViewOptions::setSendsCrashReports, false), false, "false"},
            {"betaUpdates", flag(&ViewOptions::setBetaUpdates, true), true, "true"},
            {"styleSource", [](ViewOptions &o) { o.setStyleSource(StyleSource::fromFile); }, "From File",
             "From File"},
            {"facetSort", [](ViewOptions &o) { o.setFacetSort(LibraryFacetSort::alphabetical); }, "alphabetical",
             "alphabetical"},
            {"appAppearance", [](ViewOptions &o) { o.setAppearance(ViewOptions::Appearance::light); }, "light",
             "light"},
            {"hiddenScripts", [](ViewOptions &o) { o.setHiddenScripts({"greek"}); }, QJsonArray{"greek"}, "greek"},
        };
        QCOMPARE(rows.size(), readers().size());
        for (const Row &row : rows) {
            auto defaults = UserDefaults::inMemory();
            {
                ViewOptions options(*defaults);
                row.set(options);
            }
            QCOMPARE(defaults->keys(), QStringList{row.key});
            QCOMPARE(defaults->value(row.key), row.written);
            ViewOptions again(*defaults);
            QVERIFY(readers().contains(row.key));
            QCOMPARE(readers().value(row.key)(again), row.readBack);
        }
        ViewOptions::applyAppearance(ViewOptions::Appearance::system);
    }

    void writesEnumerationsAndSetsAsText()
    {
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QSignalSpy sortSpy(&options, &ViewOptions::facetSortChanged);
        QSignalSpy sourceSpy(&options, &ViewOptions::styleSourceChanged);
        QSignalSpy hiddenSpy(&options, &ViewOptions::hiddenScriptsChanged);

        options.setFacetSort(LibraryFacetSort::count);
        QCOMPARE(defaults->value("facetSort"), QJsonValue("count"));
        QCOMPARE(sortSpy.count(), 0);
        options.setFacetSort(LibraryFacetSort::alphabetical);
        QCOMPARE(defaults->value("facetSort"), QJsonValue("alphabetical"));
        QCOMPARE(sortSpy.count(), 1);

        options.setStyleSource(StyleSource::fromFile);
        QCOMPARE(defaults->value("styleSource"), QJsonValue("From File"));
        QCOMPARE(sourceSpy.count(), 1);

        options.setHiddenScripts({"greek", "thai"});
        QStringList stored = defaults->stringListValue("hiddenScripts").value();
        stored.sort();
        QCOMPARE(stored, (QStringList{"greek", "thai"}));
        QCOMPARE(hiddenSpy.count(), 1);
        options.setHiddenScripts({"thai", "greek"});
        QCOMPARE(hiddenSpy.count(), 1);

        // A fresh object reads back what was written.
        ViewOptions again(*defaults);
        QCOMPARE(again.facetSort(), LibraryFacetSort::alphabetical);
        QCOMPARE(again.styleSource(), StyleSource(StyleSource::fromFile));
        QCOMPARE(again.hiddenScripts(), (QSet<QString>{"greek", "thai"}));
    }

    void appearanceSetsThePalette()
    {
        DesktopColorScheme::instance().setDark(false);
        const QColor darkWindow = ViewOptions::darkPalette().color(QPalette::Window);
        const QColor lightWindow = ViewOptions::lightPalette().color(QPalette::Window);
        QVERIFY(darkWindow != lightWindow);

        // Stored dark applies at creation, before any window.
        auto defaults = UserDefaults::inMemory({{"appAppearance", "dark"}});
        ViewOptions options(*defaults);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), darkWindow);

        QSignalSpy spy(&options, &ViewOptions::appearanceChanged);
        options.setAppearance(ViewOptions::Appearance::light);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);
        QCOMPARE(defaults->value("appAppearance"), QJsonValue("light"));
        QCOMPARE(spy.count(), 1);

        // Setting the value it holds re-applies it without notifying.
        QGuiApplication::setPalette(ViewOptions::darkPalette());
        options.setAppearance(ViewOptions::Appearance::light);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);
        QCOMPARE(spy.count(), 1);

        options.setAppearance(ViewOptions::Appearance::system);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);
        QCOMPARE(defaults->value("appAppearance"), QJsonValue("system"));
    }

    void systemAppearanceFollowsTheDesktop()
    {
        const QColor darkWindow = ViewOptions::darkPalette().color(QPalette::Window);
        const QColor lightWindow = ViewOptions::lightPalette().color(QPalette::Window);
        DesktopColorScheme &desktop = DesktopColorScheme::instance();
        desktop.setDark(true);
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), darkWindow);

        // The desktop turns light while the application runs.
        desktop.setDark(false);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);

        // A chosen appearance is not overridden by the desktop.
        options.setAppearance(ViewOptions::Appearance::light);
        desktop.setDark(true);
        QCOMPARE(QGuiApplication::palette().color(QPalette::Window), lightWindow);
        desktop.setDark(false);
    }

    void showsBuiltInRows()
    {
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QVERIFY(options.shows(BuiltInLibrary::system));
        QVERIFY(options.shows(BuiltInLibrary::installed));

        options.setIncludesSystemFonts(false);
        QVERIFY(!options.shows(BuiltInLibrary::system));
        options.setIncludesSystemFonts(true);
        options.setShowsSystemFonts(false);
        QVERIFY(!options.shows(BuiltInLibrary::system));
        options.setShowsInstalled(false);
        QVERIFY(!options.shows(BuiltInLibrary::installed));

        // The curated collection's row needs its folder on disk.
        const BuiltInLibrary curated = BuiltInLibrary::quillbin;
        for (const QString &root : curated.roots())
            QDir(root).removeRecursively();
        QVERIFY(!options.shows(curated));
        QVERIFY(QDir().mkpath(curated.roots().constFirst()));
        QVERIFY(options.shows(curated));
        options.setShowsQuillbinLibrary(false);
        QVERIFY(!options.shows(curated));
        QDir(curated.roots().constFirst()).removeRecursively();
    }

    void kindAndCounters()
    {
        auto defaults = UserDefaults::inMemory();
        ViewOptions options(*defaults);
        QSignalSpy kindSpy(&options, &ViewOptions::kindChanged);

        options.clearFilters(); // already all
        QCOMPARE(kindSpy.count(), 0);
        options.setKind(ViewOptions::Kind::format("OTF"));
        options.setKind(ViewOptions::Kind::format("OTF"));
        QCOMPARE(kindSpy.count(), 1);
        QVERIFY(options.kind() != ViewOptions::Kind::format("otf"));
        options.clearFilters();
        QCOMPARE(kindSpy.count(), 2);
        QCOMPARE(options.kind(), ViewOptions::Kind::all());

        QSignalSpy requests(&options, &ViewOptions::addFolderRequestsChanged);
        options.setAddFolderRequests(options.addFolderRequests() + 1);
        options.setAddFolderRequests(1);
        QCOMPARE(requests.count(), 1);
        QCOMPARE(requests.at(0).at(0).toInt(), 1);
        // Nothing of this is stored.
        QVERIFY(defaults->keys().isEmpty());
    }

    void corruptDefaultsFileReadsAsDefaultsAndIsKept()
    {
        // A folder of its own: several test runs may share /tmp at once.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("defaults.json");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"showsFilterBar\": false, \"appAppearance\": \"da");
        }
        auto defaults = UserDefaults::openFile(path);
        ViewOptions options(*defaults);
        QVERIFY(options.showsFilterBar());
        QCOMPARE(options.appearance(), ViewOptions::Appearance::system);

        options.setShowsStatusBar(false);
        defaults->flush();
        QFile bad(path + ".bad");
        QVERIFY(bad.open(QIODevice::ReadOnly));
        QVERIFY(bad.readAll().startsWith("{\"showsFilterBar\": false"));
        auto reread = UserDefaults::openFile(path);
        QCOMPARE(reread->keys(), QStringList{"showsStatusBar"});
    }
};

QTEST_MAIN(TestViewOptions)
#include "TestViewOptions.moc"
