// The filter panel's frame: the stored tab, Reset per tab, the scroll to
// the Compare section, the wheel over controls, hiding the panel, and its
// pictures.
#include "PanelTesting.h"

#include "design/SegmentRow.h"
#include "design/SliderValueField.h"
#include "sidebar/MenuButton.h"
#include "design/TrackSlider.h"
#include "sidebar/FacetRows.h"
#include "sidebar/FiltersTab.h"
#include "sidebar/NewPresetPopover.h"
#include "sidebar/SampleChips.h"
#include "sidebar/SliderRow.h"
#include "sidebar/TabTitle.h"
#include "sidebar/ViewTab.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QWheelEvent>

// Each slot builds its own PanelFixture, whose destructor closes the panel, so no window or panel
// outlives the slot that made it.
class TestFilterInspector : public QObject
{
    Q_OBJECT

private slots:
    void storedTab_data();
    void storedTab();
    void tabClickIsStoredForTheNextPanel();
    void resetTouchesOnlyTheOpenTab();
    void compareScrollEndsWithTheSectionAtTheBottom();
    void compareScrollWaitsForTheSwitchOnTheViewTab();
    void scrollPassesEndWithThePanel();
    void wheelOverAControlScrollsThePanel();
    void hidingClosesThePopoverAndShowingReseedsSections();
    void pictures();
};

// Only the exact raw value "filter" opens the Filters tab; an absent key, "view", the tab's
// visible title, an empty string and a number all fall back to the View tab.
void TestFilterInspector::storedTab_data()
{
    QTest::addColumn<QJsonValue>("stored");
    QTest::addColumn<bool>("filter");
    QTest::newRow("absent") << QJsonValue(QJsonValue::Undefined) << false;
    QTest::newRow("view") << QJsonValue(u"view"_qs) << false;
    QTest::newRow("filter") << QJsonValue(u"filter"_qs) << true;
    QTest::newRow("a title, not a raw value") << QJsonValue(u"Filters"_qs) << false;
    QTest::newRow("empty") << QJsonValue(u""_qs) << false;
    QTest::newRow("a number") << QJsonValue(2) << false;
}

void TestFilterInspector::storedTab()
{
    QFETCH(QJsonValue, stored);
    QFETCH(bool, filter);
    PanelFixture f;
    // Written before start() and openPanel() because the panel takes its tab from tabKey when it
    // is built; the "absent" row leaves the key unwritten.
    if (!stored.isUndefined())
        UserDefaults::standard().setValue(FilterInspector::tabKey, stored);
    f.start();
    f.openPanel();
    // The tab is checked four ways (tab(), both pages' visibility and both titles' active state)
    // so that page and title cannot disagree.
    QCOMPARE(f.panel->tab(), filter ? FilterInspector::Tab::filter : FilterInspector::Tab::view);
    QCOMPARE(f.panel->filtersTab()->isVisible(), filter);
    QCOMPARE(f.panel->viewTab()->isVisible(), !filter);
    QCOMPARE(f.panel->tabTitle(FilterInspector::Tab::filter)->isActive(), filter);
    QCOMPARE(f.panel->tabTitle(FilterInspector::Tab::view)->isActive(), !filter);
}

void TestFilterInspector::tabClickIsStoredForTheNextPanel()
{
    PanelFixture f;
    f.start();
    f.openPanel();
    TabTitle *filters = f.panel->tabTitle(FilterInspector::Tab::filter);
    QVERIFY(filters->isBeta());
    QVERIFY(!f.panel->tabTitle(FilterInspector::Tab::view)->isBeta());
    // A real click on the title, not setTab(), so the test covers the path from the click to the
    // stored value.
    QTest::mouseClick(filters, Qt::LeftButton, {}, filters->rect().center());
    QVERIFY(f.panel->filtersTab()->isVisible());
    QCOMPARE(UserDefaults::standard().stringValue(FilterInspector::tabKey), u"filter"_qs);

    // openPanel() closes the old panel first, so this new FilterInspector has only the stored key
    // to go on; with nothing changed, its Reset title starts inactive.
    f.openPanel(); // as after a relaunch
    QCOMPARE(f.panel->tab(), FilterInspector::Tab::filter);
    QVERIFY(f.panel->filtersTab()->isVisible());
    QVERIFY(!f.panel->resetTitle()->isActive());
}

