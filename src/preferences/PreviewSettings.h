// How specimens are drawn: the sample text and custom text, size, alignment,
// layout, wrapping, density, spacing, case, the app-wide OpenType features
// and weight, the compare overlay and the user's text presets; plus a few
// shared scratch values that are never stored.
//
// One instance, made by the application entry after ViewOptions and Library
// and kept for the life of the process; main thread only. Every persisted
// property is read once at creation (clamped and defaulted there, never in
// the setters) and written to the user defaults on every assignment, also an
// unchanged one; its notify signal fires only on a real change.
#pragma once

#include "preferences/RawValues.h"
#include "preferences/UserPreset.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

class UserDefaults;

class PreviewSettings : public QObject
{
    Q_OBJECT

public:
    enum class Sample {
        familyName, alternates, waterfall, alphabet, pangram,
        numerals, paragraph, brands, icons, custom,
    };
    enum class DemoAlignment { leading, center, trailing };
    // `line`: rows of cards; `columns`: a grid of cards.
    enum class DemoLayout { line, columns };
    enum class CaseTransform { none, upper, lower, smallCaps };
    // The features that can be switched on for every specimen; the raw value
    // is the OpenType tag.
    enum class TypeFeature {
        alternates, tabularFigures, oldstyleFigures, fractions, slashedZero, discretionaryLigatures,
    };
    using UserPreset = ::UserPreset;

    // The longest custom or preset text kept (UTF-16 units): typing and
    // pasting commit no more, and a longer stored text is cut as it is read.
    static constexpr qsizetype SampleTextLimit = 10000;

    // Reads every key from `defaults` (the process's standard store by
    // default). Writes nothing.
    explicit PreviewSettings(QObject *parent = nullptr);
    explicit PreviewSettings(UserDefaults &defaults, QObject *parent = nullptr);

    // The user-defaults keys.
    static const QString sampleKey, customTextKey, sizeKey, alignmentKey, demoLayoutKey,
        wrapsKey, gridDensityKey, letterSpacingKey, lineHeightKey, caseKey, featuresKey,
        weightKey, overlayCompareKey, overlayFamilyIDKey, overlayOpacityKey, userPresetsKey;
    // Owned by ViewOptions; read here at creation.
    static const QString resetsViewOnLaunchKey;

    Sample sample() const { return m_sample; }
    void setSample(Sample sample);
    QString customText() const { return m_customText; }
    void setCustomText(const QString &text);
    double size() const { return m_size; }
    void setSize(double size);
    DemoAlignment alignment() const { return m_alignment; }
    void setAlignment(DemoAlignment alignment);
    DemoLayout demoLayout() const { return m_demoLayout; }
    void setDemoLayout(DemoLayout layout);
    bool wrapsSample() const { return m_wrapsSample; }
    void setWrapsSample(bool wraps);
    double gridDensity() const { return m_gridDensity; }
    void setGridDensity(double density);
    double letterSpacing() const { return m_letterSpacing; }
    void setLetterSpacing(double spacing);
    double lineHeight() const { return m_lineHeight; }
    void setLineHeight(double lineHeight);
    CaseTransform caseTransform() const { return m_caseTransform; }
    void setCaseTransform(CaseTransform transform);
    // Feature tags ("salt", "tnum", ...).
    QSet<QString> features() const { return m_features; }
    void setFeatures(const QSet<QString> &features);
    // 0 means no app-wide weight.
    double globalWeight() const { return m_globalWeight; }
    void setGlobalWeight(double weight);
    bool overlayCompare() const { return m_overlayCompare; }
    void setOverlayCompare(bool on);
    // A family id; none means the system font. Assigning none removes the key.
    std::optional<QString> overlayFamilyID() const { return m_overlayFamilyID; }
    void setOverlayFamilyID(const std::optional<QString> &id);
    double overlayOpacity() const { return m_overlayOpacity; }
    void setOverlayOpacity(double percent);
    QList<UserPreset> userPresets() const { return m_userPresets; }
    void setUserPresets(const QList<UserPreset> &presets);

    // Not stored. The sample line of the script the library is filtered by.
    std::optional<QString> scopeSample() const { return m_scopeSample; }
    void setScopeSample(const std::optional<QString> &line);
    // Not stored. The face being edited inline and its card's frame in window
    // coordinates.
    std::optional<QString> editingID() const { return m_editingID; }
    void setEditingID(const std::optional<QString> &id);
    std::optional<QRectF> editingCardFrame() const { return m_editingCardFrame; }
    void setEditingCardFrame(const std::optional<QRectF> &frame);

    // Shared scratch values of the editable specimen: they never notify.
    // Measured extra heights of wrapped text by face and wrap settings; the
    // keys hold the whole text, one per keystroke, specimen and width, so the
    // cache is emptied whole when a new key would take it past 4000 entries.
    const QHash<QString, double> &wrapExtraCache() const { return m_wrapExtraCache; }
    void storeWrapExtra(const QString &key, double extra);
    static constexpr int WrapExtraCacheLimit = 4000;
    double demoWidth() const { return m_demoWidth; }
    void setDemoWidth(double width) { m_demoWidth = width; }
    QString gridWrapKey() const { return m_gridWrapKey; }

    // The largest extra height of wrapped text among the specimens of the
    // current grid layout (gridWrapKey()); notifies.
    double gridWrapExtra() const { return m_gridWrapExtra; }
    // Records what one grid specimen needs: under the current key the height
    // only grows; a new key starts over with `extra`.
    void noteGridWrapExtra(double extra, const QString &key);

    // A grid at its densest: the cards take a reduced form.
    bool densestGrid() const;

