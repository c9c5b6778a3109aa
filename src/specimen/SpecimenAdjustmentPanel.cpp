#include "SpecimenAdjustmentPanel.h"

#include "design/ChipFlow.h"
#include "design/DSChip.h"
#include "design/SliderValueField.h"
#include "design/TextStyles.h"
#include "design/ToneLabel.h"
#include "design/TrackSlider.h"

#include <QBoxLayout>

#include <algorithm>
#include <cmath>

// The widgets are made by build() from the content's shape (the axes, the
// features and the tag texts) and kept while that shape stays: setValues()
// and a content of the same shape only refresh them. Their actions read the
// panel's current content, so a tag action handed in later is the one run.

namespace {

constexpr int CharacterAlternativesType = 17;
constexpr int SectionSpacing = 16;
constexpr int Spacing = 8;
constexpr int FieldWidth = 44;

// One line of plain text: names from fonts and folders may hold line breaks.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2028) || c == QChar(0x2029))
            c = QLatin1Char(' ');
    return text;
}

ToneLabel *sectionTitle(const QString &text, QWidget *parent)
{
    auto *label = new ToneLabel(oneLine(text).toUpper(), DS::Text::sectionTitle(), ToneLabel::Tone::tertiary, parent);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

} // namespace

SpecimenAdjustmentPanel::SpecimenAdjustmentPanel(QWidget *parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(SectionSpacing);
}

QList<DSChip *> SpecimenAdjustmentPanel::chips() const
{
    QList<DSChip *> chips;
    for (const FeatureChip &chip : m_featureChips)
        chips.append(chip.chip);
    if (m_styleChip)
        chips.append(m_styleChip);
    for (const TagChip &chip : m_tagChips)
        chips.append(chip.chip);
    return chips;
}

void SpecimenAdjustmentPanel::setContent(const Content &content)
{
    const QStringList related =
        content.tags.relatedTagsProvider ? content.tags.relatedTagsProvider() : QStringList();
    const bool sameShape = m_built && content.axes == m_content.axes && content.axisStops == m_content.axisStops
        && content.features == m_content.features && content.tags.styleTag == m_content.tags.styleTag
        && content.tags.tags == m_content.tags.tags && related == m_related;
    m_content = content;
    m_related = related;
    if (sameShape)
        refresh();
    else
        build();
}

void SpecimenAdjustmentPanel::setValues(const VariationSettings &variations, const FeatureSettings &features)
{
    m_variations = variations;
    m_features = features;
    refresh();
}

void SpecimenAdjustmentPanel::build()
{
    m_built = true;
    // Rebuilt whole: delete what the old shape made.
    QLayout *layout = this->layout();
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        delete item;
    }
    m_sliders.clear();
    m_fields.clear();
    m_featureChips.clear();
    m_styleChip = nullptr;
    m_tagChips.clear();

    // Axes.
    QList<VariationAxis> rows;
    for (const VariationAxis &axis : std::as_const(m_content.axes))
        if (hasRow(axis))
            rows.append(axis);
    if (!rows.isEmpty()) {
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing);
        for (const VariationAxis &axis : std::as_const(rows))
            column->addWidget(axisRow(axis, section));
        layout->addWidget(section);
    }

    // Features, by group.
    for (const Group g : {Group::alternates, Group::variants}) {
        const QList<FontFeature> features = group(m_content.features, g);
        if (features.isEmpty())
            continue;
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing);
        column->addWidget(sectionTitle(groupTitle(g), section));
        auto *flow = new ChipFlow(Spacing);
        for (const FontFeature &feature : features) {
            for (const FontFeature::Selector &selector : nonDefaultSelectors(feature)) {
                auto *chip = new DSChip(oneLine(chipLabel(feature, selector)), section);
                const int type = feature.typeIdentifier;
                const int id = selector.identifier;
                connect(chip, &DSChip::clicked, this, [this, type, id] {
                    if (onToggleSelector)
                        onToggleSelector(type, id);
                });
                m_featureChips.append({chip, type, id});
                flow->addWidget(chip);
            }
        }
        column->addLayout(flow);
        layout->addWidget(section);
    }

    // Tags: the style, the face's own, then the related ones dimmed.
    if (!m_content.tags.isEmpty()) {
        auto *section = new QWidget(this);
        auto *column = new QVBoxLayout(section);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(Spacing);
        column->addWidget(sectionTitle(QStringLiteral("Tags"), section));
        auto *flow = new ChipFlow(Spacing);
        if (m_content.tags.styleTag) {
            m_styleChip = new DSChip(oneLine(*m_content.tags.styleTag), section);
            connect(m_styleChip, &DSChip::clicked, this, [this] {
                if (m_content.tags.onStyleTagTap)
                    m_content.tags.onStyleTagTap();
            });
            flow->addWidget(m_styleChip);
        }
        const auto addTag = [&](const QString &tag, qreal opacity) {
            auto *chip = new DSChip(oneLine(tag), section);
            chip->setOpacity(opacity);
            connect(chip, &DSChip::clicked, this, [this, tag] {
                if (m_content.tags.onTagTap)
                    m_content.tags.onTagTap(tag);
            });
            m_tagChips.append({chip, tag});
            flow->addWidget(chip);
        };
        for (const QString &tag : std::as_const(m_content.tags.tags))
            addTag(tag, 1.0);
        for (const QString &tag : std::as_const(m_related))
            addTag(tag, RelatedOpacity);
        column->addLayout(flow);
        layout->addWidget(section);
    }
    // A layout shows the widgets added to a shown parent only on a later
    // turn of the event loop: until then the panel measures empty and the
    // specimen would collapse for a frame. Show the sections now.
    for (int i = 0; i < layout->count(); ++i)
        if (QWidget *section = layout->itemAt(i)->widget())
            section->show();
    refresh();
    updateGeometry();
}

