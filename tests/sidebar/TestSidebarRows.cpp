// The sidebar's rows as plain values: what each group shows for a given
// library state, and the model's turning of one build into the next by row
// changes only.
#include "sidebar/SidebarModel.h"
#include "sidebar/SidebarRows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using Input = SidebarRows::Input;
using Row = SidebarRow;

// Lets Input serve as a QTest column type for addColumn and QFETCH.
Q_DECLARE_METATYPE(Input)

namespace {

// Fixed ids keep tags and keys the same from one build to the next.
const QUuid fontsId = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000001}"));
const QUuid specimensId = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000002}"));
const QUuid grotesksId = QUuid::fromString(QStringLiteral("{00000000-0000-0000-0000-000000000003}"));

// Only the id and url are set; every other field keeps its default.
FontSource source(const QUuid &id, const QString &path)
{
    FontSource s;
    s.id = id;
    s.url = path;
    return s;
}

SmartCollection collection(const QUuid &id, const QString &name)
{
    SmartCollection c;
    c.id = id;
    c.name = name;
    return c;
}

// A library with a bit of everything: two folders (one with a tree), one
// collection, every group open, nothing scanning.
Input base()
{
    // Specimens has no entry in familyCounts and no entry in folderChildren, so it shows "=0" with
    // no chevron, while Fonts shows 12.
    Input in;
    in.sources = {source(fontsId, QStringLiteral("/home/u/Fonts")), source(specimensId, QStringLiteral("/home/u/Specimens"))};
    in.collections = {collection(grotesksId, QStringLiteral("Grotesks"))};
    in.familyCounts = {{SidebarSelection::all(), 1234},
                       {SidebarSelection::builtIn(BuiltInLibrary::system), 40},
                       {SidebarSelection::builtIn(BuiltInLibrary::installed), 3},
                       {SidebarSelection::starred(), 2},
                       {SidebarSelection::source(fontsId), 12},
                       {SidebarSelection::smart(grotesksId), 5}};
    // Children are keyed by their parent's path as path, label and count. Old is listed under
    // Serif, so it can only appear when both Fonts and Serif are open.
    in.folderChildren = {
        {QStringLiteral("/home/u/Fonts"),
         {{QStringLiteral("/home/u/Fonts/Serif"), QStringLiteral("Serif"), 7},
          {QStringLiteral("/home/u/Fonts/Sans"), QStringLiteral("Sans"), 5}}},
        {QStringLiteral("/home/u/Fonts/Serif"), {{QStringLiteral("/home/u/Fonts/Serif/Old"), QStringLiteral("Old"), 2}}},
    };
    in.shownLocations = {BuiltInLibrary::system, BuiltInLibrary::installed};
    // The Folders group is open, yet every folder inside it stays closed because expandedFolders
    // is empty.
    in.expandedGroups = {SidebarRows::fontsGroup, SidebarRows::foldersGroup, SidebarRows::collectionsGroup};
    return in;
}

// One line per row: headers as "[Title]" or "[Title >]" when closed; rows as
// indent, label, then the chevron (">" closed, "v" open), the trailing item
// ("=N", "~" spinner, "!" warning) and "dim" for a missing folder.
QStringList summary(const QList<Row> &rows)
{
    QStringList lines;
    for (const Row &r : rows) {
        if (r.kind == Row::Kind::header) {
            // A closed header gets " >"; an open one gets nothing after its title.
            lines.append(QStringLiteral("[%1%2]").arg(r.label, r.chevron == Row::Chevron::closed ? QStringLiteral(" >") : QString()));
            continue;
        }
        // Two spaces per level of depth, so Old at depth 2 reads as "    Old =2".
        QString line = QString(r.depth * 2, QLatin1Char(' ')) + r.label;
        if (r.chevron != Row::Chevron::none)
            line += r.chevron == Row::Chevron::open ? QStringLiteral(" v") : QStringLiteral(" >");
        // Exactly one trailing item is shown; a spinner or a warning takes the count's place.
        switch (r.trailing) {
        case Row::Trailing::count: line += QStringLiteral(" =%1").arg(r.count); break;
        case Row::Trailing::spinner: line += QStringLiteral(" ~"); break;
        case Row::Trailing::warning: line += QStringLiteral(" !"); break;
        case Row::Trailing::none: break;
        }
        if (r.dimmed)
            line += QStringLiteral(" dim");
        lines.append(line);
    }
    return lines;
}

