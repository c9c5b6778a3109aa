// The View tab: the preview text chips and their rules, the sort menu, the
// tile rows, the numeric rows as typed and dragged, the feature chips and
// the compare controls with their font menu.
#include "PanelTesting.h"

#include "design/SegmentRow.h"
#include "design/SliderValueField.h"
#include "design/TextStyles.h"
#include "design/TrackSlider.h"
#include "sidebar/MenuButton.h"
#include "sidebar/SampleChips.h"
#include "sidebar/SliderRow.h"
#include "sidebar/ViewTab.h"

#include <QFontMetrics>
#include <QMenu>
#include <QStyle>

using Sample = PreviewSettings::Sample;

namespace {

// Qt Test cases that drive the sidebar's View tab through a PanelFixture and check both directions
// of the binding: widgets are clicked, typed into or dragged and the preview settings are read
// back, or the settings are changed directly and the widgets are read. Each test calls open() to
// build a fresh fixture, and cleanup() drops it afterwards, so no state carries over between
// tests. The helpers below open a MenuButton's menu and read its items by text and by checkmark
// icon. builtInLabels is the expected order of the seven built-in sample chips, which always come
// before Custom, the user presets and "+".
const QStringList builtInLabels{u"Family name"_qs, u"Alphabet"_qs, u"Pangram"_qs, u"Numerals"_qs,
                                u"Paragraph"_qs,   u"Brands"_qs,   u"Glyphs"_qs};

// Opens a menu button's menu (its items are made then) and returns it.
QMenu *openMenu(MenuButton *button)
{
    // Clicking the button is what shows the menu; waiting for visibility returns nullptr on
    // timeout, so every caller checks the result with QVERIFY before using it.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    QMenu *menu = button->menu();
    if (!QTest::qWaitFor([menu] { return menu->isVisible(); }))
        return nullptr;
    return menu;
}

// Returns the first action whose text matches exactly, or nullptr when none does.
QAction *action(const QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// The texts of a menu's items that carry the checkmark icon.
QStringList checked(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions()) {
        // An item counts as checked when it has any icon, since the menus mark the current choice
        // with the checkmark icon and not with QAction's checked state.
        if (!a->icon().isNull())
            texts.append(a->text());
    }
    return texts;
}

} // namespace

// Test functions run in declaration order, and cleanup() runs after each one.
class TestViewTab : public QObject
{
    Q_OBJECT

private slots:
    void sampleChips_data();
    void sampleChips();
    void presetChipSetsTheTextOnly();
    void chipsFollowTheSettingsInPlace();
    void deletingTheLitPresetShowsCustom();
    void longPresetNamesAreElided();
    void sortMenu();
    void tiles();
    void smallCapsTileDraws();
    void numericRows_data();
    void numericRows();
    void weightWithoutAForcedWeight();
    void featureChips();
    void compareControlsFollowTheOverlay();
    void compareFontMenu();

private:
    // Owned per test: created by open() and destroyed by cleanup().
    std::unique_ptr<PanelFixture> m_f;
    // Valid only after open() has built the panel.
    ViewTab *tab() const { return m_f->panel->viewTab(); }
    // With no faces the fixture starts with its default library, otherwise with exactly these
    // faces; the panel opens last, so the tab is built after the library is loaded.
    void open(const QList<FontRecord> &faces = {})
    {
        m_f = std::make_unique<PanelFixture>();
        if (faces.isEmpty())
            m_f->start();
        else
            m_f->startWith(faces);
        m_f->openPanel();
    }

private slots:
    void cleanup() { m_f.reset(); }
};

