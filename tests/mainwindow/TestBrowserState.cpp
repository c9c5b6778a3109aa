// What the browser shows: indexing, cards or which empty state, and the
// indexing progress line.
#include "mainwindow/BrowserState.h"

#include <QDir>
#include <QLocale>
#include <QUuid>
#include <QTest>

// Registers EmptyInputs with Qt's meta-type system, so emptyStates_data can hold it in a column
// and QFETCH can read it back in emptyStates.
Q_DECLARE_METATYPE(BrowserState::EmptyInputs)

using BrowserState::Action;
using BrowserState::Content;

class TestBrowserState : public QObject
{
    Q_OBJECT

private slots:
    // Fixes the locale for every function, so the grouping in "1,204 of 3,310 files" is a comma
    // whatever the machine's own locale is.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The four calls pair an indexing flag of true or false with a count of zero or more than
    // zero.
    void content()
    {
        QCOMPARE(BrowserState::choose(true, 0), Content::indexing);
        // Indexing wins even with families shown: the library says when it ends.
        QCOMPARE(BrowserState::choose(true, 5), Content::indexing);
        // Without indexing, any count above zero gives cards and zero gives the empty state.
        QCOMPARE(BrowserState::choose(false, 5), Content::cards);
        QCOMPARE(BrowserState::choose(false, 0), Content::empty);
    }

    void indexingDetail()
    {
        // With nothing counted yet (0 of 0), the line names no numbers at all instead of reading
        // "0 of 0 files".
        QCOMPARE(BrowserState::indexingDetail(0, 0), QStringLiteral("Looking for font files…"));
        // Both numbers get the locale's group separators, as set in initTestCase.
        QCOMPARE(BrowserState::indexingDetail(1204, 3310), QStringLiteral("1,204 of 3,310 files"));
    }