// Fonts shows ">" because it has children and is closed.
const QStringList closedFolders{QStringLiteral("[Folders]"), QStringLiteral("Fonts > =12"), QStringLiteral("Specimens =0")};
const QStringList collections{QStringLiteral("[Smart Collections]"), QStringLiteral("Grotesks =5")};

} // namespace

class TestSidebarRows : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<Input>("input");
        QTest::addColumn<QStringList>("expected");

        const QStringList fonts{QStringLiteral("[Fonts]"), QStringLiteral("All Fonts =1234"), QStringLiteral("System =40"),
                                QStringLiteral("Installed =3"), QStringLiteral("Starred =2")};
        QTest::newRow("everything open, folders closed") << base() << fonts + closedFolders + collections;

        // Everything is cleared and Starred is turned off, which leaves only the All Fonts row and
        // the Folders header.
        Input in = base();
        in.sources.clear();
        in.collections.clear();
        in.familyCounts.clear();
        in.shownLocations.clear();
        in.showsStarred = false;
        QTest::newRow("empty library: no counts read as 0, the Folders header stays, no collections group")
            << in << QStringList{QStringLiteral("[Fonts]"), QStringLiteral("All Fonts =0"), QStringLiteral("[Folders]")};

        in = base();
        // The expected rows run System, Installed, Quillbin, although the input names the
        // locations in another order.
        in.shownLocations = {BuiltInLibrary::installed, BuiltInLibrary::quillbin, BuiltInLibrary::system};
        // A Duplicates count of 1 adds a Duplicates row after Starred.
        in.familyCounts.insert(SidebarSelection::duplicates(), 1);
        // Scanning a location replaces its count with the spinner.
        in.scanning = {LibraryScope::builtIn(BuiltInLibrary::installed)};
        QTest::newRow("three locations in their order, one scanning, Duplicates at 1")
            << in
            << QStringList{QStringLiteral("[Fonts]"), QStringLiteral("All Fonts =1234"), QStringLiteral("System =40"),
                           QStringLiteral("Installed ~"), QStringLiteral("Quillbin =0"), QStringLiteral("Starred =2"),
                           QStringLiteral("Duplicates =1")}
                   + closedFolders + collections;

        in = base();
        in.familyCounts.insert(SidebarSelection::duplicates(), 0);
        // Even with showsDuplicates set, a count of 0 keeps the row out.
        in.showsDuplicates = true;
        QTest::newRow("Duplicates with a count of 0 stays hidden") << in << fonts + closedFolders + collections;

        in = base();
        // Fonts and Smart Collections are closed: their headers remain with " >", but their rows
        // go.
        in.expandedGroups = {SidebarRows::foldersGroup};
        QTest::newRow("closed groups keep their headers")
            << in << QStringList{QStringLiteral("[Fonts >]")} + closedFolders + QStringList{QStringLiteral("[Smart Collections >]")};

        in = base();
        // Depth first: Old comes right under Serif and before Sans.
        in.expandedFolders = {QStringLiteral("/home/u/Fonts"), QStringLiteral("/home/u/Fonts/Serif")};
        QTest::newRow("open tree: depth first, grandchildren under their parent")
            << in
            << fonts
                   + QStringList{QStringLiteral("[Folders]"), QStringLiteral("Fonts v =12"), QStringLiteral("  Serif v =7"),
                                 QStringLiteral("    Old =2"), QStringLiteral("  Sans =5"), QStringLiteral("Specimens =0")}
                   + collections;

        in = base();
        in.expandedFolders = {QStringLiteral("/home/u/Fonts/Serif")};
        // Serif being open has no effect while its parent Fonts is closed.
        QTest::newRow("an open subfolder under a closed folder shows nothing") << in << fonts + closedFolders + collections;

        in = base();
        // With no children known, Fonts gets no chevron even though it is in expandedFolders.
        in.folderChildren.clear();
        in.expandedFolders = {QStringLiteral("/home/u/Fonts")};
        QTest::newRow("subfolders off: no chevron, no tree")
            << in << fonts + QStringList{QStringLiteral("[Folders]"), QStringLiteral("Fonts =12"), QStringLiteral("Specimens =0")}
                   + collections;

        in = base();
        in.missingFolders = {QStringLiteral("/home/u/Fonts"), QStringLiteral("/home/u/Specimens")};
        in.scanning = {LibraryScope::source(specimensId)};
        // A missing folder shows "!" in place of its count and is dimmed. When it is also
        // scanning, as Specimens is, the spinner wins over the warning; the chevron of Fonts still
        // shows.
        QTest::newRow("missing folders: warning instead of the count, spinner before the warning")
            << in
            << fonts + QStringList{QStringLiteral("[Folders]"), QStringLiteral("Fonts > ! dim"), QStringLiteral("Specimens ~ dim")}
                   + collections;

        in = base();
        in.expandedFolders = {QStringLiteral("/a")};
        in.sources = {source(fontsId, QStringLiteral("/a"))};
        // /a lists /a/b, and /a/b lists /a again. In the expected rows the second "a" has no
        // chevron, so the walk goes no further down a path it has already shown.
        in.folderChildren = {{QStringLiteral("/a"), {{QStringLiteral("/a/b"), QStringLiteral("b"), 1}}},
                             {QStringLiteral("/a/b"), {{QStringLiteral("/a"), QStringLiteral("a"), 1}}}};
        in.expandedFolders = {QStringLiteral("/a"), QStringLiteral("/a/b")};
        QTest::newRow("a damaged tree that leads back to itself ends")
            << in
            << fonts + QStringList{QStringLiteral("[Folders]"), QStringLiteral("a v =12"), QStringLiteral("  b v =1"), QStringLiteral("    a =1")}
                   + collections;
    }

    void build()
    {
        QFETCH(Input, input);
        QFETCH(QStringList, expected);
        const QList<Row> rows = SidebarRows::build(input);
        QCOMPARE(summary(rows), expected);
        // Besides the summary, every row key must be unique, and only headers may be unselectable.
        QSet<QString> keys;
        for (const Row &r : rows) {
            // On failure the duplicated key is printed.
            QVERIFY2(!keys.contains(r.key), qPrintable(r.key));
            keys.insert(r.key);
            QCOMPARE(r.selectable(), r.kind != Row::Kind::header);
        }
    }

    void tagsTooltipsAndWording()
    {
        Input in = base();
        in.shownLocations = {BuiltInLibrary::system, BuiltInLibrary::installed, BuiltInLibrary::quillbin};
        in.missingFolders = {QStringLiteral("/home/u/Specimens")};
        in.expandedFolders = {QStringLiteral("/home/u/Fonts")};
        const QList<Row> rows = SidebarRows::build(in);
        // Headers are skipped because "Fonts" is the label of both a header and a folder; a
        // default Row comes back when nothing matches.
        const auto find = [&rows](const QString &label) {
            for (const Row &r : rows)
                if (r.label == label && r.kind != Row::Kind::header)
                    return r;
            return Row();
        };
        QCOMPARE(find(QStringLiteral("System")).tooltip, QStringLiteral("Fonts that ship with the system"));
        QCOMPARE(find(QStringLiteral("Installed")).tooltip, QStringLiteral("Fonts installed on this computer"));
        QCOMPARE(find(QStringLiteral("Quillbin")).tag, SidebarSelection::builtIn(BuiltInLibrary::quillbin));
        // All Fonts is the one shown location row here with no tooltip.
        QCOMPARE(find(QStringLiteral("All Fonts")).tooltip, QString());

        const Row fonts = find(QStringLiteral("Fonts"));
        QCOMPARE(fonts.tag, SidebarSelection::source(fontsId));
        // A folder's tooltip is its full path, while its label is the last part of the path.
        QCOMPARE(fonts.tooltip, QStringLiteral("/home/u/Fonts"));
        QCOMPARE(fonts.symbol, QStringLiteral("folder"));
        // Fonts is open here, so its chevron's tooltip offers to hide the folders inside.
        QCOMPARE(fonts.chevronTooltip, QStringLiteral("Hide the folders inside"));
        const Row serif = find(QStringLiteral("Serif"));
        QCOMPARE(serif.tag, SidebarSelection::subfolder(QStringLiteral("/home/u/Fonts/Serif")));
        QCOMPARE(serif.chevronTooltip, QString()); // subfolder chevrons have none
        const Row missing = find(QStringLiteral("Specimens"));
        // A missing folder swaps the folder symbol for this one and carries the shared
        // missing-folder tooltip.
        QCOMPARE(missing.symbol, QStringLiteral("questionmark.folder"));
        QCOMPARE(missing.warningTooltip, SidebarRows::missingFolderTooltip);
        QCOMPARE(find(QStringLiteral("Grotesks")).tag, SidebarSelection::smart(grotesksId));
    }

    void namesAreShownAsTheyAre_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("label");
        // The root keeps "/" as its label, and a trailing slash is ignored when the last name is
        // taken.
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
        QTest::newRow("trailing slash") << QStringLiteral("/a/Fonts/") << QStringLiteral("Fonts");
        QTest::newRow("markup and ampersand") << QStringLiteral("/a/<b>R&D") << QStringLiteral("<b>R&D");
        // A line break in the name becomes a space in the label, while the tooltip keeps the path
        // exactly.
        QTest::newRow("line break made a space") << QStringLiteral("/a/two\nlines") << QStringLiteral("two lines");
        QTest::newRow("right to left") << QStringLiteral("/a/خطوط") << QStringLiteral("خطوط");
    }

    void namesAreShownAsTheyAre()
    {
        QFETCH(QString, path);
        QFETCH(QString, label);
        Input in = base();
        in.sources = {source(fontsId, path)};
        const QList<Row> rows = SidebarRows::build(in);
        // The index equals rows.size() when no folder row exists, which the next check rejects.
        const qsizetype at = std::find_if(rows.begin(), rows.end(), [](const Row &r) { return r.kind == Row::Kind::folder; })
                             - rows.begin();
        QVERIFY(at < rows.size());
        QCOMPARE(rows.at(at).label, label);
        QCOMPARE(rows.at(at).tooltip, path);
    }

    void damagedListsKeepUniqueKeys()
    {
        Input in = base();
        // Two collections share one id, and the first source appears twice.
        in.collections = {collection(grotesksId, QStringLiteral("One")), collection(grotesksId, QStringLiteral("Two"))};
        in.sources.append(in.sources.first());
        const QList<Row> rows = SidebarRows::build(in);
        QSet<QString> keys;
        int collectionRows = 0;
        for (const Row &r : rows) {
            keys.insert(r.key);
            collectionRows += r.kind == Row::Kind::collection;
        }
        // Every key inserted is distinct only if the set ends up as large as the row list. Both
        // collections with the repeated id are still shown.
        QCOMPARE(keys.size(), rows.size());
        QCOMPARE(collectionRows, 2);
    }

    // Random builds turn into one another by inserts, removals and changes
    // only; the model then holds exactly the new build, and the highlight
    // follows the tag.
    void modelAppliesBuildsAsRowChanges()
    {
        SidebarModel model;
        // The tester checks the model's consistency after each of its signals and fails the test
        // through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        // The fixed seed 7 makes all 200 rounds repeat exactly from run to run.
        QRandomGenerator random(7);
        const SidebarSelection selected = SidebarSelection::source(specimensId);
        // Set once only: the Specimens row moves when the sources are swapped and disappears when
        // the Folders group closes.
        model.setSelection(selected);
        for (int round = 0; round < 200; ++round) {
            Input in = base();
            // bounded(2) yields 0 or 1, so each change is taken in about half the rounds;
            // bounded(3) == 0 clears collections in about a third.
            if (random.bounded(2))
                in.expandedGroups.remove(SidebarRows::fontsGroup);
            if (random.bounded(2))
                in.expandedGroups.remove(SidebarRows::foldersGroup);
            if (random.bounded(2))
                in.expandedFolders = {QStringLiteral("/home/u/Fonts")};
            if (random.bounded(2))
                in.expandedFolders.insert(QStringLiteral("/home/u/Fonts/Serif"));
            if (random.bounded(2))
                std::swap(in.sources[0], in.sources[1]);
            if (random.bounded(3) == 0)
                in.collections.clear();
            if (random.bounded(2))
                in.scanning = {LibraryScope::source(fontsId)};
            // A count of 0 to 2 for All Fonts changes that row's data from round to round without
            // changing the structure.
            in.familyCounts.insert(SidebarSelection::all(), int(random.bounded(3)));
            const QList<Row> rows = SidebarRows::build(in);
            model.setRows(rows);
            QCOMPARE(model.rows(), rows);
            // The selection must follow the tag to the Specimens row's new position; the role
            // check runs only when the row is present.
            QCOMPARE(model.selectedRow(), model.rowOf(selected));
            if (model.selectedRow() >= 0)
                QVERIFY(model.data(model.index(model.selectedRow()), SidebarModel::SelectedRole).toBool());
        }
        // Over all 200 rounds the model must never fall back to a reset.
        QCOMPARE(resets.count(), 0);
    }
};

// No widgets are needed, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestSidebarRows)
#include "TestSidebarRows.moc"