void TestFilterInspector::resetTouchesOnlyTheOpenTab()
{
    PanelFixture f;
    f.start();
    f.openPanel();
    // Dirties settings of both tabs: kind, style and designer for Filters; sample, spacing,
    // features, compare, opacity, compared family and sort for View.
    const auto dirty = [&] {
        f.options->setKind(ViewOptions::Kind::variable());
        f.library->setFilterStyle(StyleClass(StyleClass::serif));
        f.library->setFilterDesigner(u"Ann"_qs);
        f.preview->choose(PreviewSettings::Sample::pangram);
        f.preview->setLetterSpacing(2.5);
        f.preview->setFeatures({u"zero"_qs});
        f.preview->setOverlayCompare(true);
        f.preview->setOverlayOpacity(70);
        f.preview->setOverlayFamilyID(u"some-family"_qs);
        f.library->selectSort(LibrarySortOrder::added);
    };
    TabTitle *reset = f.panel->resetTitle();

    dirty();
    f.panel->setTab(FilterInspector::Tab::filter);
    // Reset on the Filters tab brings the kind back to all and clears the facet filters, but
    // leaves the View settings (sample, spacing, sort) as dirty() set them.
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    QCOMPARE(f.options->kind(), ViewOptions::Kind::all());
    QVERIFY(!f.library->hasFacetFilters());
    QCOMPARE(f.preview->sample(), PreviewSettings::Sample::pangram);
    QCOMPARE(f.preview->letterSpacing(), 2.5);
    QCOMPARE(f.library->sortOrder(), LibrarySortOrder(LibrarySortOrder::added));

    dirty();
    f.panel->setTab(FilterInspector::Tab::view);
    // Reset on the View tab restores sample, spacing, features, compare and sort, yet keeps the
    // Filters settings and also the overlay opacity and compared family, which are View settings
    // that Reset leaves alone.
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    QCOMPARE(f.preview->sample(), PreviewSettings::Sample::familyName);
    QCOMPARE(f.preview->letterSpacing(), 0.0);
    QVERIFY(f.preview->features().isEmpty());
    QVERIFY(!f.preview->overlayCompare());
    QCOMPARE(f.library->sortOrder(), LibrarySortOrder(LibrarySortOrder::name));
    QCOMPARE(f.options->kind(), ViewOptions::Kind::variable());
    QCOMPARE(f.library->filterDesigner(), u"Ann"_qs);
    QCOMPARE(f.preview->overlayOpacity(), 70.0);
    QCOMPARE(f.preview->overlayFamilyID(), u"some-family"_qs);
}

void TestFilterInspector::compareScrollEndsWithTheSectionAtTheBottom()
{
    PanelFixture f;
    f.start();
    // A 420 px tall window, so the Compare section starts below the visible part and there is
    // something to scroll.
    f.openPanel(420);
    QCOMPARE(f.scrollBar()->value(), 0);
    QElapsedTimer clock;
    clock.start();
    f.preview->setOverlayCompare(true);
    // The first pass starts after 120 ms; the last ends after 360 + 300 ms.
    QTest::qWait(60);
    // The zero check is made only while less than one pass delay has gone by, because no pass can
    // have run before then.
    if (clock.elapsed() < FilterInspector::PassDelayMs) // a busy machine may hold this thread longer
        QCOMPARE(f.scrollBar()->value(), 0);
    // Any movement at all shows that the passes have started.
    QTRY_VERIFY_WITH_TIMEOUT(f.scrollBar()->value() > 0, TestSupport::waitMs);
    // Waits for three pass delays, one scroll duration and a 100 ms margin, past the point where
    // the last pass should have finished.
    QTest::qWait(3 * FilterInspector::PassDelayMs + FilterInspector::ScrollDurationMs + 100);
    // And on a busy machine, as late as it gets there.
    QTRY_COMPARE_WITH_TIMEOUT(std::optional<int>(f.scrollBar()->value()), f.panel->compareScrollTarget(),
                              TestSupport::waitMs);

    QWidget *section = f.panel->viewTab()->compareSection();
    QWidget *viewport = f.panel->scrollArea()->viewport();
    QVERIFY(f.panel->viewTab()->opacityRow()->isVisible());
    // Maps the section's bottom edge into viewport coordinates, so it can be compared with the
    // viewport's height.
    const int sectionBottom = section->mapTo(viewport, QPoint(0, section->height())).y();
    // If the bar stopped short of its maximum, the section's bottom must sit exactly on the
    // viewport's bottom edge; at the maximum the content may end sooner, so the bottom can only be
    // at or above that edge.
    if (f.scrollBar()->value() < f.scrollBar()->maximum())
        QCOMPARE(sectionBottom, viewport->height());
    else
        QVERIFY(sectionBottom <= viewport->height());
    QCOMPARE(std::optional<int>(f.scrollBar()->value()), f.panel->compareScrollTarget());
}

