#include "SpecimenAdjustmentPanel.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int CharacterAlternativesType = 17;

} // namespace

SpecimenAdjustmentPanel::SpecimenAdjustmentPanel(QWidget *parent)
    : QWidget(parent)
{
}

void SpecimenAdjustmentPanel::setContent(const Content &content)
{
    m_content = content;
}

void SpecimenAdjustmentPanel::setValues(const VariationSettings &variations, const FeatureSettings &features)
{
    m_variations = variations;
    m_features = features;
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
