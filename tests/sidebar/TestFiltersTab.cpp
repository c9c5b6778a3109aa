// The Filters tab: which sections are open and stored, which are shown,
// the type chips, the facet rows' toggle rule and labels, and how the rows
// follow the library's lists.
#include "PanelTesting.h"

#include "sidebar/FacetRows.h"
#include "sidebar/FiltersTab.h"

#include <QSignalSpy>

// Most slots show the panel on the Filters tab over the six families from faces() and drive it
// with real clicks on rows and chips.
class TestFiltersTab : public QObject
{
    Q_OBJECT

private slots:
    void storedExpanded_data();
    void storedExpanded();
    void headersStoreTheOpenTitlesSorted();
    void emptyLibraryShowsOnlyTypes_data();
    void emptyLibraryShowsOnlyTypes();
    void facetRowsToggle();
    void typeChipsNeverToggle();
    void groupingFormatsKeepsTheFilter();
    void languagesLeaveOutHiddenScripts();
    void rowsKeepTheirValuesAndLabels();
    void facetListsFollowTheScope();

private:
    // Six families: two designers of several families each, two licences,
    // three classes, one variable family, two formats and a Cyrillic face.
    static QList<FontRecord> faces(const QString &dir)
    {
        using F = PanelFixture;
        // Ann has three families, Bo & Co two and Solo one; four faces are OFL, one is trial and
        // one has an unknown licence; three are sans, two serif and one mono; four are .ttf and
        // two .otf; only Baker is variable.
        const License ofl(License::openFontLicense), trial(License::trial), unknown(License::unknown);
        QList<FontRecord> list{
            F::face(u"Able"_qs, dir + u"/able.ttf"_qs, StyleClass::sans, u"Ann"_qs, ofl),
            F::face(u"Baker"_qs, dir + u"/baker.otf"_qs, StyleClass::serif, u"Ann"_qs, ofl, true),
            F::face(u"Charlie"_qs, dir + u"/charlie.ttf"_qs, StyleClass::serif, u"Ann"_qs, trial),
            F::face(u"Delta"_qs, dir + u"/delta.ttf"_qs, StyleClass::mono, u"Bo & Co"_qs, unknown),
            F::face(u"Echo"_qs, dir + u"/echo.otf"_qs, StyleClass::sans, u"Bo & Co"_qs, ofl),
            F::face(u"Foxtrot"_qs, dir + u"/foxtrot.ttf"_qs, StyleClass::sans, u"Solo"_qs, ofl),
        };
        // Index 3 is Delta, so the only Cyrillic face is the mono one with the unknown licence.
        list[3].scripts.insert(Script::cyrillic);
        return list;
    }

    static QStringList rowLabels(const FacetRows *rows)
    {
        QStringList labels;
        for (const FacetRows::Row &row : rows->rows())
            labels.append(row.label);
        return labels;
    }

    // Clicks the centre of the first row whose label matches, and fails the test with that label
    // when no row does.
    static void clickRow(FacetRows *rows, const QString &label)
    {
        for (int i = 0; i < rows->rows().size(); ++i) {
            if (rows->rows().at(i).label == label) {
                QTest::mouseClick(rows, Qt::LeftButton, {}, rows->rowRect(i).center());
                return;
            }
        }
        QFAIL(qPrintable(u"no row "_qs + label));
    }

    static void clickChip(DSChip *chip) { QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center()); }
};

// An absent key or a stored value that is not an array gives the default open set; in an array,
// non-strings are dropped, an empty array means every section is closed, and unknown titles are
// kept.
void TestFiltersTab::storedExpanded_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<QStringList>("open");
    const QStringList standard{u"Styles"_qs, u"Substyles"_qs, u"Types"_qs};
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << standard;
    QTest::newRow("a string") << QJsonValue(u"Types"_qs) << standard;
    QTest::newRow("an array with a number") << QJsonValue(QJsonArray{u"Types"_qs, 3}) << QStringList{u"Types"_qs};
    QTest::newRow("empty array") << QJsonValue(QJsonArray{}) << QStringList();
    QTest::newRow("unknown titles kept") << QJsonValue(QJsonArray{u"Authors"_qs, u"Fonts of 1990"_qs})
                                         << QStringList{u"Authors"_qs, u"Fonts of 1990"_qs};
}

