#include "library/FamilyLookups.h"

#include "fontfiles/BuiltInLibrary.h"
#include "fontfiles/FontActivator.h"
#include "library/FamilyBuilder.h"
#include "library/TextOrder.h"
#include "platform/text/FontRegistry.h"
#include "styles/SubstyleCatalog.h"

#include <QCollator>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <vector>

namespace FamilyLookups {

namespace {

template <typename Keep>
int countOf(const QList<FontFamily> &families, Keep keep)
{
    return int(std::count_if(families.cbegin(), families.cend(), keep));
}

// The Unicode Alphabetic property as far as Qt's tables reach: letters,
// letter numbers (Roman numerals), spacing marks (mostly vowel signs of
// Indic scripts), and the circled and squared Latin letters.
bool isAlphabetic(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Mark_SpacingCombining:
        return true;
    default:
        return (c >= 0x24B6 && c <= 0x24E9) || (c >= 0x1F130 && c <= 0x1F149) || (c >= 0x1F150 && c <= 0x1F169)
            || (c >= 0x1F170 && c <= 0x1F189);
    }
}

Font systemFont(double size)
{
    // Named by its place: its file is read off the main thread, as a face's is.
    const std::optional<FontRegistry::Place> place = FontRegistry::instance().systemFontPlace();
    return place ? FontActivator::shared().standIn(*place, size).value_or(Font()) : Font();
}

} // namespace

QHash<SidebarSelection, int> familyCounts(const QList<FontFamily> &allFamilies,
                                          const QHash<LibraryScope, QList<FontFamily>> &familiesByScope,
                                          const QList<FontSource> &sources, const QList<SmartCollection> &collections,
                                          const QSet<QString> &starred,
                                          const std::function<bool(const FontFamily &)> &isDuplicate)
{
    QHash<SidebarSelection, int> counts;
    counts.insert(SidebarSelection::all(), int(allFamilies.size()));
    counts.insert(SidebarSelection::starred(),
                  countOf(allFamilies, [&starred](const FontFamily &f) { return starred.contains(f.id); }));
    counts.insert(SidebarSelection::duplicates(),
                  isDuplicate ? countOf(allFamilies, isDuplicate) : countOf(allFamilies, VisibleFamilies::isDuplicate));
    for (BuiltInLibrary location : BuiltInLibrary::allCases())
        counts.insert(SidebarSelection::builtIn(location),
                      int(familiesByScope.value(LibraryScope::builtIn(location)).size()));
    for (const FontSource &source : sources)
        counts.insert(SidebarSelection::source(source.id), int(familiesByScope.value(LibraryScope::source(source.id)).size()));
    for (const SmartCollection &collection : collections)
        counts.insert(SidebarSelection::smart(collection.id),
                      countOf(allFamilies, [&collection](const FontFamily &f) { return collection.matches(f); }));
    return counts;
}

QString groupLetter(const QString &name)
{
    if (name.isEmpty())
        return QStringLiteral("#");
    // An ASCII character followed by another (or by nothing) is a grapheme
    // of its own; only "\r\n" is not, and it is no letter either way.
    if (name.at(0).unicode() < 0x80 && (name.size() == 1 || name.at(1).unicode() < 0x80)) {
        const char16_t c = name.at(0).unicode();
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            return QString(QChar(c).toUpper());
        return QStringLiteral("#");
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    qsizetype end = graphemes.toNextBoundary();
    if (end <= 0)
        end = name.size();
    const QString letter = name.left(end).toUpper();
    if (letter.isEmpty())
        return QStringLiteral("#");
    const char32_t first = letter.at(0).isHighSurrogate() && letter.size() > 1
        ? QChar::surrogateToUcs4(letter.at(0), letter.at(1))
        : char32_t(letter.at(0).unicode());
    return isAlphabetic(first) ? letter : QStringLiteral("#");
}

QList<CompareGroup> compareGroups(const QList<FontFamily> &allFamilies)
{
    QCollator &collator = FamilyBuilder::collator();
    std::vector<std::pair<QCollatorSortKey, qsizetype>> keyed;
    keyed.reserve(size_t(allFamilies.size()));
    for (qsizetype i = 0; i < allFamilies.size(); ++i)
        keyed.emplace_back(collator.sortKey(allFamilies.at(i).name), i);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });

    QList<CompareGroup> groups;
    QHash<QString, qsizetype> groupIndex;
    for (const auto &k : keyed) {
        const FontFamily &family = allFamilies.at(k.second);
        const QString letter = groupLetter(family.name);
        auto at = groupIndex.constFind(letter);
        if (at == groupIndex.cend()) {
            at = groupIndex.insert(letter, groups.size());
            groups.append(CompareGroup{letter, {}});
        }
        groups[*at].entries.append(CompareEntry{family.id, family.name});
    }
    std::stable_sort(groups.begin(), groups.end(), [](const CompareGroup &a, const CompareGroup &b) {
        return TextOrder::codePointLess(a.letter, b.letter);
    });
    return groups;
}

