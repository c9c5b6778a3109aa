#include "preferences/PreviewSettings.h"

#include "platform/UserDefaults.h"
#include "platform/text/TextCut.h"
#include "preferences/BuiltInSamples.h"
#include "preferences/DataPorter.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>

const QString PreviewSettings::sampleKey = QStringLiteral("previewSample");
const QString PreviewSettings::customTextKey = QStringLiteral("previewCustomText");
const QString PreviewSettings::sizeKey = QStringLiteral("previewSize2");
const QString PreviewSettings::alignmentKey = QStringLiteral("previewAlignment");
const QString PreviewSettings::demoLayoutKey = QStringLiteral("demoLayout");
const QString PreviewSettings::wrapsKey = QStringLiteral("demoWraps");
const QString PreviewSettings::gridDensityKey = QStringLiteral("gridDensity");
const QString PreviewSettings::letterSpacingKey = QStringLiteral("previewLetterSpacing");
const QString PreviewSettings::lineHeightKey = QStringLiteral("previewLineHeight");
const QString PreviewSettings::caseKey = QStringLiteral("previewCase");
const QString PreviewSettings::featuresKey = QStringLiteral("previewFeatures");
const QString PreviewSettings::weightKey = QStringLiteral("previewWeight");
const QString PreviewSettings::overlayCompareKey = QStringLiteral("overlayCompare");
const QString PreviewSettings::overlayFamilyIDKey = QStringLiteral("overlayFamilyID");
const QString PreviewSettings::overlayOpacityKey = QStringLiteral("overlayOpacity");
const QString PreviewSettings::userPresetsKey = QStringLiteral("userPresets");
const QString PreviewSettings::resetsViewOnLaunchKey = QStringLiteral("resetsViewOnLaunch");