void TestFiltersTab::storedExpanded()
{
    QFETCH(QJsonValue, stored);
    QFETCH(QStringList, open);
    PanelFixture f;
    if (!stored.isUndefined())
        UserDefaults::standard().setValue(FiltersTab::expandedKey, stored);
    // Compared as sets, since the stored order does not matter when reading; no panel is needed
    // because storedExpanded() is static.
    QCOMPARE(FiltersTab::storedExpanded(), QSet<QString>(open.begin(), open.end()));
}

void TestFiltersTab::headersStoreTheOpenTitlesSorted()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    // By default Styles is open and Authors is closed, but the Authors header is still shown
    // because the library has designers.
    QVERIFY(tab->rows(FiltersTab::stylesTitle)->isVisible());
    QVERIFY(!tab->rows(FiltersTab::authorsTitle)->isVisible());
    QVERIFY(tab->section(FiltersTab::authorsTitle)->isVisible());

    FilterSectionHeader *types = tab->header(FiltersTab::typesTitle);
    // Closing Types stores the two titles left open.
    QTest::mouseClick(types, Qt::LeftButton, {}, types->rect().center());
    QVERIFY(!types->isOpen());
    QCOMPARE(UserDefaults::standard().stringListValue(FiltersTab::expandedKey),
             (QStringList{u"Styles"_qs, u"Substyles"_qs}));

    // Reopens Types and opens three more; the stored list comes back sorted alphabetically, not in
    // click order.
    for (const QString &title : {FiltersTab::typesTitle, FiltersTab::languagesTitle, FiltersTab::authorsTitle,
                                 FiltersTab::licensesTitle}) {
        FilterSectionHeader *header = tab->header(title);
        QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    }
    QCOMPARE(UserDefaults::standard().stringListValue(FiltersTab::expandedKey),
             (QStringList{u"Authors"_qs, u"Languages"_qs, u"Licenses"_qs, u"Styles"_qs, u"Substyles"_qs, u"Types"_qs}));
    QVERIFY(tab->rows(FiltersTab::authorsTitle)->isVisible());

    // A closed section's filter stays in force.
    clickRow(tab->rows(FiltersTab::authorsTitle), u"Ann"_qs);
    // Closes Authors after Ann was picked there.
    tab->toggle(FiltersTab::authorsTitle);
    QCOMPARE(f.library->filterDesigner(), u"Ann"_qs);

    // Unknown stored titles travel along.
    UserDefaults::standard().setStringList(FiltersTab::expandedKey, {u"Zeta"_qs});
    // The new panel starts with only Zeta open, so every known section is closed; opening Types
    // stores it beside Zeta, in sorted order.
    f.openPanel();
    f.panel->filtersTab()->toggle(FiltersTab::typesTitle);
    QCOMPARE(UserDefaults::standard().stringListValue(FiltersTab::expandedKey),
             (QStringList{u"Types"_qs, u"Zeta"_qs}));
}

void TestFiltersTab::emptyLibraryShowsOnlyTypes_data()
{
    QTest::addColumn<bool>("grouped");
    QTest::addColumn<QStringList>("chips");
    // With no fonts there are no formats to list, so only the grouped setting adds a Static chip
    // beside All and Variable.
    QTest::newRow("static formats grouped") << true << QStringList{u"All"_qs, u"Variable"_qs, u"Static"_qs};
    QTest::newRow("formats apart") << false << QStringList{u"All"_qs, u"Variable"_qs};
}

void TestFiltersTab::emptyLibraryShowsOnlyTypes()
{
    QFETCH(bool, grouped);
    QFETCH(QStringList, chips);
    PanelFixture f;
    f.start();
    f.options->setGroupsStaticFormats(grouped);
    QVERIFY(f.settled());
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    for (const QString &title : {FiltersTab::stylesTitle, FiltersTab::substylesTitle, FiltersTab::languagesTitle,
                                 FiltersTab::authorsTitle, FiltersTab::licensesTitle})
        QVERIFY2(!tab->section(title)->isVisible(), qPrintable(title));
    QVERIFY(tab->section(FiltersTab::typesTitle)->isVisible());
    // The chip box is found by its object name "kindChips".
    QCOMPARE(PanelFixture::labels(PanelFixture::flowChips(tab->findChild<QWidget *>(u"kindChips"_qs))), chips);
}