void TestFilterInspector::compareScrollWaitsForTheSwitchOnTheViewTab()
{
    PanelFixture f;
    f.start();
    // Each wait is the same span as in the previous test: three pass delays, one scroll duration
    // and 100 ms.
    const int wait = 3 * FilterInspector::PassDelayMs + FilterInspector::ScrollDurationMs + 100;

    // Already on when the panel appears: no scroll.
    f.preview->setOverlayCompare(true);
    // Compare is already on when the panel is built, so the panel never sees it switch on.
    f.openPanel(420);
    QTest::qWait(wait);
    QCOMPARE(f.scrollBar()->value(), 0);

    // Switched off: no scroll.
    f.preview->setOverlayCompare(false);
    QTest::qWait(wait);
    QCOMPARE(f.scrollBar()->value(), 0);

    // Switched on while the Filters tab is open: nothing to scroll to.
    f.panel->setTab(FilterInspector::Tab::filter);
    // The Compare section is on the View tab, which is hidden here, so the switch must not move
    // the Filters page.
    f.preview->setOverlayCompare(true);
    QTest::qWait(wait);
    QCOMPARE(f.scrollBar()->value(), 0);
}

void TestFilterInspector::scrollPassesEndWithThePanel()
{
    PanelFixture f;
    f.start();
    f.openPanel(420);
    f.preview->setOverlayCompare(true);
    f.closePanel();
    // The slot has no checks: it passes if neither the pending passes nor the later switch-off
    // reach the panel that closePanel() deleted.
    QTest::qWait(3 * FilterInspector::PassDelayMs + 50); // a pass would touch a deleted panel
    f.preview->setOverlayCompare(false);
}

void TestFilterInspector::wheelOverAControlScrollsThePanel()
{
    // A wheel event a control leaves unaccepted goes on to its parents, up
    // to the scroll area's viewport (sent events stop at their receiver, so
    // the test checks each half on its own).
    PanelFixture f;
    f.start();
    f.openPanel(420);
    // Sends one notch of downward wheel (a delta of -120) to the centre of the widget and reports
    // whether that widget accepted it.
    const auto wheel = [](QWidget *widget) {
        const QPointF pos = QRectF(widget->rect()).center();
        QWheelEvent event(pos, widget->mapToGlobal(pos), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &event);
        return event.isAccepted();
    };
    ViewTab *tab = f.panel->viewTab();
    // Five controls that could swallow a wheel: the spacing slider, its value field, the case row,
    // the sort button and the first sample chip.
    const QList<QWidget *> controls{tab->letterSpacingRow()->slider(), tab->letterSpacingRow()->field(), tab->caseRow(),
                                    tab->sortButton(), tab->sampleChips()->shownChips().first()};
    // Each one must leave the event unaccepted; on failure the message names the control's class.
    for (QWidget *control : controls)
        QVERIFY2(!wheel(control), control->metaObject()->className());
    // No control changed its value while it ignored the wheel.
    QCOMPARE(f.preview->letterSpacing(), 0.0);
    QCOMPARE(f.preview->caseTransform(), PreviewSettings::CaseTransform::none);

    // The viewport, by contrast, accepts the event and scrolls the panel.
    QVERIFY(wheel(f.panel->scrollArea()->viewport()));
    QVERIFY(f.scrollBar()->value() > 0);
}