std::optional<QString> familyName(const std::optional<QString> &id, const QList<FontFamily> &allFamilies)
{
    if (!id)
        return std::nullopt;
    const auto it = std::find_if(allFamilies.cbegin(), allFamilies.cend(), [&id](const FontFamily &f) { return f.id == *id; });
    if (it == allFamilies.cend())
        return std::nullopt;
    return it->name;
}

TagSets tagSets(const QList<FontFamily> &families, const VisibleFamilies::TagFunction &tagsOf)
{
    QHash<QSet<QString>, int> counts;
    if (tagsOf) {
        for (const FontFamily &family : families)
            ++counts[tagsOf(family)];
    }
    TagSets sets;
    sets.reserve(counts.size());
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        sets.append({it.key(), it.value()});
    return sets;
}

QStringList relatedSubstyles(const QSet<QString> &given, int limit, const QList<FontFamily> &allFamilies,
                             const VisibleFamilies::TagFunction &tagsOf)
{
    if (given.isEmpty() || limit <= 0)
        return {};
    return relatedSubstyles(given, limit, tagSets(allFamilies, tagsOf));
}

QStringList relatedSubstyles(const QSet<QString> &given, int limit, const TagSets &sets)
{
    if (given.isEmpty() || limit <= 0)
        return {};
    QHash<QString, int> counts;
    for (const auto &[tags, families] : sets) {
        if (!tags.intersects(given))
            continue;
        for (const QString &tag : tags) {
            if (!given.contains(tag))
                counts[tag] += families;
        }
    }
    std::vector<std::pair<QString, int>> ranked;
    ranked.reserve(size_t(counts.size()));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        ranked.emplace_back(it.key(), it.value());
    std::sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) {
        if (a.second != b.second)
            return a.second > b.second;
        return TextOrder::codePointLess(a.first, b.first);
    });
    QStringList result;
    for (const auto &entry : ranked) {
        if (result.size() >= limit)
            break;
        result.append(entry.first);
    }
    return result;
}

QStringList substyleVocabulary()
{
    QStringList tags = SubstyleCatalog::vocabulary();
    tags.append(QStringLiteral("Mono"));
    std::sort(tags.begin(), tags.end(), [](const QString &a, const QString &b) { return TextOrder::codePointLess(a, b); });
    tags.erase(std::unique(tags.begin(), tags.end()), tags.end());
    return tags;
}

Font comparisonFont(const std::optional<QString> &familyID, double size, const QList<FontFamily> &allFamilies)
{
    if (!familyID)
        return systemFont(size);
    const auto family = std::find_if(allFamilies.cbegin(), allFamilies.cend(),
                                     [&familyID](const FontFamily &f) { return f.id == *familyID; });
    if (family == allFamilies.cend())
        return systemFont(size);
    // The activator's font is the representative face itself, looked up by
    // file and PostScript name together; asking again by the name alone
    // could land on another file that shares the name.
    FontActivator &activator = FontActivator::shared();
    const std::optional<Font> font = activator.font(family->representative(), size);
    if (font)
        return *font;
    // Still loading: nothing is laid over until it has, never another font
    // in its place.
    if (activator.isLoading(family->representative().url))
        return Font();
    return systemFont(size);
}

} // namespace FamilyLookups
