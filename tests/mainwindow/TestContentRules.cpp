// The main window's decisions without widgets: title and subtitle, the
// face-kind filter of the browser's families, the stranded selection, the
// new-collection template and the specimen size steps.
#include "mainwindow/ContentRules.h"

#include "platform/UserDefaults.h"

#include <QLocale>

#include <cmath>
#include <limits>
#include <QTest>

namespace {

// A Regular face at path. Its extension, as written, is what the format kinds look at, and
// variable adds one axis so the face counts as variable.
FontRecord faceIn(const QString &family, const QString &path, bool variable = false)
{
    FontRecord r;
    r.familyName = family;
    r.styleName = QStringLiteral("Regular");
    r.postScriptName = family + QStringLiteral("-Regular");
    r.url = path;
    r.id = FontRecord::makeId(path, r.postScriptName);
    if (variable)
        r.axes.append(VariationAxis{0x77676874, QStringLiteral("Weight"), 100, 900, 400});
    return r;
}

// The family id is taken from the first face's key, so faces must not be empty.
FontFamily familyOf(const QString &name, const QList<FontRecord> &faces)
{
    FontFamily f;
    f.name = name;
    f.faces = faces;
    f.id = faces.first().familyKey();
    return f;
}

// The names keep the families' order, so comparing the lists checks order as well as which
// families are present.
QStringList names(const QList<FontFamily> &families)
{
    QStringList list;
    for (const FontFamily &f : families)
        list.append(f.name);
    return list;
}

} // namespace