void TestFiltersTab::facetRowsToggle()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FacetRows *styles = f.panel->filtersTab()->rows(FiltersTab::stylesTitle);
    // Six families are visible before any filter.
    const int all = int(f.library->visibleFamilies().size());

    clickRow(styles, u"Serif"_qs);
    QCOMPARE(f.library->filterStyle(), StyleClass(StyleClass::serif));
    QCOMPARE(styles->litKey(), u"Serif"_qs);
    // Serif matches Baker and Charlie, so two families are left.
    QCOMPARE(f.library->visibleFamilies().size(), 2);
    // A second click on the lit row clears the filter instead of picking it again.
    clickRow(styles, u"Serif"_qs);
    QCOMPARE(f.library->filterStyle(), std::nullopt);
    QCOMPARE(styles->litKey(), std::nullopt);
    QCOMPARE(f.library->visibleFamilies().size(), all);

    clickRow(styles, u"Serif"_qs);
    // Clicking a different row moves the filter straight to it, without first clearing it.
    clickRow(styles, u"Sans"_qs);
    QCOMPARE(f.library->filterStyle(), StyleClass(StyleClass::sans));
    QCOMPARE(styles->litKey(), u"Sans"_qs);

    // Set elsewhere (a card's tag): lit all the same.
    f.library->setFilterStyle(StyleClass(StyleClass::mono));
    QCOMPARE(styles->litKey(), u"Mono"_qs);

    // Facets combine.
    f.panel->filtersTab()->toggle(FiltersTab::licensesTitle);
    f.library->setFilterStyle(std::nullopt);
    clickRow(f.panel->filtersTab()->rows(FiltersTab::licensesTitle), u"SIL Open Font License"_qs);
    clickRow(styles, u"Sans"_qs);
    QCOMPARE(f.library->filterLicense(), License(License::openFontLicense));
    // OFL together with Sans leaves Able, Echo and Foxtrot; Baker is OFL but serif, so it is left
    // out.
    QCOMPARE(f.library->visibleFamilies().size(), 3);
}

void TestFiltersTab::typeChipsNeverToggle()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    QVERIFY(tab->kindChip(ViewOptions::Kind::all())->isOn());
    clickChip(tab->kindChip(ViewOptions::Kind::variable()));
    QCOMPARE(f.options->kind(), ViewOptions::Kind::variable());
    // Clicking the lit Variable chip again keeps Variable; only the All chip brings the kind back
    // to all.
    clickChip(tab->kindChip(ViewOptions::Kind::variable()));
    QCOMPARE(f.options->kind(), ViewOptions::Kind::variable());
    QVERIFY(tab->kindChip(ViewOptions::Kind::variable())->isOn());
    QVERIFY(!tab->kindChip(ViewOptions::Kind::all())->isOn());
    clickChip(tab->kindChip(ViewOptions::Kind::all()));
    QCOMPARE(f.options->kind(), ViewOptions::Kind::all());
}

void TestFiltersTab::groupingFormatsKeepsTheFilter()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    f.options->setGroupsStaticFormats(false);
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    QWidget *box = tab->findChild<QWidget *>(u"kindChips"_qs);
    // With formats apart, each format in the library gets a chip after All and Variable.
    QCOMPARE(PanelFixture::labels(PanelFixture::flowChips(box)),
             (QStringList{u"All"_qs, u"Variable"_qs, u"TTF"_qs, u"OTF"_qs}));
    DSChip *otf = tab->kindChip(ViewOptions::Kind::format(u"OTF"_qs));
    DSChip *all = tab->kindChip(ViewOptions::Kind::all());
    clickChip(otf);
    QCOMPARE(f.options->kind(), ViewOptions::Kind::format(u"OTF"_qs));

    // After grouping, no chip shows the OTF kind, so none is lit, while the kind itself stays OTF.
    f.options->setGroupsStaticFormats(true);
    const QList<DSChip *> chips = PanelFixture::flowChips(box);
    QCOMPARE(PanelFixture::labels(chips), (QStringList{u"All"_qs, u"Variable"_qs, u"Static"_qs}));
    QCOMPARE(PanelFixture::litLabels(chips), QStringList());
    QCOMPARE(f.options->kind(), ViewOptions::Kind::format(u"OTF"_qs));
    QCOMPARE(tab->kindChip(ViewOptions::Kind::all()), all); // kept, not rebuilt
}

