#include "styles/SubstyleAnswers.h"

#include "styles/SubstyleCatalog.h"

#include <algorithm>

namespace {

constexpr quint32 kWidthAxis = (quint32('w') << 24) | (quint32('d') << 16) | (quint32('t') << 8) | quint32('h');

} // namespace

SubstyleAnswers::SubstyleAnswers(MeasuredSubstyleStore::Entries measured, Overrides overrides)
    : m_measured(std::move(measured)), m_overrides(std::move(overrides))
{
}

QString SubstyleAnswers::overrideKey(const QString &familyName)
{
    const QString key = SubstyleCatalog::normalized(familyName);
    return key.isEmpty() ? familyName.toLower() : key;
}

bool SubstyleAnswers::needsMeasuring(const FontFamily &family) const
{
    if (!SubstyleCatalog::families().value(SubstyleCatalog::normalized(family.name)).isEmpty())
        return false;
    return !currentVerdict(m_measured, family);
}

const MeasuredSubstyleStore::Entry *SubstyleAnswers::currentVerdict(const MeasuredSubstyleStore::Entries &measured,
                                                                    const FontFamily &family)
{
    const auto verdict = measured.constFind(family.id);
    if (verdict == measured.cend())
        return nullptr;
    const FontRecord *face = family.representativeFace();
    return verdict->representativeID == (face ? face->id : QString()) ? &*verdict : nullptr;
}

QSet<QString> SubstyleAnswers::uncorrectedTags(const FontFamily &family) const
{
    const QStringList catalogued = SubstyleCatalog::families().value(SubstyleCatalog::normalized(family.name));
    QSet<QString> result(catalogued.cbegin(), catalogued.cend());
    if (result.isEmpty()) {
        if (const MeasuredSubstyleStore::Entry *verdict = currentVerdict(m_measured, family))
            result = QSet<QString>(verdict->tags.cbegin(), verdict->tags.cend());
    }
    bool fixedPitch = false;
    // A style name met just before adds nothing: the copies of one font in
    // many folders sort next to each other, and lower-casing every face's
    // name was most of the cost at tens of thousands of faces.
    const QString *previousStyle = nullptr;
    for (const FontRecord &face : family.faces) {
        const auto axis = std::find_if(face.axes.cbegin(), face.axes.cend(),
                                       [](const VariationAxis &a) { return a.identifier == kWidthAxis; });
        if (axis != face.axes.cend()) {
            if (axis->minimum < 100)
                result.insert(QStringLiteral("Condensed"));
            if (axis->maximum > 100)
                result.insert(QStringLiteral("Extended"));
        }
        fixedPitch = fixedPitch || face.isFixedPitch;
        if (previousStyle && *previousStyle == face.styleName)
            continue;
        previousStyle = &face.styleName;
        const QString style = face.styleName.toLower();
        if (style.contains(QLatin1String("condensed")) || style.contains(QLatin1String("narrow"))
            || style.contains(QLatin1String("compressed")) || style.contains(QLatin1String("compact")))
            result.insert(QStringLiteral("Condensed"));
        if (style.contains(QLatin1String("extended")) || style.contains(QLatin1String("expanded"))
            || style.contains(QLatin1String("wide")))
            result.insert(QStringLiteral("Extended"));
    }
    if (fixedPitch)
        result.insert(QStringLiteral("Mono"));
    return result;
}

QSet<QString> SubstyleAnswers::tags(const FontFamily &family) const
{
    QSet<QString> result = uncorrectedTags(family);
    if (m_overrides.isEmpty())
        return result;
    const auto correction = m_overrides.constFind(overrideKey(family.name));
    if (correction != m_overrides.cend()) {
        result.unite(correction->added);
        result.subtract(correction->removed);
    }
    return result;
}

std::optional<StyleClass> SubstyleAnswers::userStyleClass(const FontFamily &family) const
{
    if (m_overrides.isEmpty())
        return std::nullopt;
    const auto correction = m_overrides.constFind(overrideKey(family.name));
    if (correction == m_overrides.cend())
        return std::nullopt;
    return StyleClass::fromRawValue(correction->style);
}
