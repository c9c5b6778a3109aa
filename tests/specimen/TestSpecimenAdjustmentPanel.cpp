// The adjustment panel: its rules from hand-made feature lists (groups,
// chips, labels), axis rows (decimals, damaged ranges, stops), widgets kept
// across value changes, and the panel under an editable specimen driven with
// real clicks: a chip click keeps it open, a click in a value field hands the
// focus over without closing it, a click outside closes it 0.2 s later.
// Writes light and dark images of a focused specimen with its panel.
#include "SpecimenViewTesting.h"

#include "design/DSChip.h"
#include "design/SliderValueField.h"
#include "design/TrackSlider.h"
#include "platform/UserDefaults.h"
#include "platform/text/FontTag.h"
#include "preferences/PreviewSettings.h"
#include "specimen/EditableSpecimen.h"
#include "specimen/SpecimenAdjustmentPanel.h"
#include "specimen/SpecimenTextView.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <limits>

using namespace SpecimenViewTesting;
using Panel = SpecimenAdjustmentPanel;

namespace {

using Selector = FontFeature::Selector;

// Builds a selector with its fields in declaration order: id, name, whether it is the default, and
// an optional OpenType tag. Most selectors in features() are non-default and untagged unless given
// otherwise.
Selector selector(int id, const QString &name, bool isDefault = false, std::optional<QString> tag = std::nullopt)
{
    return Selector{id, name, isDefault, tag};
}

// Wraps the four fields of a feature (type, name, exclusive or not, selectors) so that features()
// reads as one table.
FontFeature feature(int type, const QString &name, bool exclusive, const QList<Selector> &selectors)
{
    return FontFeature{type, name, exclusive, selectors};
}

// Hand-made features covering the grouping and labelling rules.
QList<FontFeature> features()
{
    // The order of this list is the order of the chips: each group keeps the features in list
    // order. Alternates come out as Ligatures, Small Caps, Single-storey a, Round dots, and
    // variants as Oldstyle Figures, Lining Figures, Case-Sensitive Forms. Ligatures offers only
    // its non-default "ON" (id 2), so clicking it reports the pair (1, 2).
    return {
        // Non-exclusive, On/Off in any letter case: one chip with the feature's name.
        feature(1, "Ligatures", false, {selector(2, "ON"), selector(3, "off", true)}),
        // Exclusive with two non-default selectors: a variant.
        feature(21, "Number Case", true,
                {selector(0, "Upper", true), selector(1, "Oldstyle", false, "onum"), selector(2, "Lining", false, "lnum")}),
        // A "case" selector makes a variant of a non-exclusive feature.
        feature(33, "Case-Sensitive Layout", false, {selector(0, "On", false, "case")}),
        // Exclusive with one non-default selector: an alternate.
        feature(37, "Lower Case", true, {selector(0, "Default", true), selector(1, "Small Caps", false, "smcp")}),
        // Character alternatives are never offered.
        feature(17, "Character Alternatives", true, {selector(0, "None", true), selector(1, "Alternate 1", false, "salt")}),
        // No default selector: every selector is a chip.
        feature(35, "Stylistic Sets", false, {selector(2, "Single-storey a", false, "ss01"), selector(4, "Round dots", false, "ss02")}),
    };
}

// Turns the four-letter tag into its numeric form with FontTag::fromString, so tags compare with
// what the panel and the specimen key their values by.
VariationAxis axis(const char *tag, const QString &name, double minimum, double maximum, double defaultValue)
{
    return VariationAxis{FontTag::fromString(QString::fromLatin1(tag)), name, minimum, maximum, defaultValue};
}

// A face of the file as the scanner reads it (axes included): the one of
// `style`, else the first.
FontRecord record(const QString &path, const QString &family, const QString &style = QString())
{
    // Every face of the file as the scanner sees it, axes included, so the specimen gets the same
    // ranges and named instances as in the app.
    const QList<FontRecord> faces = FontRecord::read(path);
    // An unreadable or empty file gives a default record rather than failing here; the checks on
    // styleName and sliders later catch it.
    FontRecord r = faces.isEmpty() ? FontRecord() : faces.first();
    // The last face whose style name equals `style` wins; with no match the first face stays.
    for (const FontRecord &face : faces)
        if (face.styleName == style)
            r = face;
    // The family is set by hand, overriding what the file names.
    r.familyName = family;
    return r;
}

} // namespace