    // Restores the view settings through the setters (so each key is
    // written); leaves density, the compare family and opacity, the presets
    // and the scratch values alone.
    void resetView();

    // Samples and presets.
    // Picks a sample for every specimen: cycles the pangram, paragraph and
    // brand set, and sets wrapping, size and line height to suit it.
    void choose(Sample sample);
    // The specimen text for a family called `name`.
    QString text(const QString &name) const;
    // text(name) up to its first line break.
    QString firstLine(const QString &name) const;
    // Commits text edited inline: a blank edit goes back to the family name.
    void setEdited(const QString &text);
    void addUserPreset(const QString &name, const QString &text);
    void removeUserPreset(const QUuid &id);
    bool isUserPresetActive(const UserPreset &preset) const;

    // The six feature tags.
    static QSet<QString> typeFeatureTags();

signals:
    void sampleChanged(PreviewSettings::Sample sample);
    void customTextChanged(const QString &text);
    void sizeChanged(double size);
    void alignmentChanged(PreviewSettings::DemoAlignment alignment);
    void demoLayoutChanged(PreviewSettings::DemoLayout layout);
    void wrapsSampleChanged(bool wraps);
    void gridDensityChanged(double density);
    void letterSpacingChanged(double spacing);
    void lineHeightChanged(double lineHeight);
    void caseTransformChanged(PreviewSettings::CaseTransform transform);
    void featuresChanged(const QSet<QString> &features);
    void globalWeightChanged(double weight);
    void overlayCompareChanged(bool on);
    void overlayFamilyIDChanged(const std::optional<QString> &id);
    void overlayOpacityChanged(double percent);
    void userPresetsChanged(const QList<PreviewSettings::UserPreset> &presets);
    void scopeSampleChanged(const std::optional<QString> &line);
    void editingIDChanged(const std::optional<QString> &id);
    void editingCardFrameChanged(const std::optional<QRectF> &frame);
    void gridWrapExtraChanged(double extra);
    // Fires when densestGrid() flips as the layout or the density changes.
    void densestGridChanged(bool densest);
    // The pangram, paragraph or brand set shown changed (their indexes are
    // private; the texts come from text()).
    void sampleBodyChanged();

private:
    void read();
    // Stores `value` and notifies when it differs from `member`; returns
    // whether it did.
    template <typename T, typename Changed>
    bool assign(T &member, const T &value, Changed changed)
    {
        if (member == value)
            return false;
        member = value;
        emit(this->*changed)(value);
        return true;
    }
    QString body(Sample sample) const;
    void updateDensest(bool before);

    UserDefaults &m_defaults;

    Sample m_sample = Sample::familyName;
    QString m_customText;
    double m_size = 48;
    DemoAlignment m_alignment = DemoAlignment::leading;
    DemoLayout m_demoLayout = DemoLayout::line;
    bool m_wrapsSample = false;
    double m_gridDensity = 2;
    double m_letterSpacing = 0;
    double m_lineHeight = 1.0;
    CaseTransform m_caseTransform = CaseTransform::none;
    QSet<QString> m_features;
    double m_globalWeight = 0;
    bool m_overlayCompare = false;
    std::optional<QString> m_overlayFamilyID;
    double m_overlayOpacity = 50;
    QList<UserPreset> m_userPresets;

    std::optional<QString> m_scopeSample;
    std::optional<QString> m_editingID;
    std::optional<QRectF> m_editingCardFrame;
    QHash<QString, double> m_wrapExtraCache;
    double m_demoWidth = 0;
    double m_gridWrapExtra = 0;
    QString m_gridWrapKey;

    // Which pangram, paragraph and brand set is shown; advanced by choose()
    // only, and taken modulo the number of texts.
    int m_paragraphIndex = 0;
    int m_brandIndex = 0;
    int m_pangramIndex = 0;
};

template <>
struct RawValueTable<PreviewSettings::Sample>
{
    using S = PreviewSettings::Sample;
    static constexpr std::pair<S, const char *> entries[] = {
        {S::familyName, "familyName"}, {S::alternates, "alternates"}, {S::waterfall, "waterfall"},
        {S::alphabet, "alphabet"}, {S::pangram, "pangram"}, {S::numerals, "numerals"},
        {S::paragraph, "paragraph"}, {S::brands, "brands"}, {S::icons, "icons"},
        {S::custom, "custom"},
    };
};

template <>
struct RawValueTable<PreviewSettings::DemoAlignment>
{
    using A = PreviewSettings::DemoAlignment;
    static constexpr std::pair<A, const char *> entries[] = {
        {A::leading, "leading"}, {A::center, "center"}, {A::trailing, "trailing"},
    };
};

template <>
struct RawValueTable<PreviewSettings::DemoLayout>
{
    using L = PreviewSettings::DemoLayout;
    static constexpr std::pair<L, const char *> entries[] = {
        {L::line, "line"}, {L::columns, "columns"},
    };
};

template <>
struct RawValueTable<PreviewSettings::CaseTransform>
{
    using C = PreviewSettings::CaseTransform;
    static constexpr std::pair<C, const char *> entries[] = {
        {C::none, "none"}, {C::upper, "upper"}, {C::lower, "lower"}, {C::smallCaps, "smallCaps"},
    };
};

template <>
struct RawValueTable<PreviewSettings::TypeFeature>
{
    using F = PreviewSettings::TypeFeature;
    static constexpr std::pair<F, const char *> entries[] = {
        {F::alternates, "salt"}, {F::tabularFigures, "tnum"}, {F::oldstyleFigures, "onum"},
        {F::fractions, "frac"}, {F::slashedZero, "zero"}, {F::discretionaryLigatures, "dlig"},
    };
};