    void emptyStates_data()
    {
        QTest::addColumn<BrowserState::EmptyInputs>("in");
        QTest::addColumn<QString>("title");
        // The action travels as an int, and emptyStates compares it as int(state.action), so this
        // column needs no meta-type of its own.
        QTest::addColumn<int>("action");

        // Every row starts from inputs that have sources; each row changes only the fields it is
        // about.
        BrowserState::EmptyInputs base;
        base.hasSources = true;
        // with copies base by value and applies the row's change to that copy, so no row's edits
        // carry into the next row.
        const auto with = [base](auto change) {
            BrowserState::EmptyInputs in = base;
            change(in);
            return in;
        };
        // The built-in curated location, shared by the rows about the curated collection.
        const SidebarSelection curated = SidebarSelection::builtIn(BuiltInLibrary::quillbin);

        // Without folders the installed fonts are shown: only an empty All
        // Fonts is for want of a folder; every other list says what empties it.
        const auto noFolders = [&](auto change) {
            // noFolders clears hasSources first and then applies the row's own change, so a row's
            // change is applied last.
            return with([change](auto &in) { in.hasSources = false; change(in); });
        };
        // Only here, with no folders and nothing else set, is adding a folder offered.
        QTest::newRow("no folders") << noFolders([](auto &) {}) << "No Folders Yet" << int(Action::addFolder);
        QTest::newRow("no folders, search") << noFolders([](auto &in) { in.searching = true; })
                                            << "No Results" << int(Action::none);
        QTest::newRow("no folders, kind") << noFolders([](auto &in) { in.kindIsAll = false; })
                                          << "Nothing Matches" << int(Action::clearFilters);
        QTest::newRow("no folders, facet") << noFolders([](auto &in) { in.hasFacetFilters = true; })
                                           << "Nothing Matches" << int(Action::clearFilters);
        QTest::newRow("no folders, starred") << noFolders([](auto &in) { in.selection = SidebarSelection::starred(); })
                                             << "Nothing Starred Yet" << int(Action::none);
        QTest::newRow("no folders, duplicates") << noFolders([](auto &in) { in.selection = SidebarSelection::duplicates(); })
                                                << "No Duplicates" << int(Action::none);
        QTest::newRow("no folders, curated") << noFolders([curated](auto &in) { in.selection = curated; })
                                             << "The Collection Is Empty" << int(Action::none);
        QTest::newRow("no folders, installed") << noFolders([](auto &in) {
            in.selection = in.scope = SidebarSelection::builtIn(BuiltInLibrary::installed);
        }) << "No Fonts Here" << int(Action::none);
        // Scanning is named before a kind filter even with no folders: both are set, and the title
        // is Reading Fonts, not Nothing Matches.
        QTest::newRow("no folders, scanning") << noFolders([](auto &in) { in.scanning = true; in.kindIsAll = false; })
                                              << "Reading Fonts" << int(Action::none);
        // A folder that is not there: nothing else would bring its fonts back.
        QTest::newRow("missing folder") << with([](auto &in) {
            // A fresh uuid as both selection and scope, so the source is one that no list knows.
            in.selection = in.scope = SidebarSelection::source(QUuid::createUuid());
            in.missingFolder = "/media/ann/Drive/Fonts";
        }) << "Folder Not Found" << int(Action::none);
        // The missing folder is named before the kind filter, the search and a blocked folder in
        // view: all four are set and the title stays Folder Not Found, with no action.
        QTest::newRow("missing folder, filtered, searched, blocked before") << with([](auto &in) {
            in.selection = in.scope = SidebarSelection::source(QUuid::createUuid());
            in.missingFolder = "/media/ann/Drive/Fonts";
            in.kindIsAll = false;
            in.searching = true;
            in.blockedFoldersInView = {"/media/ann/Drive/Fonts"};
        }) << "Folder Not Found" << int(Action::none);
        // The same order as without folders: a scan in progress comes before the kind filter.
        QTest::newRow("scanning before filters") << with([](auto &in) { in.scanning = true; in.kindIsAll = false; })
                                                 << "Reading Fonts" << int(Action::none);
        // Blocked folders offer revealBlocked; the title turns plural once two paths are in view.
        QTest::newRow("one blocked") << with([](auto &in) { in.blockedFoldersInView = {"/a/Locked"}; })
                                     << "The System Is Holding This Folder" << int(Action::revealBlocked);
        QTest::newRow("two blocked") << with([](auto &in) { in.blockedFoldersInView = {"/a/Locked", "/b/Also"}; })
                                     << "The System Is Holding These Folders" << int(Action::revealBlocked);
        QTest::newRow("kind") << with([](auto &in) { in.kindIsAll = false; }) << "Nothing Matches" << int(Action::clearFilters);
        // A facet filter is named before the starred list's own empty state.
        QTest::newRow("facet") << with([](auto &in) { in.hasFacetFilters = true; in.selection = SidebarSelection::starred(); })
                               << "Nothing Matches" << int(Action::clearFilters);
        // syncsQuillbin is left at its default here; the next row turns it off and gets the
        // turnOnSync action instead of none.
        QTest::newRow("curated, sync on") << with([curated](auto &in) { in.selection = curated; })
                                          << "The Collection Is Empty" << int(Action::none);
        QTest::newRow("curated, sync off") << with([curated](auto &in) { in.selection = curated; in.syncsQuillbin = false; })
                                           << "Quillbin Collection Is Off" << int(Action::turnOnSync);
        QTest::newRow("starred") << with([](auto &in) { in.selection = SidebarSelection::starred(); })
                                 << "Nothing Starred Yet" << int(Action::none);
        // The search is named only while there is one, and before the entry.
        QTest::newRow("search") << with([](auto &in) { in.searching = true; in.selection = SidebarSelection::starred(); })
                                << "No Results" << int(Action::none);
        // With both a search and a facet filter, the filter is named and offered for clearing, not
        // the search.
        QTest::newRow("filters before the search") << with([](auto &in) { in.searching = true; in.hasFacetFilters = true; })
                                                   << "Nothing Matches" << int(Action::clearFilters);
        // The base alone, with sources and no filter, search, scan, blocked or missing folder,
        // gives No Fonts Here.
        QTest::newRow("empty location") << base << "No Fonts Here" << int(Action::none);
        QTest::newRow("empty folder") << with([](auto &in) { in.selection = in.scope = SidebarSelection::source(QUuid::createUuid()); })
                                      << "No Fonts Here" << int(Action::none);
        QTest::newRow("duplicates") << with([](auto &in) { in.selection = SidebarSelection::duplicates(); })
                                    << "No Duplicates" << int(Action::none);
        // An empty language list says No Families, unlike a location's No Fonts Here.
        QTest::newRow("language") << with([](auto &in) { in.selection = SidebarSelection::language(Script::greek); })
                                  << "No Families" << int(Action::none);
        // A collection picks from the location selected before it.
        const SidebarSelection collection = SidebarSelection::smart(QUuid::createUuid());
        const SidebarSelection folder = SidebarSelection::source(QUuid::createUuid());
        // The collection is read within a folder scope and matches 3 families elsewhere: the title
        // names the scope, and the action widens the view to every match.
        QTest::newRow("collection, matches elsewhere") << with([&](auto &in) {
            in.selection = collection; in.scope = folder; in.scopeName = "My Fonts"; in.collectionMatchesEverywhere = 3;
        }) << "No Matches in My Fonts" << int(Action::showAllMatches);
        // collectionMatchesEverywhere stays at its default here, so the same collection and scope
        // give a plain No Matches and no button.
        QTest::newRow("collection, matching nowhere") << with([&](auto &in) {
            in.selection = collection; in.scope = folder; in.scopeName = "My Fonts";
        }) << "No Matches" << int(Action::none);
        // No scope is set, so a count of matches elsewhere offers nothing: there is no wider place
        // to show them.
        QTest::newRow("collection over all fonts") << with([&](auto &in) {
            in.selection = collection; in.collectionMatchesEverywhere = 3;
        }) << "No Matches" << int(Action::none);
    }