// Each slot builds its own panel or window with in-memory defaults, so no state passes from one
// slot to the next.
class TestSpecimenAdjustmentPanel : public QObject
{
    Q_OBJECT

private slots:
    // Checks grouping and labels without any widget. An exclusive "Number Case" selector gains
    // "Figures" ("Oldstyle" gives "Oldstyle Figures"), the "case" selector reads "Case-Sensitive
    // Forms", and Character Alternatives yields no label in either group.
    void groupsAndLabels()
    {
        const QList<FontFeature> all = features();
        QStringList alternates, variants;
        for (const FontFeature &f : Panel::group(all, Panel::Group::alternates))
            for (const Selector &s : Panel::nonDefaultSelectors(f))
                alternates.append(Panel::chipLabel(f, s));
        for (const FontFeature &f : Panel::group(all, Panel::Group::variants))
            for (const Selector &s : Panel::nonDefaultSelectors(f))
                variants.append(Panel::chipLabel(f, s));
        QCOMPARE(alternates, (QStringList{"Ligatures", "Small Caps", "Single-storey a", "Round dots"}));
        QCOMPARE(variants, (QStringList{"Oldstyle Figures", "Lining Figures", "Case-Sensitive Forms"}));
        QCOMPARE(Panel::groupTitle(Panel::Group::alternates), QStringLiteral("Alternates"));
        QCOMPARE(Panel::groupTitle(Panel::Group::variants), QStringLiteral("Variants"));
    }

