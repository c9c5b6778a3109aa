#include "library/Facets.h"

#include "library/FamilyBuilder.h"
#include "library/TextOrder.h"

#include <QCollator>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace Facets {

namespace {

// Most counted first; equal counts by code points.
template <typename Count, typename Label>
void sortByCountThenText(QList<Count> &list, Label label)
{
    std::sort(list.begin(), list.end(), [&](const Count &a, const Count &b) {
        if (a.families != b.families)
            return a.families > b.families;
        return TextOrder::codePointLess(label(a), label(b));
    });
}

// Stable, by collation keys made once per entry.
template <typename Count, typename Label>
void sortLocalized(QList<Count> &list, Label label)
{
    QCollator &collator = FamilyBuilder::collator();
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keyed;
    keyed.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i)
        keyed.emplace_back(collator.sortKey(label(list.at(i))), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    QList<Count> sorted;
    sorted.reserve(list.size());
    for (const auto &k : keyed)
        sorted.append(list.at(k.second));
    list = std::move(sorted);
}

// The six counts of one list, filled family by family: a facet refresh
// looks each family's facts up once for all six instead of once per list.
class Tally
{
public:
    void addScripts(const FamilyFacts &facts)
    {
        for (quint32 mask = facts.scripts; mask; mask &= mask - 1)
            ++m_scripts[size_t(std::countr_zero(mask))];
    }
    void addDesigner(const FamilyFacts &facts)
    {
        if (facts.designer != VisibleFamilies::unknownDesigner)
            ++m_designers[DesignerKey{facts.designer, facts.designerHash}];
    }
    void addLicense(const FamilyFacts &facts) { ++m_licenses[size_t(facts.license.value())]; }
    void addStyle(StyleClass style) { ++m_styles[size_t(style.value())]; }
    void addFormats(const FamilyFacts &facts)
    {
        for (const QString &format : facts.formats) {
            const auto it = std::find_if(m_formats.begin(), m_formats.end(),
                                         [&format](const FormatCount &c) { return c.format == format; });
            if (it == m_formats.end())
                m_formats.append(FormatCount{format, 1});
            else
                ++it->families;
        }
    }
    void addTags(const QSet<QString> &tags, const FamilyFacts &facts)
    {
        if (tags.isEmpty()) {
            if (facts.hasScript(Script::latin))
                ++m_uncategorized;
            return;
        }
        for (const QString &tag : tags)
            ++m_tags[tag];
    }

    QList<ScriptCount> scripts() const
    {
        QList<ScriptCount> result = present<Script, ScriptCount>(m_scripts);
        // Ties keep the script order.
        std::stable_sort(result.begin(), result.end(),
                         [](const ScriptCount &a, const ScriptCount &b) { return a.families > b.families; });
        return result;
    }
    QList<DesignerCount> designers() const
    {
        QList<DesignerCount> result;
        for (auto it = m_designers.cbegin(); it != m_designers.cend(); ++it) {
            if (it.value() >= 2)
                result.append(DesignerCount{it.key().name, it.value()});
        }
        sortByCountThenText(result, [](const DesignerCount &c) -> const QString & { return c.name; });
        return result;
    }
    QList<LicenseCount> licenses() const { return present<License, LicenseCount>(m_licenses); }
    QList<StyleCount> styles() const { return present<StyleClass, StyleCount>(m_styles); }
    QList<FormatCount> formats() const
    {
        QList<FormatCount> result = m_formats;
        sortByCountThenText(result, [](const FormatCount &c) -> const QString & { return c.format; });
        return result;
    }
    QList<SubstyleCount> substyles() const
    {
        QList<SubstyleCount> result;
        for (auto it = m_tags.cbegin(); it != m_tags.cend(); ++it)
            result.append(SubstyleCount{it.key(), it.value()});
        sortByCountThenText(result, [](const SubstyleCount &c) -> const QString & { return c.tag; });
        if (m_uncategorized > 0)
            result.append(SubstyleCount{VisibleFamilies::uncategorized, m_uncategorized});
        return result;
    }

private:
    // The values counted at least once, in the values' own order.
    template <typename Value, typename Count, std::size_t N>
    static QList<Count> present(const std::array<int, N> &counts)
    {
        QList<Count> result;
        for (Value value : Value::allCases()) {
            if (const int count = counts[size_t(value.value())]; count > 0)
                result.append(Count{value, count});
        }
        return result;
    }