namespace {

constexpr double defaultSize = 48;

template <typename E>
E enumValue(const UserDefaults &defaults, const QString &key, E fallback)
{
    return RawValues::fromRawValue<E>(defaults.stringValue(key).value_or(QString())).value_or(fallback);
}

// The whitespace that a blank edit may consist of: spaces and tabs, not line
// breaks.
bool isBlankOnLine(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

} // namespace

PreviewSettings::PreviewSettings(QObject *parent)
    : PreviewSettings(UserDefaults::standard(), parent)
{
}

PreviewSettings::PreviewSettings(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    read();
}

QSet<QString> PreviewSettings::typeFeatureTags()
{
    QSet<QString> tags;
    for (TypeFeature feature : RawValues::allCases<TypeFeature>())
        tags.insert(RawValues::rawValue(feature));
    return tags;
}

void PreviewSettings::read()
{
    const UserDefaults &d = m_defaults;
    const bool reset = d.boolValue(resetsViewOnLaunchKey).value_or(false);

    m_sample = reset ? Sample::familyName : enumValue(d, sampleKey, Sample::familyName);
    // Those two need a face of their own and cannot be the app-wide sample.
    if (m_sample == Sample::alternates || m_sample == Sample::waterfall)
        m_sample = Sample::familyName;

    // Stored texts are cut as they are read, as typing and pasting cut them:
    // a longer one comes from a file edited by hand or damaged, and every
    // card laid it out at every start (seconds for 100,000 characters, most
    // of a minute for millions).
    m_customText = TextCut::left(d.stringValue(customTextKey).value_or(QStringLiteral("Handgloves")), SampleTextLimit);

    const double size = d.doubleValue(sizeKey).value_or(0);
    if (reset) {
        m_size = defaultSize;
        m_alignment = DemoAlignment::leading;
        m_demoLayout = DemoLayout::line;
        m_wrapsSample = false;
    } else {
        m_size = size <= 0 ? defaultSize : std::clamp(size, 10.0, 200.0);
        m_alignment = enumValue(d, alignmentKey, DemoAlignment::leading);
        m_demoLayout = enumValue(d, demoLayoutKey, DemoLayout::line);
        m_wrapsSample = d.boolValue(wrapsKey).value_or(false);
    }

    const double density = d.doubleValue(gridDensityKey).value_or(0);
    m_gridDensity = density <= 0 ? 2 : std::clamp(density, 2.0, 5.0);

    m_letterSpacing = reset ? 0 : std::clamp(d.doubleValue(letterSpacingKey).value_or(0), -5.0, 20.0);

    const double lineHeight = d.doubleValue(lineHeightKey).value_or(0);
    if (reset) {
        m_lineHeight = 1.0;
        m_caseTransform = CaseTransform::none;
    } else {
        m_lineHeight = lineHeight == 0 ? 1.0 : std::clamp(lineHeight, 0.8, 2.0);
        m_caseTransform = enumValue(d, caseKey, CaseTransform::none);
    }

    // Decoded entry by entry: one bad preset must not hide the others, or
    // the next added preset would write the list without them.
    if (const auto data = d.dataValue(userPresetsKey))
        m_userPresets = UserPreset::fromJsonArray(QJsonDocument::fromJson(*data).array());
    else if (const auto array = d.arrayValue(userPresetsKey))
        m_userPresets = UserPreset::fromJsonArray(*array);
    // Every preset is a chip in the panel, named on it: as many, and names
    // as long, as an import keeps.
    if (m_userPresets.size() > DataPorter::maxImportedListLength)
        m_userPresets.resize(DataPorter::maxImportedListLength);
    for (UserPreset &preset : m_userPresets) {
        preset.name = TextCut::left(preset.name, DataPorter::maxImportedNameLength);
        preset.text = TextCut::left(preset.text, SampleTextLimit);
    }

    if (reset) {
        m_features.clear();
        m_globalWeight = 0;
        m_overlayCompare = false;
    } else {
        const QStringList stored = d.stringListValue(featuresKey).value_or(QStringList());
        m_features = QSet<QString>(stored.begin(), stored.end()) & typeFeatureTags();
        m_globalWeight = d.doubleValue(weightKey).value_or(0);
        m_overlayCompare = d.boolValue(overlayCompareKey).value_or(false);
    }

    m_overlayFamilyID = d.stringValue(overlayFamilyIDKey);
    const QJsonValue opacity = d.value(overlayOpacityKey);
    m_overlayOpacity = opacity.isDouble() ? opacity.toDouble() : 50;
}

void PreviewSettings::setSample(Sample sample)
{
    m_defaults.setString(sampleKey, RawValues::rawValue(sample));
    assign(m_sample, sample, &PreviewSettings::sampleChanged);
}

void PreviewSettings::setCustomText(const QString &text)
{
    m_defaults.setString(customTextKey, text);
    assign(m_customText, text, &PreviewSettings::customTextChanged);
}

void PreviewSettings::setSize(double size)
{
    m_defaults.setDouble(sizeKey, size);
    assign(m_size, size, &PreviewSettings::sizeChanged);
}

void PreviewSettings::setAlignment(DemoAlignment alignment)
{
    m_defaults.setString(alignmentKey, RawValues::rawValue(alignment));
    assign(m_alignment, alignment, &PreviewSettings::alignmentChanged);
}

void PreviewSettings::setDemoLayout(DemoLayout layout)
{
    m_defaults.setString(demoLayoutKey, RawValues::rawValue(layout));
    const bool before = densestGrid();
    if (assign(m_demoLayout, layout, &PreviewSettings::demoLayoutChanged))
        updateDensest(before);
}

void PreviewSettings::setWrapsSample(bool wraps)
{
    m_defaults.setBool(wrapsKey, wraps);
    assign(m_wrapsSample, wraps, &PreviewSettings::wrapsSampleChanged);
}

void PreviewSettings::setGridDensity(double density)
{
    m_defaults.setDouble(gridDensityKey, density);
    const bool before = densestGrid();
    if (assign(m_gridDensity, density, &PreviewSettings::gridDensityChanged))
        updateDensest(before);
}

void PreviewSettings::setLetterSpacing(double spacing)
{
    m_defaults.setDouble(letterSpacingKey, spacing);
    assign(m_letterSpacing, spacing, &PreviewSettings::letterSpacingChanged);
}

void PreviewSettings::setLineHeight(double lineHeight)
{
    m_defaults.setDouble(lineHeightKey, lineHeight);
    assign(m_lineHeight, lineHeight, &PreviewSettings::lineHeightChanged);
}

void PreviewSettings::setCaseTransform(CaseTransform transform)
{
    m_defaults.setString(caseKey, RawValues::rawValue(transform));
    assign(m_caseTransform, transform, &PreviewSettings::caseTransformChanged);
}

void PreviewSettings::setFeatures(const QSet<QString> &features)
{
    QStringList sorted(features.begin(), features.end());
    std::sort(sorted.begin(), sorted.end());
    m_defaults.setStringList(featuresKey, sorted);
    assign(m_features, features, &PreviewSettings::featuresChanged);
}

void PreviewSettings::setGlobalWeight(double weight)
{
    m_defaults.setDouble(weightKey, weight);
    assign(m_globalWeight, weight, &PreviewSettings::globalWeightChanged);
}

void PreviewSettings::setOverlayCompare(bool on)
{
    m_defaults.setBool(overlayCompareKey, on);
    assign(m_overlayCompare, on, &PreviewSettings::overlayCompareChanged);
}

void PreviewSettings::setOverlayFamilyID(const std::optional<QString> &id)
{
    if (id)
        m_defaults.setString(overlayFamilyIDKey, *id);
    else
        m_defaults.remove(overlayFamilyIDKey);
    assign(m_overlayFamilyID, id, &PreviewSettings::overlayFamilyIDChanged);
}

void PreviewSettings::setOverlayOpacity(double percent)
{
    m_defaults.setDouble(overlayOpacityKey, percent);
    assign(m_overlayOpacity, percent, &PreviewSettings::overlayOpacityChanged);
}

void PreviewSettings::setUserPresets(const QList<UserPreset> &presets)
{
    m_defaults.setData(userPresetsKey,
                       QJsonDocument(UserPreset::toJsonArray(presets)).toJson(QJsonDocument::Compact));
    assign(m_userPresets, presets, &PreviewSettings::userPresetsChanged);
}

void PreviewSettings::setScopeSample(const std::optional<QString> &line)
{
    assign(m_scopeSample, line, &PreviewSettings::scopeSampleChanged);
}

void PreviewSettings::setEditingID(const std::optional<QString> &id)
{
    assign(m_editingID, id, &PreviewSettings::editingIDChanged);
}

void PreviewSettings::setEditingCardFrame(const std::optional<QRectF> &frame)
{
    assign(m_editingCardFrame, frame, &PreviewSettings::editingCardFrameChanged);
}

void PreviewSettings::storeWrapExtra(const QString &key, double extra)
{
    if (m_wrapExtraCache.size() >= WrapExtraCacheLimit && !m_wrapExtraCache.contains(key))
        m_wrapExtraCache.clear();
    m_wrapExtraCache.insert(key, extra);
}

void PreviewSettings::noteGridWrapExtra(double extra, const QString &key)
{
    if (key == m_gridWrapKey) {
        if (extra <= m_gridWrapExtra)
            return;
    } else {
        m_gridWrapKey = key;
    }
    assign(m_gridWrapExtra, extra, &PreviewSettings::gridWrapExtraChanged);
}

bool PreviewSettings::densestGrid() const
{
    return m_demoLayout == DemoLayout::columns && m_gridDensity >= 5;
}

void PreviewSettings::updateDensest(bool before)
{
    const bool now = densestGrid();
    if (now != before)
        emit densestGridChanged(now);
}

void PreviewSettings::resetView()
{
    setSample(Sample::familyName);
    setCustomText(QString());
    setSize(defaultSize);
    setAlignment(DemoAlignment::leading);
    setDemoLayout(DemoLayout::line);
    setWrapsSample(false);
    setLetterSpacing(0);
    setLineHeight(1.0);
    setCaseTransform(CaseTransform::none);
    setFeatures({});
    setGlobalWeight(0);
    setOverlayCompare(false);
}

QString PreviewSettings::body(Sample sample) const
{
    switch (sample) {
    case Sample::pangram: {
        const QStringList &list = BuiltInSamples::pangrams();
        return list.at(m_pangramIndex % list.size());
    }
    case Sample::paragraph: {
        const QStringList &list = BuiltInSamples::paragraphs();
        return list.at(m_paragraphIndex % list.size());
    }
    case Sample::brands:
        return BuiltInSamples::brandLine(m_brandIndex);
    default:
        return BuiltInSamples::text(sample);
    }
}

QString PreviewSettings::text(const QString &name) const
{
    if (m_sample == Sample::custom && !m_customText.isEmpty())
        return m_customText;
    if (m_sample == Sample::familyName || m_sample == Sample::custom)
        return m_scopeSample.value_or(name);
    return body(m_sample);
}

QString PreviewSettings::firstLine(const QString &name) const
{
    const QString whole = text(name);
    static const QRegularExpression lineBreak(
        QStringLiteral("[\\n\\r\\x{000B}\\x{000C}\\x{0085}\\x{2028}\\x{2029}]"));
    const qsizetype at = whole.indexOf(lineBreak);
    return at < 0 ? whole : whole.left(at);
}

void PreviewSettings::choose(Sample sample)
{
    if (sample == Sample::custom) {
        setSample(sample);
        return;
    }

    // Indexes stay small: they are only ever read modulo the list length.
    switch (sample) {
    case Sample::pangram:
        m_pangramIndex = (m_pangramIndex + 1) % BuiltInSamples::pangrams().size();
        emit sampleBodyChanged();
        break;
    case Sample::paragraph:
        m_paragraphIndex = (m_paragraphIndex + 1) % BuiltInSamples::paragraphs().size();
        emit sampleBodyChanged();
        break;
    case Sample::brands:
        m_brandIndex = (m_brandIndex + 1) % BuiltInSamples::brandSets().size();
        emit sampleBodyChanged();
        break;
    default:
        break;
    }

    double size = defaultSize;
    double lineHeight = 1.0;
    bool wraps = false;
    switch (sample) {
    case Sample::paragraph:
        wraps = true;
        size = 16;
        lineHeight = 1.2;
        break;
    case Sample::brands:
    case Sample::alternates:
        wraps = true;
        break;
    case Sample::icons:
        wraps = true;
        size = 32;
        lineHeight = 1.4;
        break;
    default:
        break;
    }
    if (wraps)
        setWrapsSample(true);
    setSize(size);
    setLineHeight(lineHeight);
    setSample(sample);
}

void PreviewSettings::setEdited(const QString &text)
{
    const bool blank = std::all_of(text.begin(), text.end(), isBlankOnLine);
    if (!blank) {
        setCustomText(text);
        setSample(Sample::custom);
    } else {
        setCustomText(QString());
        setSample(Sample::familyName);
    }
}

void PreviewSettings::addUserPreset(const QString &name, const QString &text)
{
    QList<UserPreset> presets = m_userPresets;
    presets.append(UserPreset{QUuid::createUuid(), name, text});
    setUserPresets(presets);
    setCustomText(text);
    setSample(Sample::custom);
}

void PreviewSettings::removeUserPreset(const QUuid &id)
{
    QList<UserPreset> presets = m_userPresets;
    presets.removeIf([&](const UserPreset &preset) { return preset.id == id; });
    setUserPresets(presets);
}

bool PreviewSettings::isUserPresetActive(const UserPreset &preset) const
{
    return m_sample == Sample::custom && m_customText == preset.text;
}
