// What an editable specimen shows and how tall it is, as pure functions of the
// shared preview settings and the specimen's own values, so the widget only
// wires them together: the text, the axis values and features of its font,
// the text field's typography, the key of its wrap settings, its height and
// whether it fades out at the bottom. Main thread (PreviewSettings is).
#pragma once

#include "fontfiles/VariationAxis.h"
#include "platform/text/FeatureTable.h"
#include "platform/text/FontSettings.h"
#include "preferences/PreviewSettings.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace EditableSpecimenRules {

// The first line box is 1.2 x the size.
inline constexpr double LineBoxFactor = 1.2;

// Wrapping is on and the sample is text, not the alternates image.
bool isWrapping(const PreviewSettings &preview);

// "Aa" in the densest grid; the icon sample for icon faces (from
// `iconSample`, asked only then); else the sample text for the family (its
// first line unless wrapping), upper- or lower-cased as the settings say.
QString displayText(const PreviewSettings &preview, const QString &familyName,
                    const std::function<QString()> &iconSample);

// The specimen's own axis values, plus the app-wide weight on the face's first
// "wght" axis when it is set (> 0) and the specimen has no value of its own
// there, clamped to the axis's range (an axis whose range is reversed or not
// finite takes none). Values that are not finite are dropped: a font never
// sees them.
VariationSettings effectiveVariations(const VariationSettings &own, const QList<VariationAxis> &axes,
                                      double globalWeight);

// The OpenType tags every specimen turns on: the chosen features ("salt"
// brings "ss01" along) and "smcp" for small caps.
QSet<QString> globalFeatureTags(const QSet<QString> &features, PreviewSettings::CaseTransform caseTransform);

// The specimen's own feature settings with the global tags added as the
// selectors that turn them on in `table` ("salt" -> 17/1, "ss01" -> 35/2,
// "smcp" -> 37/1); tags the face does not have are dropped.
FeatureSettings withGlobalFeatures(const FeatureSettings &own, const QSet<QString> &tags,
                                   const QList<FeatureType> &table);

// The text field's typography.
struct FieldSettings
{
    qreal kern = 0;               // points: size x letter spacing / 100
    qreal lineHeightMultiple = 1;
    qreal firstLineBox = 0;       // 1.2 x size
    Qt::Alignment alignment = Qt::AlignLeft;
    bool wraps = false;
};
FieldSettings fieldSettings(const PreviewSettings &preview, double size);

// The wrap settings a measured extra height depends on, joined by "|": the
// text, size, letter spacing, line height, measured width, global weight,
// case transform and the sorted feature tags.
QString wrapSettingsKey(const QString &text, double size, const PreviewSettings &preview, double measuredWidth);

// The height of the text area: the first line box, plus, while wrapping, the
// grid's shared extra (fixed wrap height) or the specimen's own.
double demoHeight(double size, const PreviewSettings &preview, bool fixedWrapHeight, double ownExtra);

// A grid specimen whose own wrapped text needs more than the shared height
// (plus one point) fades out at the bottom.
bool fadesBottom(double size, const PreviewSettings &preview, bool fixedWrapHeight, double ownExtra);

} // namespace EditableSpecimenRules