void TestViewTab::sampleChips_data()
{
    // Each preset is "name=text", split at the first '=' in sampleChips(), so the text part may
    // itself contain '='.
    QTest::addColumn<QStringList>("presets"); // name=text pairs
    QTest::addColumn<int>("sample");
    QTest::addColumn<QString>("customText");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("lit");

    // With no presets and a built-in sample, the Custom chip is hidden and only the chosen sample
    // is lit.
    QTest::newRow("no presets, a built-in sample")
        << QStringList() << int(Sample::alphabet) << QString() << builtInLabels + QStringList{u"+"_qs}
        << QStringList{u"Alphabet"_qs};
    // A custom text that equals two presets' texts lights both of those preset chips, and the
    // Custom chip stays hidden; "Three" is shown unlit.
    QTest::newRow("custom text held by two presets")
        << QStringList{u"One=Hello"_qs, u"Two=Hello"_qs, u"Three=Bye"_qs} << int(Sample::custom) << u"Hello"_qs
        << builtInLabels + QStringList{u"One"_qs, u"Two"_qs, u"Three"_qs, u"+"_qs}
        << QStringList{u"One"_qs, u"Two"_qs};
    // A custom text that matches no preset shows the Custom chip, placed after the built-ins and
    // before the presets, and lights it alone.
    QTest::newRow("custom text of no preset")
        << QStringList{u"One=Hello"_qs} << int(Sample::custom) << u"Typed"_qs
        << builtInLabels + QStringList{u"Custom"_qs, u"One"_qs, u"+"_qs} << QStringList{u"Custom"_qs};
    // A preset's text lights nothing while the sample is not custom.
    QTest::newRow("a preset's text, another sample")
        << QStringList{u"One=Hello"_qs} << int(Sample::alphabet) << u"Hello"_qs
        << builtInLabels + QStringList{u"One"_qs, u"+"_qs} << QStringList{u"Alphabet"_qs};
}

void TestViewTab::sampleChips()
{
    QFETCH(QStringList, presets);
    QFETCH(int, sample);
    QFETCH(QString, customText);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, lit);
    open();
    for (const QString &pair : presets)
        m_f->preview->addUserPreset(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    m_f->preview->setCustomText(customText);
    m_f->preview->setSample(Sample(sample));
    const QList<DSChip *> chips = tab()->sampleChips()->shownChips();
    QCOMPARE(PanelFixture::labels(chips), shown);
    QCOMPARE(PanelFixture::litLabels(chips), lit);
}

// A preset chip changes only the sample and its text, while a built-in chip also resets the size
// and line height (48 and 1.0 after the pangram click below).
void TestViewTab::presetChipSetsTheTextOnly()
{
    open();
    m_f->preview->addUserPreset(u"Mine"_qs, u"My words"_qs);
    m_f->preview->choose(Sample::alphabet);
    m_f->preview->setSize(30);
    m_f->preview->setLineHeight(1.6);
    SampleChips *chips = tab()->sampleChips();
    DSChip *mine = chips->presetChip(m_f->preview->userPresets().first().id);
    QTest::mouseClick(mine, Qt::LeftButton, {}, mine->rect().center());
    QCOMPARE(m_f->preview->sample(), Sample::custom);
    QCOMPARE(m_f->preview->customText(), u"My words"_qs);
    QCOMPARE(m_f->preview->size(), 30.0);
    QCOMPARE(m_f->preview->lineHeight(), 1.6);
    QCOMPARE(PanelFixture::litLabels(chips->shownChips()), QStringList{u"Mine"_qs});
    // Custom stays hidden because the lit preset stands for the custom text.
    QVERIFY(chips->sampleChip(Sample::custom)->isHidden());

    DSChip *pangram = chips->sampleChip(Sample::pangram);
    QTest::mouseClick(pangram, Qt::LeftButton, {}, pangram->rect().center());
    QCOMPARE(m_f->preview->sample(), Sample::pangram);
    QCOMPARE(m_f->preview->size(), 48.0);
    QCOMPARE(m_f->preview->lineHeight(), 1.0);
    QCOMPARE(PanelFixture::litLabels(chips->shownChips()), QStringList{u"Pangram"_qs});
}

// The chips are updated in place rather than rebuilt, so the widget pointers taken before the
// changes must still be the ones found after them.
void TestViewTab::chipsFollowTheSettingsInPlace()
{
    open();
    m_f->preview->addUserPreset(u"First"_qs, u"One"_qs);
    SampleChips *chips = tab()->sampleChips();
    DSChip *first = chips->presetChip(m_f->preview->userPresets().first().id);
    DSChip *plus = chips->plusChip();
    QVERIFY(first);

    m_f->preview->setCustomText(u"Other"_qs);
    m_f->preview->addUserPreset(u"Second"_qs, u"Two"_qs);
    m_f->preview->choose(Sample::numerals);
    QCOMPARE(chips->presetChip(m_f->preview->userPresets().first().id), first);
    QCOMPARE(chips->plusChip(), plus);
    // mid(7) skips the seven built-ins; no Custom chip appears for "Other" because the sample is
    // numerals.
    QCOMPARE(PanelFixture::labels(chips->shownChips()).mid(7), (QStringList{u"First"_qs, u"Second"_qs, u"+"_qs}));
}