void TestFiltersTab::languagesLeaveOutHiddenScripts()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    // No hidden scripts, so both the Latin and the Cyrillic rows are listed.
    f.options->setHiddenScripts({});
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    tab->toggle(FiltersTab::languagesTitle);
    FacetRows *languages = tab->rows(FiltersTab::languagesTitle);
    QCOMPARE(rowLabels(languages), (QStringList{Script(Script::latin).label(), Script(Script::cyrillic).label()}));
    // Language rows carry a script value, which is what the filter is set from.
    QVERIFY(languages->rows().first().script.has_value());

    clickRow(languages, Script(Script::cyrillic).label());
    QCOMPARE(f.library->filterScript(), Script(Script::cyrillic));

    // Hiding Cyrillic drops its row but not the filter already set; hiding both scripts hides the
    // section, while the library still lists its scripts.
    f.options->setHiddenScripts({u"cyrillic"_qs});
    QCOMPARE(rowLabels(languages), QStringList{Script(Script::latin).label()});
    QCOMPARE(f.library->filterScript(), Script(Script::cyrillic)); // stays in force
    f.options->setHiddenScripts({u"cyrillic"_qs, u"latin"_qs});
    QVERIFY(!tab->section(FiltersTab::languagesTitle)->isVisible());
    QVERIFY(!f.library->availableScripts().isEmpty());
}

void TestFiltersTab::rowsKeepTheirValuesAndLabels()
{
    PanelFixture f;
    f.startWith(faces(f.system));
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *tab = f.panel->filtersTab();
    // Licence rows appear in this fixed order, and an unknown licence has a row of its own.
    QCOMPARE(rowLabels(tab->rows(FiltersTab::licensesTitle)),
             (QStringList{u"SIL Open Font License"_qs, u"Trial / Demo"_qs, u"Unknown license"_qs}));
    // A designer of one family is not listed; "&" stays as it is.
    QCOMPARE(rowLabels(tab->rows(FiltersTab::authorsTitle)), (QStringList{u"Ann"_qs, u"Bo & Co"_qs}));
    FacetRows *authors = tab->rows(FiltersTab::authorsTitle);
    // Ann's row counts her three families.
    QCOMPARE(authors->rows().first().count, 3);

    // The library notifies equal lists too: nothing changes then.
    QSignalSpy notified(f.library.get(), &Library::designersChanged);
    const QList<FacetRows::Row> before = authors->rows();
    // Refreshing sends designersChanged with an equal list; setRows() returns false for unchanged
    // rows, and they stay as they were.
    f.library->refreshFacets();
    QVERIFY(notified.count() > 0);
    QVERIFY(!authors->setRows(before));
    QCOMPARE(authors->rows(), before);

    // A click between two rows picks neither.
    const QRect first = authors->rowRect(0);
    // A point halfway into the spacing below the first row belongs to no row, so rowAt() gives -1.
    QCOMPARE(authors->rowAt(QPoint(first.center().x(), first.bottom() + FacetRows::Spacing / 2)), -1);
}

void TestFiltersTab::facetListsFollowTheScope()
{
    PanelFixture f;
    QList<FontRecord> list = faces(f.system);
    // Golf, a display face, is the only family in the installed folder, which makes seven families
    // in all.
    f.serve(f.installed, {PanelFixture::face(u"Golf"_qs, f.installed + u"/golf.ttf"_qs, StyleClass::display)});
    f.startWith(list);
    QVERIFY(f.settled(7));
    f.openPanel();
    f.panel->setTab(FilterInspector::Tab::filter);
    FacetRows *styles = f.panel->filtersTab()->rows(FiltersTab::stylesTitle);
    QVERIFY(rowLabels(styles).contains(u"Display"_qs));
    f.library->setSelection(SidebarSelection::builtIn(BuiltInLibrary::installed));
    // With the selection on Installed, only Golf's style is listed; Golf has no designer, so the
    // Authors section hides.
    QCOMPARE(rowLabels(styles), QStringList{u"Display"_qs});
    QVERIFY(!f.panel->filtersTab()->section(FiltersTab::authorsTitle)->isVisible());
}

QTEST_MAIN(TestFiltersTab)
#include "TestFiltersTab.moc"