QWidget *SpecimenAdjustmentPanel::axisRow(const VariationAxis &axis, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing);

    auto *top = new QHBoxLayout;
    top->setSpacing(4);
    top->addWidget(sectionTitle(axis.name, row), 1);
    const quint32 id = axis.identifier;
    const double defaultValue = axis.defaultValue;
    const auto get = [this, id, defaultValue] { return m_variations.value(id, defaultValue); };
    const auto set = [this, id](double value) {
        if (onAxisValue && std::isfinite(value))
            onAxisValue(id, value);
    };
    auto *field = new SliderValueField(row);
    field->setBinding(get, set);
    field->setRange(axis.minimum, axis.maximum);
    field->setEmptyValue(axis.defaultValue);
    field->setSentinelLabel(std::nullopt);
    field->setDisplayDecimals(decimals(axis));
    field->setFixedWidth(FieldWidth);
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    field->setFont(DS::Text::status());
    field->setOnEditingChanged([this](bool editing) {
        if (onAxisFieldEditing)
            onAxisFieldEditing(editing);
    });
    top->addWidget(field);
    column->addLayout(top);

    auto *slider = new TrackSlider(row);
    slider->setBinding(get, set);
    slider->setRange(axis.minimum, axis.maximum);
    slider->setDefaultValue(axis.defaultValue);
    slider->setMarkValue(axis.defaultValue);
    slider->setStops(m_content.axisStops.value(id));
    column->addWidget(slider);

    m_sliders.append(slider);
    m_fields.append(field);
    return row;
}

void SpecimenAdjustmentPanel::refresh()
{
    for (TrackSlider *slider : std::as_const(m_sliders))
        slider->refresh();
    for (SliderValueField *field : std::as_const(m_fields))
        field->refresh();
    for (const FeatureChip &chip : std::as_const(m_featureChips))
        chip.chip->setOn(m_features.value(chip.type).contains(chip.selector));
    if (m_styleChip)
        m_styleChip->setOn(m_content.tags.styleTagActive);
    for (const TagChip &chip : std::as_const(m_tagChips))
        chip.chip->setOn(m_content.tags.activeTag == chip.tag);
}

bool SpecimenAdjustmentPanel::hasContent(const QList<VariationAxis> &axes, const QList<FontFeature> &features,
                                         const SpecimenTags &tags)
{
    return !axes.isEmpty() || !features.isEmpty() || !tags.isEmpty();
}

bool SpecimenAdjustmentPanel::hasRow(const VariationAxis &axis)
{
    return std::isfinite(axis.minimum) && std::isfinite(axis.maximum) && axis.minimum < axis.maximum;
}

int SpecimenAdjustmentPanel::decimals(const VariationAxis &axis)
{
    return axis.maximum - axis.minimum >= 10 ? 0 : 2;
}

QList<FontFeature::Selector> SpecimenAdjustmentPanel::nonDefaultSelectors(const FontFeature &feature)
{
    const auto firstDefault = std::find_if(feature.selectors.cbegin(), feature.selectors.cend(),
                                           [](const FontFeature::Selector &s) { return s.isDefault; });
    QList<FontFeature::Selector> result;
    for (const FontFeature::Selector &selector : feature.selectors)
        if (firstDefault == feature.selectors.cend() || selector.identifier != firstDefault->identifier)
            result.append(selector);
    return result;
}

QList<FontFeature> SpecimenAdjustmentPanel::group(const QList<FontFeature> &features, Group group)
{
    QList<FontFeature> result;
    for (const FontFeature &feature : features) {
        if (feature.typeIdentifier == CharacterAlternativesType)
            continue;
        const bool caseForms = std::any_of(feature.selectors.cbegin(), feature.selectors.cend(),
                                           [](const FontFeature::Selector &s) { return s.otTag == QLatin1String("case"); });
        const bool variants = (feature.isExclusive && nonDefaultSelectors(feature).size() > 1) || caseForms;
        if (variants == (group == Group::variants))
            result.append(feature);
    }
    return result;
}

QString SpecimenAdjustmentPanel::chipLabel(const FontFeature &feature, const FontFeature::Selector &selector)
{
    if (selector.otTag) {
        const auto label = FontFeature::tagLabels().constFind(*selector.otTag);
        if (label != FontFeature::tagLabels().constEnd())
            return *label;
    }
    const QString name = selector.name.toLower();
    if (name == QLatin1String("on") || name == QLatin1String("off"))
        return feature.name;
    return selector.name;
}

QString SpecimenAdjustmentPanel::groupTitle(Group group)
{
    return group == Group::alternates ? QStringLiteral("Alternates") : QStringLiteral("Variants");
}