    // Filed by the hash worked out with the facts: hashing every family's
    // designer anew at each count was a quarter of a refresh. The key holds
    // its own copy of the name: the facts it came from move whenever the
    // cache, filling up during the count, grows.
    struct DesignerKey
    {
        QString name;
        size_t hash;
        bool operator==(const DesignerKey &other) const { return hash == other.hash && name == other.name; }
        friend size_t qHash(const DesignerKey &key, size_t seed) { return key.hash ^ seed; }
    };

    std::array<int, 32> m_scripts{};
    QHash<DesignerKey, int> m_designers;
    std::array<int, 16> m_licenses{};
    std::array<int, 16> m_styles{};
    // A handful of formats at most: a list beats hashing each name.
    QList<FormatCount> m_formats;
    QHash<QString, int> m_tags;
    int m_uncategorized = 0;
};

} // namespace

QList<ScriptCount> scriptCounts(const QList<FontFamily> &families, const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addScripts(facts.facts(family));
    return tally.scripts();
}

QList<DesignerCount> designerCounts(const QList<FontFamily> &families, const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addDesigner(facts.facts(family));
    return tally.designers();
}

QList<LicenseCount> licenseCounts(const QList<FontFamily> &families, const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addLicense(facts.facts(family));
    return tally.licenses();
}

QList<StyleCount> styleCounts(const QList<FontFamily> &families, const VisibleFamilies::StyleFunction &classify)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addStyle(classify ? classify(family) : family.styleClass(StyleSource::smart));
    return tally.styles();
}

QString formatOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView name = QStringView(path).mid(slash + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot starts a hidden name, not an extension.
    return dot <= 0 ? QString() : name.mid(dot + 1).toString().toUpper();
}

QList<FormatCount> formatCounts(const QList<FontFamily> &families, const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addFormats(facts.facts(family));
    return tally.formats();
}

QList<SubstyleCount> substyleCounts(const QList<FontFamily> &families, const VisibleFamilies::TagFunction &tagsOf,
                                    const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families)
        tally.addTags(tagsOf ? tagsOf(family) : QSet<QString>(), facts.facts(family));
    return tally.substyles();
}

void alphabetize(QList<ScriptCount> &list)
{
    sortLocalized(list, [](const ScriptCount &c) { return c.script.label(); });
}

void alphabetize(QList<DesignerCount> &list)
{
    sortLocalized(list, [](const DesignerCount &c) { return c.name; });
}

void alphabetize(QList<LicenseCount> &list)
{
    sortLocalized(list, [](const LicenseCount &c) { return c.license.label(); });
}

void alphabetize(QList<StyleCount> &list)
{
    sortLocalized(list, [](const StyleCount &c) { return c.style.rawValue(); });
}

void alphabetize(QList<FormatCount> &list)
{
    sortLocalized(list, [](const FormatCount &c) { return c.format; });
}

void alphabetize(QList<SubstyleCount> &list)
{
    sortLocalized(list, [](const SubstyleCount &c) { return c.tag; });
}

Lists compute(const QList<FontFamily> &families, const VisibleFamilies::StyleFunction &classify,
              const VisibleFamilies::TagFunction &tagsOf, LibraryFacetSort order, const FamilyFactsCache &facts)
{
    Tally tally;
    for (const FontFamily &family : families) {
        const FamilyFacts &known = facts.facts(family);
        tally.addScripts(known);
        tally.addDesigner(known);
        tally.addLicense(known);
        tally.addStyle(classify ? classify(family) : family.styleClass(StyleSource::smart));
        tally.addFormats(known);
        tally.addTags(tagsOf ? tagsOf(family) : QSet<QString>(), known);
    }
    Lists lists{tally.scripts(), tally.designers(), tally.licenses(), tally.styles(), tally.formats(), tally.substyles()};
    if (order == LibraryFacetSort::alphabetical) {
        alphabetize(lists.scripts);
        alphabetize(lists.designers);
        alphabetize(lists.licenses);
        alphabetize(lists.styles);
        alphabetize(lists.formats);
        alphabetize(lists.substyles);
    }
    return lists;
}

} // namespace Facets
