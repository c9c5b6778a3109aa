/*
 * Builds the View tab of the filter panel as a column of sections: preview text, sort order, case,
 * alignment, wrapping, letter spacing, line height, weight, OpenType features and an overlay
 * comparison. The controls write to PreviewSettings or the Library, and each is also connected to
 * the matching change signal, so a value changed elsewhere shows in it too. The sort and
 * compare-font menus are emptied and filled again each time they are about to open, so they always
 * show the current order, families and choice. The compare-font menu and its submenus use a style
 * that lets long menus scroll.
 */
#include "sidebar/ViewTab.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"
#include "design/SegmentRow.h"
#include "design/SliderValueField.h"
#include "design/Symbols.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "design/TrackSlider.h"
#include "library/Library.h"
#include "preferences/PreviewSettings.h"
#include "sidebar/MenuButton.h"
#include "sidebar/SampleChips.h"
#include "sidebar/SliderRow.h"

#include <QMenu>
#include <QProxyStyle>
#include <QVBoxLayout>

#include <cmath>

using Preview = PreviewSettings;

namespace {

// Says yes to scrollable menus and passes every other hint to the base style, so a letter holding
// more families than fit on the screen scrolls instead of running off it.
class ScrollingMenuStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_Menu_Scrollable)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Zero stands for no forced weight; WeightMark is where the weight thumb rests in that case.
constexpr double NoWeight = 0;
constexpr double WeightMark = 400;

// A forced weight is stored whole; 0 stays "none".
double storedWeight(double weight)
{
    // For example, 612.4 is stored as 612, while 0 passes through so "Auto" survives.
    return weight == NoWeight ? NoWeight : std::round(weight);
}

QIcon checkmark(bool shown)
{
    // Only the current choice gets the symbol; the others get a null icon.
    return shown ? DS::Symbols::icon(QStringLiteral("checkmark")) : QIcon();
}

} // namespace

ViewTab::ViewTab(PreviewSettings &preview, Library &library, QWidget *parent)
    : QWidget(parent)
    , m_preview(preview)
    , m_library(library)
{
    setObjectName(QStringLiteral("viewTab"));
    // Parented to the tab so it lives as long as the menus that use it; setStyle() alone does not
    // give the menu ownership.
    m_menuStyle = new ScrollingMenuStyle;
    m_menuStyle->setParent(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    m_samples = new SampleChips(preview, this);
    m_samples->setObjectName(QStringLiteral("sampleChips"));
    connect(m_samples, &SampleChips::addPresetRequested, this, &ViewTab::addPresetRequested);
    layout->addWidget(section(tr("Preview text"), m_samples));
    layout->addWidget(section(tr("Sort"), buildSortButton()));

    // The segment and slider rows are created here, so these calls must come before their members
    // are added to the layout.
    buildSegmentRows();
    layout->addWidget(section(tr("Case"), m_case));
    layout->addWidget(section(tr("Alignment"), m_alignment));
    layout->addWidget(section(tr("Wrapping"), m_wrapping));

    buildSliderRows();
    layout->addWidget(m_letterSpacing);
    layout->addWidget(m_lineHeight);
    layout->addWidget(m_weight);
    layout->addWidget(section(tr("Features"), buildFeatureChips()));
    layout->addWidget(buildCompareSection());
}

// Puts a tertiary section title 8 px above the control; the layout makes the box the control's
// parent.
QWidget *ViewTab::section(const QString &title, QWidget *control)
{
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new ToneLabel(title, DS::Text::sectionTitle(), DS::Tone::tertiary, box));
    layout->addWidget(control);
    return box;
}

// ---- Sort

QString ViewTab::sortTitle(LibrarySortOrder order)
{
    // The switch covers every order; the empty string is only reached for a value outside them.
    switch (order.value()) {
    case LibrarySortOrder::name: return tr("Name");
    case LibrarySortOrder::added: return tr("Added");
    case LibrarySortOrder::styles: return tr("Styles");
    case LibrarySortOrder::shuffle: return tr("Shuffle");
    }
    return {};
}

QWidget *ViewTab::buildSortButton()
{
    m_sort = new MenuButton(this);
    m_sort->setObjectName(QStringLiteral("sortButton"));
    // The title is set now and again on each sortOrderChanged, while the menu's entries wait until
    // it opens.
    m_sort->setTitle(sortTitle(m_library.sortOrder()));
    connect(m_sort->menu(), &QMenu::aboutToShow, this, &ViewTab::fillSortMenu);
    connect(&m_library, &Library::sortOrderChanged, this, [this] { m_sort->setTitle(sortTitle(m_library.sortOrder())); });
    return m_sort;
}

