// The panel under a specimen being edited: one slider row per variation axis
// of the face, chips for its layout features (split into "Alternates" and
// "Variants") and a row of tag chips. It keeps no values of its own: it shows
// the specimen's and reports changes through its callbacks. Its widgets are
// built when the axes, features or tags change and updated in place
// otherwise (a rebuild would delete the slider under the pointer).
//
// Main thread only.
#pragma once

#include "fontfiles/FontFeature.h"
#include "fontfiles/VariationAxis.h"
#include "platform/text/FontSettings.h"
#include "specimen/SpecimenTags.h"

#include <QList>
#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

class DSChip;
class SliderValueField;
class TrackSlider;

class SpecimenAdjustmentPanel : public QWidget
{
    Q_OBJECT

public:
    // What the panel is built from.
    struct Content
    {
        QList<VariationAxis> axes;
        QMap<quint32, QList<double>> axisStops; // named-instance values per axis
        QList<FontFeature> features;
        SpecimenTags tags;
    };

    enum class Group { alternates, variants };
    // Related tags are shown dimmed.
    static constexpr qreal RelatedOpacity = 0.55;

    explicit SpecimenAdjustmentPanel(QWidget *parent = nullptr);

    void setContent(const Content &content);
    // The specimen's values: axis tag -> value (absent: the axis default),
    // feature type -> selectors on.
    void setValues(const VariationSettings &variations, const FeatureSettings &features);

    std::function<void(quint32 axis, double value)> onAxisValue;
    std::function<void(int type, int selector)> onToggleSelector;
    // A numeric field started (true) or ended (false) editing.
    std::function<void(bool)> onAxisFieldEditing;

    // ---- The rules, as pure functions -----------------------------------------
    // The panel has something to show for a face.
    static bool hasContent(const QList<VariationAxis> &axes, const QList<FontFeature> &features,
                           const SpecimenTags &tags);
    // An axis gets a slider row only with a usable range (finite, minimum
    // below maximum): cached axes are not checked as a file's are.
    static bool hasRow(const VariationAxis &axis);
    // 0 decimals for a range of 10 or more, else 2.
    static int decimals(const VariationAxis &axis);
    // The features of a group in their order; type 17 (character
    // alternatives) is never offered. Variants: exclusive with more than one
    // non-default selector, or any selector tagged "case".
    static QList<FontFeature> group(const QList<FontFeature> &features, Group group);
    // Every selector but the first default one (all when none is default).
    static QList<FontFeature::Selector> nonDefaultSelectors(const FontFeature &feature);
    // The tag's label, else the feature's name for an On/Off selector, else
    // the selector's name.
    static QString chipLabel(const FontFeature &feature, const FontFeature::Selector &selector);
    static QString groupTitle(Group group);

    // The parts (tests, screenshots).
    const QList<TrackSlider *> &sliders() const { return m_sliders; }
    const QList<SliderValueField *> &fields() const { return m_fields; }
    // Every chip in order: feature chips by group, then the style and tag chips.
    QList<DSChip *> chips() const;

private:
    void build();
    void refresh();
    QWidget *axisRow(const VariationAxis &axis, QWidget *parent);

    struct FeatureChip
    {
        DSChip *chip = nullptr;
        int type = 0;
        int selector = 0;
    };
    struct TagChip
    {
        DSChip *chip = nullptr;
        QString tag;
    };

    Content m_content;
    QStringList m_related; // asked of the provider with the content
    VariationSettings m_variations;
    FeatureSettings m_features;
    bool m_built = false;
    QList<TrackSlider *> m_sliders;
    QList<SliderValueField *> m_fields;
    QList<FeatureChip> m_featureChips;
    DSChip *m_styleChip = nullptr;
    QList<TagChip> m_tagChips;
};