    void axisRows_data()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<bool>("row");
        QTest::addColumn<int>("decimals");
        // The decimals follow the span of the range: a span of 1 or 9.5 gives two decimals, one of
        // 10 or 800 gives none.
        QTest::newRow("0...1") << 0.0 << 1.0 << true << 2;
        QTest::newRow("0...9.5") << 0.0 << 9.5 << true << 2;
        QTest::newRow("0...10") << 0.0 << 10.0 << true << 0;
        QTest::newRow("100...900") << 100.0 << 900.0 << true << 0;
        // From a damaged metadata cache.
        QTest::newRow("equal ends") << 50.0 << 50.0 << false << 0;
        // For rows that get no slider the decimals column is never compared, so its value here
        // does not matter.
        QTest::newRow("reversed") << 900.0 << 100.0 << false << 2;
        QTest::newRow("not a number") << nan << 900.0 << false << 2;
    }

    void axisRows()
    {
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(bool, row);
        QFETCH(int, decimals);
        // The default stays 400 for every row, even where it lies outside the range; only hasRow
        // and decimals are checked.
        const VariationAxis a = axis("wght", "Weight", minimum, maximum, 400);
        QCOMPARE(Panel::hasRow(a), row);
        if (row)
            QCOMPARE(Panel::decimals(a), decimals);
    }

    // One panel is filled, clicked and then given new content of the same shape, to show that the
    // same widget objects are kept and only their values change.
    void buildsOnceAndUpdatesInPlace()
    {
        Panel panel;
        panel.resize(300, 400);
        QList<std::pair<int, int>> toggled;
        QList<std::pair<quint32, double>> values;
        QStringList tapped;
        int styleTaps = 0;
        // The callbacks only record what reaches them, so each click below can be checked against
        // these lists.
        panel.onToggleSelector = [&](int type, int selector) { toggled.append({type, selector}); };
        panel.onAxisValue = [&](quint32 id, double value) { values.append({id, value}); };
        SpecimenTags tags;
        tags.styleTag = QStringLiteral("Sans");
        tags.onStyleTagTap = [&] { ++styleTaps; };
        // A tag with markup characters, checked later to come back as the chip's label unchanged.
        tags.tags = {"Geometric", "R&D <b>"};
        tags.relatedTagsProvider = [] { return QStringList{"Grotesque"}; };
        tags.activeTag = QStringLiteral("Geometric");
        tags.onTagTap = [&](const QString &tag) { tapped.append(tag); };
        // Width runs from 75 to 75 and so gets no row. The optical size name holds a line break;
        // its range of 0 to 1 gives two decimals.
        const QList<VariationAxis> axes {axis("wght", "Weight", 100, 900, 400), axis("wdth", "Width", 75, 75, 75),
                                         axis("opsz", "Optical size\nline", 0, 1, 0.5)};
        // Stops are given for weight only; the other axes have none.
        const QMap<quint32, QList<double>> stops {{FontTag::fromString(u"wght"), {100, 400, 900}}};
        panel.setContent({axes, stops, features(), tags});
        // Optical size is set to 0.25 and feature 37 to selector 1, which turns the Small Caps
        // chip on. Weight is left unset and so shows its default of 400.
        panel.setValues({{FontTag::fromString(u"opsz"), 0.25}}, {{37, {1}}});
        panel.show();

        // Two usable axes; the degenerate one has no row.
        QCOMPARE(panel.sliders().size(), 2);
        QCOMPARE(panel.fields().size(), 2);
        QCOMPARE(panel.sliders().at(0)->value(), 400.0); // the default when unset
        QCOMPARE(panel.sliders().at(1)->value(), 0.25);
        // Weight spans 800 and shows no decimals ("400"); optical size spans 1 and shows two
        // ("0.25").
        QCOMPARE(panel.fields().at(0)->text(), QStringLiteral("400"));
        QCOMPARE(panel.fields().at(1)->text(), QStringLiteral("0.25"));

        QStringList labels;
        QList<bool> on;
        QList<qreal> opacity;
        for (DSChip *chip : panel.chips()) {
            labels.append(chip->label());
            on.append(chip->isOn());
            opacity.append(chip->opacity());
        }
        // Chip order: alternates, then variants, then the style tag, the face's tags, and last the
        // related tags from the provider.
        QCOMPARE(labels, (QStringList{"Ligatures", "Small Caps", "Single-storey a", "Round dots", "Oldstyle Figures",
                                      "Lining Figures", "Case-Sensitive Forms", "Sans", "Geometric", "R&D <b>",
                                      "Grotesque"}));
        // Only two chips are on: Small Caps from setValues and Geometric as the active tag.
        QCOMPARE(on, (QList<bool>{false, true, false, false, false, false, false, false, true, false, false}));
        // A related tag is drawn at the lower RelatedOpacity, a feature chip fully opaque.
        QCOMPARE(opacity.last(), Panel::RelatedOpacity);
        QCOMPARE(opacity.first(), 1.0);

        // Clicks reach the callbacks.
        QTest::mouseClick(panel.chips().at(0), Qt::LeftButton);
        QCOMPARE(toggled, (QList<std::pair<int, int>>{{1, 2}}));
        QTest::mouseClick(panel.chips().at(7), Qt::LeftButton);
        QCOMPARE(styleTaps, 1);
        QTest::mouseClick(panel.chips().at(9), Qt::LeftButton);
        QTest::mouseClick(panel.chips().at(10), Qt::LeftButton);
        QCOMPARE(tapped, (QStringList{"R&D <b>", "Grotesque"}));
        TrackSlider *weight = panel.sliders().at(0);
        // A click at the right end of the track, inside its inset, lands on the maximum: 900.
        QTest::mouseClick(weight, Qt::LeftButton, {}, QPoint(weight->width() - TrackSlider::Inset, weight->height() / 2));
        QCOMPARE(values.last().second, 900.0);

        // New values and a content of the same shape update the same widgets.
        tags.activeTag = QStringLiteral("R&D <b>");
        // Same axes and same features, so the panel keeps its widgets; only the active tag has
        // moved to the chip at index 9.
        panel.setContent({axes, stops, features(), tags});
        // An empty feature map turns Small Caps off again, and weight 700 moves the slider that
        // was kept.
        panel.setValues({{FontTag::fromString(u"wght"), 700}}, {});
        QCOMPARE(panel.sliders().at(0), weight);
        QCOMPARE(weight->value(), 700.0);
        QVERIFY(!panel.chips().at(1)->isOn());
        QVERIFY(panel.chips().at(9)->isOn());
        QVERIFY(!panel.chips().at(8)->isOn());

        // Other features: built anew.
        panel.setContent({axes, stops, features().mid(0, 1), tags});
        QCOMPARE(panel.chips().first()->label(), QStringLiteral("Ligatures"));
        QCOMPARE(panel.chips().size(), 5);
    }

    // Real clicks on an editable specimen with a variable fixture and a line edit below it, to
    // follow how focus moves and when the panel closes.
    void panelUnderAnEditedSpecimen()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings preview(*defaults);
        QList<bool> editing; // before the window: the specimen reports to it when it goes
        QWidget window;
        window.resize(520, 500);
        auto *layout = new QVBoxLayout(&window);
        auto *specimen = new EditableSpecimen(preview);
        specimen->setRecord(record(TestSupport::fixture("Var-wght-wdth.ttf"), "Fixture Var"));
        specimen->setFamilyName("Fixture Var");
        specimen->setPointSize(40);
        specimen->setShowsAdjustments(true);
        layout->addWidget(specimen);
        auto *outside = new QLineEdit(&window);
        layout->addWidget(outside);
        layout->addStretch();
        specimen->onEditingChanged = [&](bool on) { editing.append(on); };
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        // A click in the text starts editing and opens the panel.
        QTest::mouseClick(specimen->textView(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(specimen->isPanelOpen());
        QVERIFY(specimen->panel() && specimen->panel()->isVisible()); // the axes are known at once
        SpecimenAdjustmentPanel *panel = specimen->panel();
        // The axis stops come in later than the axes themselves, hence the wait.
        QTRY_COMPARE(specimen->axisStops().size(), 2);
        QCOMPARE(panel->sliders().size(), 2);
        QTRY_COMPARE(specimen->height(), specimen->heightForWidth(specimen->width()));
        // With the panel open the specimen is taller than one line of 40 × 1.2 = 48 pixels plus
        // the spacing and two slider heights.
        QVERIFY(specimen->height() > int(40 * 1.2) + EditableSpecimen::PanelSpacing + 2 * TrackSlider::Height);

        // A slider step makes a new live font; the text follows it.
        const Font before = specimen->fieldFont();
        TrackSlider *weight = panel->sliders().at(0);
        // As in the panel test, the right end of the track gives 900; the y offset only has to lie
        // on the slider.
        QTest::mouseClick(weight, Qt::LeftButton, {}, QPoint(weight->width() - TrackSlider::Inset, 6));
        QCOMPARE(specimen->variations().value(FontTag::fromString(u"wght")), 900.0);
        QCOMPARE(specimen->fieldFont().variations().value(FontTag::fromString(u"wght")), 900.0);
        // A new cache key shows the field was given a new font, not the old one left in place.
        QVERIFY(specimen->fieldFont().cacheKey() != before.cacheKey());
        QVERIFY(specimen->textView()->hasFocus()); // the slider never takes focus

        // A click in a value field: the text loses focus first (a close is
        // scheduled), then the press on the specimen cancels it.
        SliderValueField *field = panel->fields().at(0);
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        QVERIFY(!specimen->isFocused());
        QVERIFY(specimen->isAxisFieldFocused());
        QVERIFY(!specimen->isClosePending());
        // Waiting past the close delay shows the cancelled close never fires.
        QTest::qWait(EditableSpecimen::CloseDelayMs + 100);
        QVERIFY(specimen->isPanelOpen());
        // Typed nonsense never reaches the font.
        field->selectAll();
        QTest::keyClicks(field, "nan");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(specimen->variations().value(FontTag::fromString(u"wght")), 900.0);
        // "1e999" is out of range for a double; all that is required is that the stored weight
        // stays finite.
        QTest::keyClicks(field, "1e999");
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(std::isfinite(specimen->variations().value(FontTag::fromString(u"wght"))));

        // A click outside ends the field's editing; 0.2 s later the panel closes.
        QTest::mouseClick(outside, Qt::LeftButton);
        QVERIFY(!specimen->isAxisFieldFocused());
        // Right after the click the panel is still open: the close waits out its delay.
        QVERIFY(specimen->isPanelOpen());
        QTRY_VERIFY(!specimen->isPanelOpen());
        QVERIFY(!panel->isVisible());
        // Editing is reported once on and once off; moving into the value field and back reports
        // nothing.
        QCOMPARE(editing, (QList<bool>{true, false}));
        // Closed, the specimen is one line high again: ceil(40 × 1.2) = 48.
        QCOMPARE(specimen->height(), int(std::ceil(40 * 1.2)));
    }

    // A click on a feature chip must apply the feature without taking focus from the text, so no
    // close is scheduled.
    void chipClickKeepsThePanel()
    {
        auto defaults = UserDefaults::inMemory();
        PreviewSettings preview(*defaults);
        QWidget window;
        window.resize(520, 400);
        auto *layout = new QVBoxLayout(&window);
        auto *specimen = new EditableSpecimen(preview);
        specimen->setRecord(record(TestSupport::fixture("Features-smcp-salt-liga-ss01-kern.ttf"), "Fixture Features"));
        specimen->setFamilyName("Fixture Features");
        specimen->setPointSize(40);
        specimen->setShowsAdjustments(true);
        layout->addWidget(specimen);
        layout->addStretch();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(specimen->textView(), Qt::LeftButton, {}, QPoint(20, 20));
        // The chips exist only once the features of the file have been read, so the lookup waits
        // for them.
        QTRY_VERIFY(specimen->panel() && !specimen->panel()->chips().isEmpty());
        DSChip *smallCaps = nullptr;
        for (DSChip *chip : specimen->panel()->chips())
            if (chip->label() == QLatin1String("Small Caps"))
                smallCaps = chip;
        QVERIFY(smallCaps);
        QTest::mouseClick(smallCaps, Qt::LeftButton);
        // The test expects the chip to set type 37, selector 1.
        QCOMPARE(specimen->features(), (FeatureSettings{{37, {1}}}));
        QVERIFY(smallCaps->isOn());
        QVERIFY(specimen->textView()->hasFocus());
        QTest::qWait(EditableSpecimen::CloseDelayMs + 100);
        QVERIFY(specimen->isPanelOpen());
        // Off again: the feature's entry goes, the font is the plain one again.
        QTest::mouseClick(smallCaps, Qt::LeftButton);
        // Turned off, the feature leaves no entry with an empty list behind, and the live font
        // carries no OpenType features.
        QVERIFY(specimen->features().isEmpty());
        QVERIFY(specimen->fieldFont().openTypeFeatures().isEmpty());
    }

    // Rows give the face's style, an app-wide weight (0 where none is set), and the weight and
    // width the sliders must start at: Thin 100 and 100, Condensed Bold 700 and 75, Regular under
    // a global weight of 600 at 600 and 100.
    void axesStartWhereTheFaceIsDrawn_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("globalWeight");
        QTest::addColumn<double>("weight");
        QTest::addColumn<double>("width");
        QTest::newRow("named instance") << "Thin" << 0.0 << 100.0 << 100.0;
        QTest::newRow("two axes off their defaults") << "Condensed Bold" << 0.0 << 700.0 << 75.0;
        QTest::newRow("app-wide weight") << "Regular" << 600.0 << 600.0 << 100.0;
    }

    // Each row opens the panel on a different face of the same variable file.
    void axesStartWhereTheFaceIsDrawn()
    {
        // Not the axis defaults: the panel shows what the text is drawn at.
        QFETCH(QString, style);
        QFETCH(double, globalWeight);
        QFETCH(double, weight);
        QFETCH(double, width);
        auto defaults = UserDefaults::inMemory();
        PreviewSettings preview(*defaults);
        preview.setGlobalWeight(globalWeight);
        QWidget window;
        window.resize(520, 500);
        auto *layout = new QVBoxLayout(&window);
        auto *specimen = new EditableSpecimen(preview);
        specimen->setRecord(record(TestSupport::fixture("Var-wght-wdth.ttf"), "Fixture Var", style));
        // Guards against record() falling back to the first face when no style matches.
        QCOMPARE(specimen->record().styleName, style);
        specimen->setFamilyName("Fixture Var");
        specimen->setPointSize(40);
        specimen->setShowsAdjustments(true);
        layout->addWidget(specimen);
        layout->addStretch();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(specimen->textView(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(specimen->panel() && specimen->panel()->isVisible());
        const QList<TrackSlider *> &sliders = specimen->panel()->sliders();
        QCOMPARE(sliders.size(), 2);
        const quint32 wght = FontTag::fromString(u"wght"), wdth = FontTag::fromString(u"wdth");
        QCOMPARE(specimen->fieldFont().variations().value(wght), weight);
        QCOMPARE(sliders.at(0)->value(), weight);
        QCOMPARE(sliders.at(1)->value(), width);
        // Whole weights show without decimals, e.g. "700".
        QCOMPARE(specimen->panel()->fields().at(0)->text(), QString::number(weight));
        // Nothing is set until the user moves an axis.
        QVERIFY(specimen->variations().isEmpty());
        // Moving width moves only its own slider; weight stays where the face is drawn.
        specimen->setVariation(wdth, 90);
        QCOMPARE(sliders.at(0)->value(), weight);
        QCOMPARE(sliders.at(1)->value(), 90.0);
    }

    // Writes images only; nothing here compares pixels.
    void writesImagesToLookAt()
    {
        const QString dir = TestSupport::outputDir("specimen-views");
        auto defaults = UserDefaults::inMemory();
        PreviewSettings preview(*defaults);
        QWidget window;
        window.resize(520, 330);
        auto *layout = new QVBoxLayout(&window);
        auto *specimen = new EditableSpecimen(preview);
        // A system Inter is used if installed, else the fixture, so the images are made on any
        // machine.
        const QString inter = QStringLiteral("/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf");
        const FontRecord face = QFile::exists(inter) ? record(inter, "Inter", "Regular")
                                                     : record(TestSupport::fixture("Var-wght-wdth.ttf"), "Fixture Var");
        specimen->setRecord(face);
        specimen->setFamilyName(face.familyName);
        specimen->setPointSize(40);
        specimen->setShowsAdjustments(true);
        SpecimenTags tags;
        tags.styleTag = QStringLiteral("Sans");
        tags.tags = {"Grotesque", "Neo-grotesque"};
        tags.activeTag = QStringLiteral("Grotesque");
        tags.relatedTagsProvider = [] { return QStringList{"Geometric"}; };
        specimen->setTags(tags);
        layout->addWidget(specimen);
        layout->addStretch();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::mouseClick(specimen->textView(), Qt::LeftButton, {}, QPoint(120, 24));
        QTRY_VERIFY(!specimen->axisStops().isEmpty());
        // There is no state to poll for the feature read, so a fixed wait is used.
        QTest::qWait(200); // the feature read
        // The window is grown to the layout's full height at 520 wide so the open panel is not
        // clipped in the images.
        window.resize(520, layout->totalHeightForWidth(520));
        QTRY_COMPARE(specimen->height(), specimen->heightForWidth(specimen->width()));
        QVERIFY(saveLightAndDark(&window, dir, "editable-focused-panel"));
    }
};

// QTEST_MAIN rather than the GUI-less variant, since these slots show widgets and windows.
QTEST_MAIN(TestSpecimenAdjustmentPanel)
#include "TestSpecimenAdjustmentPanel.moc"