void ViewTab::fillSortMenu()
{
    QMenu *menu = m_sort->menu();
    // Clearing first means each opening gets fresh actions, each with one connection, instead of
    // piling them up.
    menu->clear();
    // A checkmark icon on the current order: Fusion draws checkable actions
    // of an exclusive group as radio dots.
    for (const LibrarySortOrder order : LibrarySortOrder::allCases()) {
        QAction *action = menu->addAction(checkmark(order == m_library.sortOrder()), sortTitle(order));
        action->setData(order.rawValue());
        connect(action, &QAction::triggered, this, [this, order] { m_library.selectSort(order); });
    }
}

// ---- Case, alignment, wrapping

void ViewTab::buildSegmentRows()
{
    m_case = new SegmentRow(this);
    m_case->setObjectName(QStringLiteral("caseRow"));
    m_case->setItems({
        {QStringLiteral("Aa"), {}, tr("As typed")},
        {QStringLiteral("AA"), {}, tr("Uppercase")},
        {QStringLiteral("aa"), {}, tr("Lowercase")},
        {QStringLiteral("\u1D00\u1D00"), {}, tr("Small caps, when the face has them")},
    });
    bindSegmentRow<Preview::CaseTransform>(
        m_case, RawValues::allCases<Preview::CaseTransform>(), [this] { return m_preview.caseTransform(); },
        [this](Preview::CaseTransform value) { m_preview.setCaseTransform(value); });
    connect(&m_preview, &Preview::caseTransformChanged, m_case, &SegmentRow::refresh);

    m_alignment = new SegmentRow(this);
    m_alignment->setObjectName(QStringLiteral("alignmentRow"));
    m_alignment->setItems({
        {{}, QStringLiteral("text.alignleft"), tr("Left")},
        {{}, QStringLiteral("text.aligncenter"), tr("Centre")},
        {{}, QStringLiteral("text.alignright"), tr("Right")},
    });
    bindSegmentRow<Preview::DemoAlignment>(
        m_alignment, RawValues::allCases<Preview::DemoAlignment>(), [this] { return m_preview.alignment(); },
        [this](Preview::DemoAlignment value) { m_preview.setAlignment(value); });
    connect(&m_preview, &Preview::alignmentChanged, m_alignment, &SegmentRow::refresh);

    m_wrapping = new SegmentRow(this);
    m_wrapping->setObjectName(QStringLiteral("wrappingRow"));
    m_wrapping->setItems({
        {{}, QStringLiteral("arrow.right.to.line"), tr("Clip")},
        {{}, QStringLiteral("arrow.turn.down.left"), tr("Wrap")},
    });
    // The items and values run in the same order: Clip stands for false, Wrap for true.
    bindSegmentRow<bool>(m_wrapping, {false, true}, [this] { return m_preview.wrapsSample(); },
                         [this](bool wraps) { m_preview.setWrapsSample(wraps); });
    connect(&m_preview, &Preview::wrapsSampleChanged, m_wrapping, &SegmentRow::refresh);
}

// ---- Letter spacing, line height, weight