void TestViewTab::deletingTheLitPresetShowsCustom()
{
    open();
    m_f->preview->addUserPreset(u"Mine"_qs, u"My words"_qs); // also picks it
    const QUuid id = m_f->preview->userPresets().first().id;
    SampleChips *chips = tab()->sampleChips();
    DSChip *mine = chips->presetChip(id);
    QCOMPARE(mine->contextMenuPolicy(), Qt::CustomContextMenu);
    // The test owns the returned menu and deletes it at the end of scope.
    std::unique_ptr<QMenu> menu(chips->presetMenu(id, mine));
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->text(), u"Delete Preset"_qs);
    // Deleting the lit preset keeps its text as the custom text, so the preview does not change
    // and Custom lights in its place.
    menu->actions().first()->trigger();

    QVERIFY(m_f->preview->userPresets().isEmpty());
    QCOMPARE(m_f->preview->sample(), Sample::custom);
    QCOMPARE(m_f->preview->customText(), u"My words"_qs);
    QCOMPARE(PanelFixture::litLabels(chips->shownChips()), QStringList{u"Custom"_qs});
    QVERIFY(!chips->presetChip(id));
}

void TestViewTab::longPresetNamesAreElided()
{
    open();
    // The name combines a long repeated phrase with '&', tag-like text, non-Latin letters and an
    // emoji, so the label must be elided as plain text while the tooltip keeps the name exactly.
    const QString name = QString(u"A very long preset name "_qs).repeated(6) + u"& <b>bold</b> \u05E9\u05DC\u05D5\u05DD 🙂"_qs;
    m_f->preview->addUserPreset(name, u"x"_qs);
    DSChip *chip = tab()->sampleChips()->presetChip(m_f->preview->userPresets().first().id);
    // U+2026 is the ellipsis character, and the chip must still fit the tab's width.
    QVERIFY(chip->label().endsWith(QChar(0x2026)));
    QVERIFY(chip->sizeHint().width() <= tab()->width());
    QCOMPARE(chip->toolTip(), name);
}

void TestViewTab::sortMenu()
{
    open();
    MenuButton *button = tab()->sortButton();
    // Name is the default order.
    QCOMPARE(button->text(), u"Name"_qs);
    QMenu *menu = openMenu(button);
    QVERIFY(menu);
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts.append(a->text());
    QCOMPARE(texts, (QStringList{u"Name"_qs, u"Added"_qs, u"Styles"_qs, u"Shuffle"_qs}));
    QCOMPARE(checked(menu), QStringList{u"Name"_qs});
    // The menu is hidden by hand because trigger() does not close it.
    action(menu, u"Shuffle"_qs)->trigger();
    menu->hide();
    QCOMPARE(m_f->library->sortOrder(), LibrarySortOrder(LibrarySortOrder::shuffle));
    QCOMPARE(button->text(), u"Shuffle"_qs);

    // Shuffle again deals anew.
    const quint64 seed = m_f->library->shuffleSeed();
    menu = openMenu(button);
    QCOMPARE(checked(menu), QStringList{u"Shuffle"_qs});
    action(menu, u"Shuffle"_qs)->trigger();
    menu->hide();
    QVERIFY(m_f->library->shuffleSeed() != seed);
}

