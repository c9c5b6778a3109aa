/*
 * Computes what an editable specimen shows and how big it is, as pure functions of the preview
 * settings and the values passed in; nothing here keeps state. The text comes from displayText,
 * the font's axis values from effectiveVariations, and its features from globalFeatureTags fed
 * into withGlobalFeatures. The typography comes from fieldSettings and the height from demoHeight.
 * wrapSettingsKey names every input a measured wrap height depends on, and fadesBottom compares a
 * grid's shared height with the specimen's own.
 */
#include "EditableSpecimenRules.h"

#include "platform/text/FontTag.h"
#include "specimen/DecimalText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace EditableSpecimenRules {

bool isWrapping(const PreviewSettings &preview)
{
    // Wrapping is ignored for the alternates sample, which is an image rather than laid-out text.
    return preview.wrapsSample() && preview.sample() != PreviewSettings::Sample::alternates;
}

QString displayText(const PreviewSettings &preview, const QString &familyName,
                    const std::function<QString()> &iconSample)
{
    // Checked before the icon sample, so the densest grid shows "Aa" for icon faces too.
    if (preview.densestGrid())
        return QStringLiteral("Aa");
    // An empty iconSample function gives an empty text instead of a call.
    if (preview.sample() == PreviewSettings::Sample::icons)
        return iconSample ? iconSample() : QString();
    const QString text = isWrapping(preview) ? preview.text(familyName) : preview.firstLine(familyName);
    switch (preview.caseTransform()) {
    case PreviewSettings::CaseTransform::upper:
        return text.toUpper();
    case PreviewSettings::CaseTransform::lower:
        return text.toLower();
    case PreviewSettings::CaseTransform::none:
    case PreviewSettings::CaseTransform::smallCaps: // a font feature, not a change of text
        break;
    }
    return text;
}

VariationSettings effectiveVariations(const VariationSettings &own, const QList<VariationAxis> &axes,
                                      double globalWeight)
{
    VariationSettings result;
    // Own values that are NaN or infinite are dropped before anything else, so they never reach
    // the font.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
        if (std::isfinite(it.value()))
            result.insert(it.key(), it.value());
    // Written as !(globalWeight > 0) so that a NaN weight also returns here: zero, negative and
    // NaN all mean no app-wide weight.
    if (!(globalWeight > 0) || !std::isfinite(globalWeight))
        return result;
    const quint32 wght = FontTag::make('w', 'g', 'h', 't');
    const auto axis = std::find_if(axes.cbegin(), axes.cend(),
                                   [&](const VariationAxis &a) { return a.identifier == wght; });
    // Only the first "wght" axis is used, and a value the specimen set itself wins over the
    // app-wide one.
    if (axis == axes.cend() || result.contains(wght))
        return result;
    // Axes read from the metadata cache are not checked as a file's are: a
    // reversed range (std::clamp would be undefined) gives the weight nowhere to go.
    if (!std::isfinite(axis->minimum) || !std::isfinite(axis->maximum) || axis->minimum > axis->maximum)
        return result;
    // An app-wide weight of 900 on an axis from 100 to 700 becomes 700; a weight of 50 becomes
    // 100.
    result.insert(wght, std::clamp(globalWeight, axis->minimum, axis->maximum));
    return result;
}

QSet<QString> globalFeatureTags(const QSet<QString> &features, PreviewSettings::CaseTransform caseTransform)
{
    QSet<QString> tags;
    for (const QString &tag : features) {
        tags.insert(tag);
        if (tag == QLatin1String("salt"))
            tags.insert(QStringLiteral("ss01"));
    }
    if (caseTransform == PreviewSettings::CaseTransform::smallCaps)
        tags.insert(QStringLiteral("smcp"));
    return tags;
}

FeatureSettings withGlobalFeatures(const FeatureSettings &own, const QSet<QString> &tags,
                                   const QList<FeatureType> &table)
{
    FeatureSettings result = own;
    // Each tag is matched against the table's types in order. Only the first type with a matching
    // selector gets it, and a tag that no type carries adds nothing.
    for (const QString &tag : tags) {
        // The selector that turns the tag on: its first non-default selector
        // carrying the tag at value 1 (alternate 1 of "salt").
        for (const FeatureType &type : table) {
            const auto selector = std::find_if(type.selectors.cbegin(), type.selectors.cend(), [&](const FeatureSelector &s) {
                return !s.isDefault && s.openTypeTag == tag && s.openTypeValue == 1;
            });
            if (selector != type.selectors.cend()) {
                // operator[] creates the type's selector set when the specimen had none for it.
                result[type.identifier].insert(selector->identifier);
                break;
            }
        }
    }
    return result;
}

FieldSettings fieldSettings(const PreviewSettings &preview, double size)
{
    FieldSettings settings;
    // Letter spacing is in hundredths of the size: at 48 pt and a spacing of 5, kern is 2.4 pt,
    // and the first line box is 57.6 pt.
    settings.kern = size * preview.letterSpacing() / 100;
    settings.lineHeightMultiple = preview.lineHeight();
    settings.firstLineBox = size * LineBoxFactor;
    switch (preview.alignment()) {
    case PreviewSettings::DemoAlignment::leading:
        settings.alignment = Qt::AlignLeft;
        break;
    case PreviewSettings::DemoAlignment::center:
        settings.alignment = Qt::AlignHCenter;
        break;
    case PreviewSettings::DemoAlignment::trailing:
        settings.alignment = Qt::AlignRight;
        break;
    }
    settings.wraps = isWrapping(preview);
    return settings;
}

QString wrapSettingsKey(const QString &text, double size, const PreviewSettings &preview, double measuredWidth)
{
    // The tags are sorted so that the set's iteration order cannot give the same settings two
    // keys; they are joined with no separator.
    QStringList tags = preview.features().values();
    tags.sort();
    const QChar bar = QLatin1Char('|');
    // A change to any one of these parts gives a new key, so a wrap height measured under the old
    // key no longer matches.
    return text + bar + DecimalText::shortest(size) + bar + DecimalText::shortest(preview.letterSpacing()) + bar
        + DecimalText::shortest(preview.lineHeight()) + bar + DecimalText::shortest(measuredWidth) + bar
        + DecimalText::shortest(preview.globalWeight()) + bar + RawValues::rawValue(preview.caseTransform()) + bar
        + tags.join(QString());
}

double demoHeight(double size, const PreviewSettings &preview, bool fixedWrapHeight, double ownExtra)
{
    double height = size * LineBoxFactor;
    // This tests wrapsSample alone, not isWrapping, so the extra is added under the alternates
    // sample as well. At 48 pt with a grid extra of 30, the height is 57.6 + 30 = 87.6.
    if (preview.wrapsSample())
        height += fixedWrapHeight ? preview.gridWrapExtra() : ownExtra;
    return height;
}

bool fadesBottom(double size, const PreviewSettings &preview, bool fixedWrapHeight, double ownExtra)
{
    // With a fixed wrap height, demoHeight is the first line box plus the grid's extra, so this
    // reduces to own extra > grid extra + 1. An own extra of 60 against a grid's 40 fades; 40.5
    // against 40 does not.
    return fixedWrapHeight && isWrapping(preview)
        && size * LineBoxFactor + ownExtra > demoHeight(size, preview, fixedWrapHeight, ownExtra) + 1;
}

} // namespace EditableSpecimenRules