void ViewTab::buildSliderRows()
{
    m_letterSpacing = new SliderRow(tr("Letter spacing"), this);
    m_letterSpacing->setObjectName(QStringLiteral("letterSpacingRow"));
    m_letterSpacing->setRange(-5, 20);
    m_letterSpacing->setDefault(0);
    // The setter is wrapped by SliderRow::snapping with a step of 0.5, so stored spacing moves in
    // half steps from −5 to 20.
    m_letterSpacing->bind([this] { return m_preview.letterSpacing(); },
                          SliderRow::snapping([this](double v) { m_preview.setLetterSpacing(v); }, 0.5));
    connect(&m_preview, &Preview::letterSpacingChanged, m_letterSpacing, &SliderRow::refresh);

    // The row works in percent; the settings hold a factor.
    m_lineHeight = new SliderRow(tr("Line height"), this);
    m_lineHeight->setObjectName(QStringLiteral("lineHeightRow"));
    m_lineHeight->setRange(80, 200);
    m_lineHeight->setDefault(100);
    // For example, a factor of 1.25 shows as 125, and 150 picked on the row stores 1.5.
    m_lineHeight->bind([this] { return m_preview.lineHeight() * 100; },
                       SliderRow::snapping([this](double v) { m_preview.setLineHeight(v / 100); }, 1));
    connect(&m_preview, &Preview::lineHeightChanged, m_lineHeight, &SliderRow::refresh);

    // The field shows "Auto" for no forced weight; the thumb then rests on
    // the 400 mark.
    m_weight = new SliderRow(tr("WEIGHT"), this);
    m_weight->setObjectName(QStringLiteral("weightRow"));
    m_weight->setRange(100, 900);
    // The default, 0, lies below the 100–900 range; the field labels that value "Auto".
    m_weight->setDefault(NoWeight);
    m_weight->slider()->setMarkValue(WeightMark);
    m_weight->slider()->setStops({100, 200, 300, 500, 600, 700, 800, 900});
    m_weight->slider()->setToolTip(tr("Forces this weight on variable families. Static ones keep their own."));
    m_weight->field()->setSentinelLabel(tr("Auto"));
    // Field and slider share one setter, so both store whole weights. The field reads the raw
    // value, showing "Auto" for 0; the slider reads 400 in that case. Dragging to 612.4 then
    // stores 612.
    const SliderRow::Setter setWeight = [this](double v) { m_preview.setGlobalWeight(storedWeight(v)); };
    m_weight->bindField([this] { return m_preview.globalWeight(); }, setWeight);
    m_weight->bindSlider(
        [this] { return m_preview.globalWeight() > NoWeight ? m_preview.globalWeight() : WeightMark; }, setWeight);
    connect(&m_preview, &Preview::globalWeightChanged, m_weight, &SliderRow::refresh);
}

// ---- Features

QWidget *ViewTab::buildFeatureChips()
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("featureChips"));
    auto *flow = new ChipFlow(8, box);
    // Built once, on the first call, so tr() picks the labels in the language current at that
    // moment; a feature missing from it would get an empty label.
    static const QHash<Preview::TypeFeature, QString> labels{
        {Preview::TypeFeature::alternates, tr("Alternates")},
        {Preview::TypeFeature::tabularFigures, tr("Tabular")},
        {Preview::TypeFeature::oldstyleFigures, tr("Oldstyle")},
        {Preview::TypeFeature::fractions, tr("Fractions")},
        {Preview::TypeFeature::slashedZero, tr("Slashed 0")},
        {Preview::TypeFeature::discretionaryLigatures, tr("Dlig")},
    };
    for (const Preview::TypeFeature feature : RawValues::allCases<Preview::TypeFeature>()) {
        // The raw value is both the entry in the features set and the suffix of the chip's object
        // name, which featureChip() and refreshFeatures() read back.
        const QString tag = RawValues::rawValue(feature);
        auto *chip = new DSChip(labels.value(feature), box);
        chip->setObjectName(QStringLiteral("feature-") + tag);
        // remove() returns false when the tag is absent, so one click switches the feature either
        // way, and the whole set is written back to the settings.
        connect(chip, &DSChip::clicked, this, [this, tag] {
            QSet<QString> features = m_preview.features();
            if (!features.remove(tag))
                features.insert(tag);
            m_preview.setFeatures(features);
        });
        flow->addWidget(chip);
        m_features.append(chip);
    }
    connect(&m_preview, &Preview::featuresChanged, this, &ViewTab::refreshFeatures);
    refreshFeatures();
    return box;
}

// A linear search by object name; null when no chip has that tag.
DSChip *ViewTab::featureChip(const QString &tag) const
{
    for (DSChip *chip : m_features) {
        if (chip->objectName() == QStringLiteral("feature-") + tag)
            return chip;
    }
    return nullptr;
}

void ViewTab::refreshFeatures()
{
    const QSet<QString> features = m_preview.features();
    for (DSChip *chip : m_features)
        chip->setOn(features.contains(chip->objectName().mid(QStringLiteral("feature-").size())));
}

// ---- Compare