void TestViewTab::tiles()
{
    open();
    // tileRect gives a QRectF, so its center is rounded to a point for the click.
    const auto click = [](SegmentRow *row, int index) {
        QTest::mouseClick(row, Qt::LeftButton, {}, row->tileRect(index).center().toPoint());
    };
    SegmentRow *caseRow = tab()->caseRow();
    // Tile 3 of the case row is small caps, labelled with two small-capital A characters.
    QCOMPARE(caseRow->items().at(3).label, u"\u1D00\u1D00"_qs);
    QCOMPARE(caseRow->items().at(3).help, u"Small caps, when the face has them"_qs);
    click(caseRow, 3);
    QCOMPARE(m_f->preview->caseTransform(), PreviewSettings::CaseTransform::smallCaps);
    QCOMPARE(caseRow->selectedIndexes(), QSet<int>{3});

    // Alignment tile 1 is center.
    click(tab()->alignmentRow(), 1);
    QCOMPARE(m_f->preview->alignment(), PreviewSettings::DemoAlignment::center);

    SegmentRow *wrapping = tab()->wrappingRow();
    // Tile 0 of the wrapping row has no label, and tile 1 carries the help "Wrap".
    QVERIFY(wrapping->items().at(0).label.isEmpty());
    QCOMPARE(wrapping->items().at(1).help, u"Wrap"_qs);
    click(wrapping, 1);
    QVERIFY(m_f->preview->wrapsSample());
    // The rows follow changes made elsewhere.
    m_f->preview->setWrapsSample(false);
    QCOMPARE(wrapping->selectedIndexes(), QSet<int>{0});
}

void TestViewTab::smallCapsTileDraws()
{
    // The small capitals come from a fallback font when the interface font
    // lacks them, never as empty boxes.
    QFont font = DS::Text::system(13, QFont::Medium);
    QVERIFY(QFontMetrics(font).inFontUcs4(0x1D00));
}

// The three ways a numeric row is changed; Q_DECLARE_METATYPE lets Gesture serve as a data column.
enum class Gesture { type, drag, doubleClick };
Q_DECLARE_METATYPE(Gesture)

void TestViewTab::numericRows_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<Gesture>("gesture");
    QTest::addColumn<QString>("typed"); // typed text, or the value dragged to
    QTest::addColumn<double>("start");  // the stored value before
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown"); // the field afterwards

    const auto type = Gesture::type;
    const auto drag = Gesture::drag;
    // Letter spacing is stored in steps of 0.5 within a lower bound of -5: 3.3 → 3.5, 3.2 → 3.0,
    // -9 → -5.
    QTest::newRow("spacing dragged to 3.3") << "letterSpacing" << drag << "3.3" << 0.0 << 3.5 << "3.5";
    QTest::newRow("spacing dragged to 3.2") << "letterSpacing" << drag << "3.2" << 0.0 << 3.0 << "3";
    QTest::newRow("spacing dragged past the left") << "letterSpacing" << drag << "-9" << 0.0 << -5.0 << "-5";
    // A comma is read as the decimal point (2,26 → 2.26 → 2.5), and -0.25 rounds away from zero to
    // -0.5; emptying the field or double-clicking the track resets the value to 0.
    QTest::newRow("spacing typed with a comma") << "letterSpacing" << type << "2,26" << 0.0 << 2.5 << "2.5";
    QTest::newRow("spacing typed -0.25") << "letterSpacing" << type << "-0.25" << 0.0 << -0.5 << "-0.5";
    QTest::newRow("spacing emptied") << "letterSpacing" << type << "" << 4.0 << 0.0 << "0";
    QTest::newRow("spacing double-clicked") << "letterSpacing" << Gesture::doubleClick << "" << 4.0 << 0.0 << "0";
    // Text that is not a finite number, including 1e999 which overflows a double, leaves the value
    // at 1.5, and the field shows it again.
    QTest::newRow("spacing typed abc") << "letterSpacing" << type << "abc" << 1.5 << 1.5 << "1.5";
    QTest::newRow("spacing typed nan") << "letterSpacing" << type << "nan" << 1.5 << 1.5 << "1.5";
    QTest::newRow("spacing typed inf") << "letterSpacing" << type << "inf" << 1.5 << 1.5 << "1.5";
    QTest::newRow("spacing typed 1e999") << "letterSpacing" << type << "1e999" << 1.5 << 1.5 << "1.5";
    // Line height is typed in percent and stored as a fraction rounded to 0.01: 133.6 → 134 →
    // 1.34; 79 ends at 0.8, which reads as a floor of 80 %. A reset gives 1.0, shown as "100".
    QTest::newRow("line height typed 133.6") << "lineHeight" << type << "133.6" << 1.0 << 1.34 << "134";
    QTest::newRow("line height typed 79") << "lineHeight" << type << "79" << 1.0 << 0.8 << "80";
    QTest::newRow("line height double-clicked") << "lineHeight" << Gesture::doubleClick << "" << 1.5 << 1.0 << "100";
    QTest::newRow("line height emptied") << "lineHeight" << type << "" << 1.5 << 1.0 << "100";
    // Opacity is rounded to whole numbers with a floor of 10: 5 → 10 and 72.5 → 73.
    QTest::newRow("opacity typed 5") << "opacity" << type << "5" << 50.0 << 10.0 << "10";
    QTest::newRow("opacity dragged to 72.5") << "opacity" << drag << "72.5" << 50.0 << 73.0 << "73";
    // Weight is rounded to whole numbers and clamped to 100..900 (50 → 100, 1000 → 900, 612.5 →
    // 613). A reset stores 0, meaning no forced weight, and leaves the field empty; typing the
    // placeholder word "Auto" is not a number and changes nothing.
    QTest::newRow("weight dragged to 437.2") << "weight" << drag << "437.2" << 0.0 << 437.0 << "437";
    QTest::newRow("weight dragged to 250.6") << "weight" << drag << "250.6" << 0.0 << 251.0 << "251";
    QTest::newRow("weight typed 50") << "weight" << type << "50" << 0.0 << 100.0 << "100";
    QTest::newRow("weight typed 1000") << "weight" << type << "1000" << 0.0 << 900.0 << "900";
    QTest::newRow("weight typed 612.5") << "weight" << type << "612.5" << 0.0 << 613.0 << "613";
    QTest::newRow("weight emptied") << "weight" << type << "" << 500.0 << 0.0 << "";
    QTest::newRow("weight double-clicked") << "weight" << Gesture::doubleClick << "" << 500.0 << 0.0 << "";
    QTest::newRow("weight typed Auto") << "weight" << type << "Auto" << 500.0 << 500.0 << "500";
}