    void emptyStates()
    {
        QFETCH(BrowserState::EmptyInputs, in);
        QFETCH(QString, title);
        QFETCH(int, action);
        const BrowserState::EmptyState state = BrowserState::emptyState(in);
        QCOMPARE(state.title, title);
        QCOMPARE(int(state.action), action);
        // A button label exists exactly when there is an action: none has no text, and every other
        // action has some.
        QCOMPARE(state.button.isEmpty(), state.action == Action::none);
        // Every empty state, whichever row it comes from, shows at least one symbol.
        QVERIFY(!state.symbols.isEmpty());
    }

    void blockedFolderTexts()
    {
        BrowserState::EmptyInputs in;
        in.hasSources = true;
        in.blockedFoldersInView = {"/home/ann/Locked Fonts"};
        // The folder's own name, not its path.
        QCOMPARE(BrowserState::emptyState(in).description,
                 QStringLiteral("Fontlark needs your permission to read Locked Fonts. Give your user read access to it "
                                "(its Permissions in File Manager), and the fonts appear here."));
        // A second blocked folder makes the text general: neither folder is named any more, and
        // the button still reveals them.
        in.blockedFoldersInView.append("/home/ann/Other");
        QVERIFY(!BrowserState::emptyState(in).description.contains("Locked"));
        QCOMPARE(BrowserState::emptyState(in).button, QStringLiteral("Show in File Manager"));
    }

    // Nothing is ever fetched: both texts name the folder the collection is
    // read from and promise no downloads.
    void curatedCollectionTexts()
    {
        BrowserState::EmptyInputs in;
        in.hasSources = true;
        in.selection = SidebarSelection::builtIn(BuiltInLibrary::quillbin);
        // The expected folder comes from shownRoot of the same built-in location, so the check
        // follows wherever that location points.
        const QString folder = BuiltInLibrary(BuiltInLibrary::quillbin).shownRoot();
        // Both sync settings must keep the same promise, read from that folder and with no
        // downloads.
        for (const bool syncs : {true, false}) {
            in.syncsQuillbin = syncs;
            const QString text = BrowserState::emptyState(in).description;
            // QVERIFY2 prints the whole text when it fails, so the changed wording can be seen.
            QVERIFY2(text.contains(QStringLiteral("reads the curated collection from ") + folder), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("KB")) && !text.contains(QStringLiteral("as you browse")),
                     qPrintable(text));
        }
    }

    // The folder is named by where it was, the home folder as "~".
    void missingFolderTexts_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");
        // Only a path inside the home folder has its home part turned into "~".
        QTest::newRow("in the home folder") << QDir::homePath() + "/Fonts/Old" << "~/Fonts/Old";
        QTest::newRow("on a drive") << "/media/ann/Drive/Fonts" << "/media/ann/Drive/Fonts";
        // A sibling whose name begins with the home path plus "2" is not inside the home folder
        // and is shown in full, so the match must end at a path separator.
        QTest::newRow("beside the home folder") << QDir::homePath() + "2/Fonts" << QDir::homePath() + "2/Fonts";
    }

    void missingFolderTexts()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        BrowserState::EmptyInputs in;
        in.hasSources = true;
        in.selection = SidebarSelection::source(QUuid::createUuid());
        in.missingFolder = path;
        const BrowserState::EmptyState state = BrowserState::emptyState(in);
        QCOMPARE(state.description, QStringLiteral("There is no folder at ") + shown
                                        + QStringLiteral(" right now. It may have been moved or deleted, or be on a "
                                                         "drive that is not connected."));
        // The missing folder shows exactly one symbol.
        QCOMPARE(state.symbols, QStringList{"questionmark.folder"});
    }

    void whatEmptiesTheListIsSaid()
    {
        BrowserState::EmptyInputs in;
        in.hasSources = true;
        in.searching = true;
        // A search alone, with no filter, gives the magnifying glass and a hint about spelling.
        BrowserState::EmptyState state = BrowserState::emptyState(in);
        QCOMPARE(state.symbols, QStringList{"magnifyingglass"});
        QCOMPARE(state.description, QStringLiteral("Check the spelling or try a new search."));
        // Without a search there is no spelling to check.
        in.searching = false;
        // Once the search is off, the spelling hint goes too.
        QVERIFY(!BrowserState::emptyState(in).description.contains("spelling"));
        // A designer selection within a named scope: the text is built from scopeName and
        // selectionName.
        in.selection = SidebarSelection::designer("Ann Example");
        in.scopeName = "My Fonts";
        in.selectionName = "Ann Example";
        QCOMPARE(BrowserState::emptyState(in).description,
                 QStringLiteral("No family in My Fonts is filed under Ann Example."));
    }
};

QTEST_GUILESS_MAIN(TestBrowserState)
#include "TestBrowserState.moc"