class TestContentRules : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // Each test function gets a fresh in-memory defaults store, so the ViewOptions made in
    // strandedSelection start from defaults and not from another test's writes.
    void init() { UserDefaults::installStandard(UserDefaults::inMemory()); }

    void titles_data()
    {
        QTest::addColumn<SidebarSelection>("selection");
        QTest::addColumn<QString>("title");
        const QUuid folder = QUuid::createUuid();
        const QUuid collection = QUuid::createUuid();
        QTest::newRow("all") << SidebarSelection::all() << "All Fonts";
        QTest::newRow("starred") << SidebarSelection::starred() << "Starred";
        QTest::newRow("duplicates") << SidebarSelection::duplicates() << "Duplicates";
        QTest::newRow("system") << SidebarSelection::builtIn(BuiltInLibrary::system) << "System";
        QTest::newRow("installed") << SidebarSelection::builtIn(BuiltInLibrary::installed) << "Installed";
        QTest::newRow("curated") << SidebarSelection::builtIn(BuiltInLibrary::quillbin) << "Quillbin";
        // s_folder is the one source titles knows of; its title comes from the last part of /x/My
        // Fonts.
        QTest::newRow("folder") << SidebarSelection::source(s_folder) << "My Fonts";
        // A folder id that no source has falls back to "Fonts".
        QTest::newRow("folder gone") << SidebarSelection::source(folder) << "Fonts";
        // A subfolder is titled by the last part of its path.
        QTest::newRow("subfolder") << SidebarSelection::subfolder("/x/My Fonts/Old Style") << "Old Style";
        QTest::newRow("language") << SidebarSelection::language(Script::cyrillic) << "Cyrillic";
        QTest::newRow("designer") << SidebarSelection::designer("Ann \"Q\" Lee") << "Ann \"Q\" Lee";
        QTest::newRow("licence") << SidebarSelection::license(License::unknown) << "Unknown license";
        QTest::newRow("style") << SidebarSelection::style(StyleClass::semiSerif) << "Semi-serif";
        QTest::newRow("collection") << SidebarSelection::smart(s_collection) << "Mine";
        // A collection id with no matching collection falls back to "Smart Collection".
        QTest::newRow("collection gone") << SidebarSelection::smart(collection) << "Smart Collection";
    }

    void titles()
    {
        QFETCH(SidebarSelection, selection);
        QFETCH(QString, title);
        const QList<FontSource> sources{FontSource{s_folder, QStringLiteral("/x/My Fonts"), std::nullopt}};
        SmartCollection mine;
        mine.id = s_collection;
        mine.name = QStringLiteral("Mine");
        QCOMPARE(ContentRules::title(selection, sources, {mine}), title);
    }

    void familyCounts_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "0 families";
        QTest::newRow("one") << 1 << "1 family";
        QTest::newRow("two") << 2 << "2 families";
        // The count gets the locale's group separator.
        QTest::newRow("grouped") << 1234 << "1,234 families";
    }

    void familyCounts()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(ContentRules::familyCount(count), text);
    }

    void kindNarrowsFamilies_data()
    {
        QTest::addColumn<ViewOptions::Kind>("kind");
        QTest::addColumn<QStringList>("shown");
        // The faces: Var is a variable .ttf, Otf is .OtF, Ttf is .ttf, and Mixed is a .woff2 plus
        // a variable .otf.
        QTest::newRow("all") << ViewOptions::Kind::all() << QStringList{"Var", "Otf", "Ttf", "Mixed"};
        // One variable face is enough: Mixed shows under variable and not under static.
        QTest::newRow("variable") << ViewOptions::Kind::variable() << QStringList{"Var", "Mixed"};
        QTest::newRow("static") << ViewOptions::Kind::staticFaces() << QStringList{"Otf", "Ttf"};
        // Extensions are upper-cased before the exact comparison.
        QTest::newRow("OTF") << ViewOptions::Kind::format("OTF") << QStringList{"Otf", "Mixed"};
        // Only the extensions are upper-cased, so a lower-case kind name never equals one, even
        // with .otf files present.
        QTest::newRow("lower-case name keeps nothing") << ViewOptions::Kind::format("otf") << QStringList{};
        // Var shows under TTF although it is variable: the format kind compares extensions only.
        QTest::newRow("TTF") << ViewOptions::Kind::format("TTF") << QStringList{"Var", "Ttf"};
    }

    void kindNarrowsFamilies()
    {
        QFETCH(ViewOptions::Kind, kind);
        QFETCH(QStringList, shown);
        const QList<FontFamily> visible{
            familyOf("Var", {faceIn("Var", "/f/var.ttf", true)}),
            familyOf("Otf", {faceIn("Otf", "/f/a.OtF")}),
            familyOf("Ttf", {faceIn("Ttf", "/f/b.ttf")}),
            familyOf("Mixed", {faceIn("Mixed", "/f/c.woff2"), faceIn("Mixed", "/f/d.otf", true)}),
        };
        // The expected lists follow the order of visible, so familiesShown keeps that order.
        QCOMPARE(names(ContentRules::familiesShown(visible, kind)), shown);
    }

    void strandedSelection_data()
    {
        QTest::addColumn<SidebarSelection>("selection");
        QTest::addColumn<QString>("option");
        QTest::addColumn<bool>("moves");
        QTest::newRow("starred hidden") << SidebarSelection::starred() << "showsStarred" << true;
        QTest::newRow("folder stays") << SidebarSelection::source(QUuid::createUuid()) << "showsStarred" << false;
        QTest::newRow("duplicates hidden") << SidebarSelection::duplicates() << "showsDuplicates" << true;
        QTest::newRow("system, row hidden") << SidebarSelection::builtIn(BuiltInLibrary::system) << "showsSystemFonts" << true;
        // The System row also needs the system fonts to be included.
        QTest::newRow("system, excluded") << SidebarSelection::builtIn(BuiltInLibrary::system) << "includesSystemFonts" << true;
        QTest::newRow("installed hidden") << SidebarSelection::builtIn(BuiltInLibrary::installed) << "showsInstalled" << true;
        // Hiding a different row leaves the Installed selection where it is.
        QTest::newRow("installed, other row") << SidebarSelection::builtIn(BuiltInLibrary::installed) << "showsStarred" << false;
    }

    void strandedSelection()
    {
        QFETCH(SidebarSelection, selection);
        QFETCH(QString, option);
        QFETCH(bool, moves);
        ViewOptions options;
        // With default options no selection is stranded, so each row's move comes from the one
        // option it turns off.
        QVERIFY(!ContentRules::strandedSelection(selection, options));
        // Each row turns off exactly one option, named in its option column.
        if (option == "showsStarred") options.setShowsStarred(false);
        if (option == "showsDuplicates") options.setShowsDuplicates(false);
        if (option == "showsSystemFonts") options.setShowsSystemFonts(false);
        if (option == "includesSystemFonts") options.setIncludesSystemFonts(false);
        if (option == "showsInstalled") options.setShowsInstalled(false);
        const std::optional<SidebarSelection> next = ContentRules::strandedSelection(selection, options);
        QCOMPARE(next.has_value(), moves);
        // A stranded selection always moves to All Fonts.
        if (moves)
            QCOMPARE(*next, SidebarSelection::all());
    }

    void newCollectionTemplate()
    {
        const SmartCollection a = ContentRules::newCollectionTemplate();
        const SmartCollection b = ContentRules::newCollectionTemplate();
        QCOMPARE(a.name, QStringLiteral("Untitled"));
        QVERIFY(a.matchesAll);
        QCOMPARE(a.rules.size(), 1);
        QCOMPARE(a.rules[0].field, SmartCollection::Rule::Field::familyName);
        QCOMPARE(a.rules[0].comparison, SmartCollection::Rule::Comparison::contains);
        QVERIFY(a.rules[0].text.isEmpty());
        // Fields that a contains rule on the family name does not use still carry set values: the
        // Cyrillic script and a true flag.
        QCOMPARE(a.rules[0].script, Script::cyrillic);
        QVERIFY(a.rules[0].flag);
        // Each call makes new ids for the collection and for its rule.
        QVERIFY(a.id != b.id && a.rules[0].id != b.rules[0].id);
    }

    void pinchSizes_data()
    {
        QTest::addColumn<double>("size");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("result");
        // 10 × 1.25 = 12.5, and the half rounds away from zero to 13.
        QTest::newRow("12.5 rounds away") << 10.0 << 1.25 << 13.0;
        QTest::newRow("pinch 48 x 1.5") << 48.0 << 1.5 << 72.0;
        // 48 × 0.1 = 4.8 is below the lower bound and is raised to 10.
        QTest::newRow("pinch 48 x 0.1: up to 10") << 48.0 << 0.1 << 10.0;
        // 48 × 5 = 240 is above the upper bound and is lowered to 200.
        QTest::newRow("pinch 48 x 5: down to 200") << 48.0 << 5.0 << 200.0;
        // A factor of 1 still rounds the size: 10.4 becomes 10.
        QTest::newRow("10.4 is 10") << 10.4 << 1.0 << 10.0;
        // A NaN size gives the lower bound, 10.
        QTest::newRow("NaN is 10") << std::nan("") << 1.0 << 10.0;
        // An infinite product is clamped to the upper bound, 200.
        QTest::newRow("infinity is 200") << 48.0 << std::numeric_limits<double>::infinity() << 200.0;
    }

    void pinchSizes()
    {
        QFETCH(double, size);
        QFETCH(double, factor);
        QFETCH(double, result);
        // QCOMPARE on doubles is a fuzzy comparison; every expected result here is a whole number.
        QCOMPARE(ContentRules::pinchedSpecimenSize(size, factor), result);
    }

private:
    // Inline statics, so titles_data and titles see the same two ids for every row.
    inline static const QUuid s_folder = QUuid::createUuid();
    inline static const QUuid s_collection = QUuid::createUuid();
};

QTEST_GUILESS_MAIN(TestContentRules)
#include "TestContentRules.moc"