void TestViewTab::numericRows()
{
    QFETCH(QString, row);
    QFETCH(Gesture, gesture);
    QFETCH(QString, typed);
    QFETCH(double, start);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    open();
    // Overlay compare is turned on for every row, because the opacity row is hidden without it.
    m_f->preview->setOverlayCompare(true);
    // The lambdas hold a reference to the fixture's settings and are used only within this
    // function.
    PreviewSettings &p = *m_f->preview;
    SliderRow *slider = nullptr;
    std::function<double()> value;
    std::function<void(double)> set;
    if (row == u"letterSpacing") {
        slider = tab()->letterSpacingRow();
        value = [&p] { return p.letterSpacing(); };
        set = [&p](double v) { p.setLetterSpacing(v); };
    } else if (row == u"lineHeight") {
        slider = tab()->lineHeightRow();
        value = [&p] { return p.lineHeight(); };
        set = [&p](double v) { p.setLineHeight(v); };
    } else if (row == u"opacity") {
        slider = tab()->opacityRow();
        value = [&p] { return p.overlayOpacity(); };
        set = [&p](double v) { p.setOverlayOpacity(v); };
    } else {
        slider = tab()->weightRow();
        value = [&p] { return p.globalWeight(); };
        set = [&p](double v) { p.setGlobalWeight(v); };
    }
    set(start);
    // Scrolls the row into view so that the synthetic events land on a visible widget.
    m_f->panel->scrollArea()->ensureWidgetVisible(slider);

    TrackSlider *track = slider->slider();
    SliderValueField *field = slider->field();
    switch (gesture) {
    case Gesture::type:
        // Select all plus Backspace empties the field, so the "emptied" rows commit an empty text
        // with Return.
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        break;
    case Gesture::drag: {
        // Pressed far from the mark and the stops, then dragged: no snapping.
        const double fraction = TrackSlider::fraction(typed.toDouble(), track->lower(), track->upper());
        const double x = TrackSlider::Inset + fraction * (track->width() - 2 * TrackSlider::Inset);
        // The press is made at the end away from the target's sign: the left edge for positive
        // targets and the right edge for negative ones.
        const double far = typed.toDouble() < 0 ? track->width() - 1 : 1;
        const QPointF y(0, track->height() / 2.0);
        DesignTesting::press(track, QPointF(far, 0) + y);
        // For the -9 row the drag passes 40 px left of the track before the release, and the value
        // must still end clamped at -5.
        DesignTesting::move(track, QPointF(typed.toDouble() < -5 ? -40 : x, 0) + y);
        DesignTesting::release(track, QPointF(x, 0) + y);
        break;
    }
    case Gesture::doubleClick:
        // A double-click anywhere on the track, here at a third of its width, resets the row to
        // its default.
        DesignTesting::doubleClick(track, QPointF(track->width() / 3.0, track->height() / 2.0));
        break;
    }
    QCOMPARE(value(), stored);
    // Guards against a NaN or infinite value being stored.
    QVERIFY(std::isfinite(value()));
    // The field is read once it no longer has focus, which is the state the shown column
    // describes.
    if (field->hasFocus())
        field->clearFocus();
    QCOMPARE(field->text(), shown);
}