QWidget *ViewTab::buildCompareSection()
{
    // Built by hand rather than with section() because it holds three controls and keeps a 24 px
    // margin at its bottom.
    m_compareSection = new QWidget(this);
    m_compareSection->setObjectName(QStringLiteral("compare-section"));
    auto *layout = new QVBoxLayout(m_compareSection);
    layout->setContentsMargins(0, 0, 0, 24);
    layout->setSpacing(8);
    layout->addWidget(new ToneLabel(tr("Compare"), DS::Text::sectionTitle(), DS::Tone::tertiary, m_compareSection));

    m_compare = new SegmentRow(m_compareSection);
    m_compare->setObjectName(QStringLiteral("compareRow"));
    // Off stands for false and Overlay for true, in the order of the values bound below.
    m_compare->setItems({{tr("Off"), {}, tr("No comparison")}, {tr("Overlay"), {}, tr("Overlay a second font")}});
    bindSegmentRow<bool>(m_compare, {false, true}, [this] { return m_preview.overlayCompare(); },
                         [this](bool on) { m_preview.setOverlayCompare(on); });
    layout->addWidget(m_compare);

    m_compareFont = new MenuButton(m_compareSection);
    m_compareFont->setObjectName(QStringLiteral("compareFontButton"));
    m_compareFont->menu()->setStyle(m_menuStyle);
    connect(m_compareFont->menu(), &QMenu::aboutToShow, this, &ViewTab::fillCompareMenu);
    layout->addWidget(m_compareFont);

    m_opacity = new SliderRow(tr("Opacity"), m_compareSection);
    m_opacity->setObjectName(QStringLiteral("opacityRow"));
    m_opacity->setRange(10, 100);
    m_opacity->setDefault(50);
    m_opacity->bind([this] { return m_preview.overlayOpacity(); },
                    SliderRow::snapping([this](double v) { m_preview.setOverlayOpacity(v); }, 1));
    layout->addWidget(m_opacity);

    // Runs once now and again on each overlayCompareChanged: the font button and the opacity row
    // show only while the overlay comparison is on.
    const auto showOverlayControls = [this] {
        m_compare->refresh();
        m_compareFont->setVisible(m_preview.overlayCompare());
        m_opacity->setVisible(m_preview.overlayCompare());
    };
    connect(&m_preview, &Preview::overlayCompareChanged, this, showOverlayControls);
    connect(&m_preview, &Preview::overlayOpacityChanged, m_opacity, &SliderRow::refresh);
    connect(&m_preview, &Preview::overlayFamilyIDChanged, this, &ViewTab::refreshCompareFont);
    // The title is a name looked up in the library, so it follows family changes too; a family it
    // no longer finds shows as "System font".
    connect(&m_library, &Library::allFamiliesChanged, this, &ViewTab::refreshCompareFont);
    showOverlayControls();
    refreshCompareFont();
    return m_compareSection;
}

QString ViewTab::menuText(const QString &text)
{
    // Doubles each ampersand so the menu shows it instead of taking it as a shortcut marker:
    // "Black & White" becomes "Black && White".
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

void ViewTab::refreshCompareFont()
{
    m_compareFont->setTitle(m_library.familyName(m_preview.overlayFamilyID()).value_or(tr("System font")));
}

void ViewTab::fillCompareMenu()
{
    QMenu *menu = m_compareFont->menu();
    // clear() deletes the actions, not the submenus behind them.
    for (QMenu *submenu : menu->findChildren<QMenu *>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    menu->clear();
    const std::optional<QString> current = m_preview.overlayFamilyID();
    // Checked while no overlay family is chosen.
    QAction *system = menu->addAction(checkmark(!current), tr("System font"));
    connect(system, &QAction::triggered, this, [this] { m_preview.setOverlayFamilyID(std::nullopt); });
    menu->addSeparator();

    // Each group fills its submenu when that opens: a large library has
    // thousands of families, and most openings look into one letter.
    for (const Library::CompareGroup &group : m_library.compareGroups()) {
        QMenu *submenu = menu->addMenu(menuText(group.letter));
        submenu->setStyle(m_menuStyle);
        // The submenu fills later, each time it opens, so the handler keeps its own copy of the
        // group's entries instead of referring to the loop's list.
        const QList<Library::CompareEntry> entries = group.entries;
        // With the submenu as context, the connection ends with it. Refilling on each opening
        // keeps the checkmark on the family chosen at that moment.
        connect(submenu, &QMenu::aboutToShow, submenu, [this, submenu, entries] {
            submenu->clear();
            const std::optional<QString> chosen = m_preview.overlayFamilyID();
            for (const Library::CompareEntry &entry : entries) {
                QAction *action = submenu->addAction(checkmark(chosen == entry.id), menuText(entry.name));
                action->setData(entry.id);
                const QString id = entry.id;
                connect(action, &QAction::triggered, this, [this, id] { m_preview.setOverlayFamilyID(id); });
            }
        });
    }
}