void TestFilterInspector::hidingClosesThePopoverAndShowingReseedsSections()
{
    PanelFixture f;
    f.start();
    f.openPanel();
    // Adding a preset opens the popover; QTRY is used because the popover may not be visible at
    // once.
    f.panel->setAddingPreset(true);
    QVERIFY(f.panel->isAddingPreset());
    QTRY_VERIFY(f.panel->popover() && f.panel->popover()->isVisible());

    // Switching the filter bar off stands for hiding the panel, and this ends adding a preset.
    f.options->setShowsFilterBar(false);
    QVERIFY(!f.panel->isAddingPreset());

    // Written while the panel is hidden: showing it again must rebuild the open sections from this
    // stored list and must not bring back the popover.
    UserDefaults::standard().setStringList(FiltersTab::expandedKey, {u"Authors"_qs});
    f.options->setShowsFilterBar(true);
    QCOMPARE(f.panel->filtersTab()->expanded(), QSet<QString>{u"Authors"_qs});
    QVERIFY(!f.panel->isAddingPreset());
}

void TestFilterInspector::pictures()
{
    PanelFixture f;
    QList<FontRecord> faces;
    const QString dir = f.system;
    const QStringList designers{u"Ann Archer"_qs, u"Bo Brandt & Partners"_qs, u"Carla Cordova-Whitfield Typefaces"_qs};
    const QList<StyleClass> classes{StyleClass::sans, StyleClass::serif, StyleClass::mono, StyleClass::display};
    // Twelve families that cycle their facets: class by i % 4, designer by i % 3, OFL when i is
    // odd, variable when i % 3 is 0, Cyrillic when i % 4 is 1; i = 5 gives a serif OFL face by the
    // third designer, static, with Cyrillic.
    for (int i = 0; i < 12; ++i) {
        FontRecord r = PanelFixture::face(u"Family %1"_qs.arg(i), dir + u"/f%1.ttf"_qs.arg(i), classes.at(i % 4),
                                          designers.at(i % 3),
                                          i % 2 ? License(License::openFontLicense) : License(License::trial), i % 3 == 0);
        if (i % 4 == 1)
            r.scripts.insert(Script::cyrillic);
        faces.append(r);
    }
    f.startWith(faces);
    f.preview->addUserPreset(u"Headline"_qs, u"The quick headline"_qs);
    f.preview->choose(PreviewSettings::Sample::pangram);
    f.openPanel(760);
    f.saveLightAndDark(u"view-top"_qs);

    f.preview->setOverlayCompare(true);
    // Waits for the Compare scroll to end before taking the pictures.
    QTest::qWait(3 * FilterInspector::PassDelayMs + FilterInspector::ScrollDurationMs + 100);
    f.saveLightAndDark(u"view-compare"_qs);

    f.panel->setTab(FilterInspector::Tab::filter);
    FiltersTab *filters = f.panel->filtersTab();
    // Opens three more sections, so the Filters pictures show every kind of section open.
    for (const QString &title : {FiltersTab::languagesTitle, FiltersTab::authorsTitle, FiltersTab::licensesTitle})
        filters->toggle(title);
    f.options->setKind(ViewOptions::Kind::variable());
    f.library->setFilterStyle(StyleClass(StyleClass::serif));
    // A short wait so that the new kind and style filters are painted before the pictures.
    QTest::qWait(20);
    f.saveLightAndDark(u"filters"_qs);

    f.panel->setTab(FilterInspector::Tab::view);
    f.preview->setCustomText(u"Line one\nLine two"_qs);
    f.preview->setSample(PreviewSettings::Sample::custom);
    // Shows the popover over a two-line custom sample; only the popover is pictured, and it is
    // closed afterwards.
    f.panel->setAddingPreset(true);
    QTRY_VERIFY(f.panel->popover() && f.panel->popover()->isVisible());
    f.panel->popover()->nameField()->setText(u"Two lines"_qs);
    f.saveLightAndDark(u"popover"_qs, f.panel->popover());
    f.panel->setAddingPreset(false);
}

QTEST_MAIN(TestFilterInspector)
#include "TestFilterInspector.moc"