void TestViewTab::weightWithoutAForcedWeight()
{
    open();
    SliderRow *weight = tab()->weightRow();
    // With no forced weight the field is empty and shows the placeholder "Auto", while the slider
    // rests at 400.
    QCOMPARE(weight->field()->text(), QString());
    QCOMPARE(weight->field()->placeholderText(), u"Auto"_qs);
    QCOMPARE(weight->slider()->value(), 400.0);
    QVERIFY(!weight->slider()->toolTip().isEmpty());
    // A press within 5 px of a stop takes the stop.
    TrackSlider *track = weight->slider();
    // 700 lies at fraction 0.75 of 100..900; clicking 3 px right of it is within the 5 px snapping
    // distance, so the stored weight is exactly 700.
    const double x = TrackSlider::Inset + TrackSlider::fraction(700, 100, 900) * (track->width() - 2 * TrackSlider::Inset);
    DesignTesting::click(track, QPointF(x + 3, track->height() / 2.0));
    QCOMPARE(m_f->preview->globalWeight(), 700.0);
    QCOMPARE(weight->field()->text(), u"700"_qs);
}

void TestViewTab::featureChips()
{
    open();
    // Feature chips are looked up by OpenType tag, and their labels follow a fixed order.
    DSChip *zero = tab()->featureChip(u"zero"_qs);
    QCOMPARE(zero->label(), u"Slashed 0"_qs);
    QStringList labels;
    for (const QString &tag : {u"salt"_qs, u"tnum"_qs, u"onum"_qs, u"frac"_qs, u"zero"_qs, u"dlig"_qs})
        labels.append(tab()->featureChip(tag)->label());
    QCOMPARE(labels, (QStringList{u"Alternates"_qs, u"Tabular"_qs, u"Oldstyle"_qs, u"Fractions"_qs, u"Slashed 0"_qs,
                                  u"Dlig"_qs}));
    // The features are set through the settings first, so the clicks must add "zero" to the
    // existing set and then remove only "zero", leaving tnum on.
    m_f->preview->setFeatures({u"tnum"_qs});
    QTest::mouseClick(zero, Qt::LeftButton, {}, zero->rect().center());
    QCOMPARE(m_f->preview->features(), (QSet<QString>{u"tnum"_qs, u"zero"_qs}));
    QVERIFY(zero->isOn());
    QTest::mouseClick(zero, Qt::LeftButton, {}, zero->rect().center());
    QCOMPARE(m_f->preview->features(), QSet<QString>{u"tnum"_qs});
    QVERIFY(!zero->isOn());
    QVERIFY(tab()->featureChip(u"tnum"_qs)->isOn());
}

void TestViewTab::compareControlsFollowTheOverlay()
{
    open();
    // Without overlay compare, the font button and the opacity row are hidden.
    QVERIFY(!tab()->compareFontButton()->isVisible());
    QVERIFY(!tab()->opacityRow()->isVisible());
    SegmentRow *row = tab()->compareRow();
    QCOMPARE(row->items().at(1).label, u"Overlay"_qs);
    // Tile 1 turns on Overlay; the button then shows "System font" and the opacity row shows its
    // default of 50.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->tileRect(1).center().toPoint());
    QVERIFY(m_f->preview->overlayCompare());
    QVERIFY(tab()->compareFontButton()->isVisible());
    QCOMPARE(tab()->compareFontButton()->text(), u"System font"_qs);
    QCOMPARE(tab()->opacityRow()->field()->text(), u"50"_qs);

    // The opacity survives turning the overlay off and on again.
    m_f->preview->setOverlayOpacity(80);
    QTest::mouseClick(row, Qt::LeftButton, {}, row->tileRect(0).center().toPoint());
    QVERIFY(!tab()->opacityRow()->isVisible());
    m_f->preview->setOverlayCompare(true);
    QCOMPARE(tab()->opacityRow()->field()->text(), u"80"_qs);
}

void TestViewTab::compareFontMenu()
{
    const QString dir = u"/fonts"_qs;
    // The families are given unsorted and start with B, A, a digit and A, so the menu must group
    // them by initial, put the digit under "#" and sort both the groups and the names inside them.
    open({PanelFixture::madeUpFace(u"Beta & Gamma"_qs, u"Regular"_qs, dir + u"/b.ttf"_qs),
          PanelFixture::madeUpFace(u"Alpha"_qs, u"Regular"_qs, dir + u"/a.ttf"_qs),
          PanelFixture::madeUpFace(u"9 Sans"_qs, u"Regular"_qs, dir + u"/9.ttf"_qs),
          PanelFixture::madeUpFace(u"Able"_qs, u"Regular"_qs, dir + u"/able.ttf"_qs)});
    m_f->preview->setOverlayCompare(true);
    MenuButton *button = tab()->compareFontButton();
    m_f->panel->scrollArea()->ensureWidgetVisible(button);

    QMenu *menu = openMenu(button);
    QVERIFY(menu);
    QList<QAction *> actions = menu->actions();
    // The top level holds "System font", a separator and one submenu per group; all menus report
    // SH_Menu_Scrollable, so long lists scroll.
    QCOMPARE(actions.at(0)->text(), u"System font"_qs);
    QVERIFY(actions.at(1)->isSeparator());
    QStringList groups;
    for (const QAction *a : actions.mid(2))
        groups.append(a->text());
    QCOMPARE(groups, (QStringList{u"#"_qs, u"A"_qs, u"B"_qs}));
    QCOMPARE(checked(menu), QStringList{u"System font"_qs});
    QCOMPARE(menu->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, menu), 1);

    // A submenu is filled when it opens, names with "&" doubled.
    QMenu *b = actions.at(4)->menu();
    QVERIFY(b->actions().isEmpty());
    emit b->aboutToShow();
    // "&" is doubled so that it is shown as a literal ampersand and not taken as a mnemonic
    // marker.
    QCOMPARE(b->actions().first()->text(), u"Beta && Gamma"_qs);
    QMenu *a = actions.at(3)->menu();
    emit a->aboutToShow();
    // Group A is sorted by name: Able, then Alpha.
    QCOMPARE(a->actions().size(), 2);
    QCOMPARE(a->actions().at(0)->text(), u"Able"_qs);
    QCOMPARE(a->style()->styleHint(QStyle::SH_Menu_Scrollable, nullptr, a), 1);
    a->actions().at(1)->trigger();
    menu->hide();
    QCOMPARE(button->text(), u"Alpha"_qs);
    // The action's data holds the family ID that the overlay stores.
    QCOMPARE(m_f->preview->overlayFamilyID(), a->actions().at(1)->data().toString());

    menu = openMenu(button);
    // After a family is chosen, no top-level item is checked; the checkmark moves to the family
    // inside its submenu.
    QCOMPARE(checked(menu), QStringList());
    a = menu->actions().at(3)->menu();
    emit a->aboutToShow();
    QCOMPARE(checked(a), QStringList{u"Alpha"_qs});
    // Item 0, "System font", clears the overlay family to nullopt.
    menu->actions().at(0)->trigger();
    menu->hide();
    QCOMPARE(m_f->preview->overlayFamilyID(), std::nullopt);
    QCOMPARE(button->text(), u"System font"_qs);

    // A family that is gone: "System font" on the button, no checkmark.
    m_f->preview->setOverlayFamilyID(u"no-such-family"_qs);
    QCOMPARE(button->text(), u"System font"_qs);
    menu = openMenu(button);
    QCOMPARE(checked(menu), QStringList());
    menu->hide();
}

// QTEST_MAIN supplies main() and the application object; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestViewTab)
#include "TestViewTab.moc"
