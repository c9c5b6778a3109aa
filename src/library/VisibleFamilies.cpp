#include "library/VisibleFamilies.h"

#include "library/FamilyBuilder.h"
#include "library/SeededGenerator.h"
#include "platform/DataPaths.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <vector>

namespace VisibleFamilies {

namespace {

template <typename Keep>
QList<FontFamily> kept(const QList<FontFamily> &families, Keep keep)
{
    // Nothing left out: the list itself, so whoever compares the result
    // with the list it came from (the browser, at every keystroke of a
    // search) finds the same storage at once instead of comparing each
    // family. Nothing is copied before the first family left out: copying
    // tens of thousands of families only to drop the copy cost more than
    // the test of each.
    auto firstOut = families.cbegin();
    while (firstOut != families.cend() && keep(*firstOut))
        ++firstOut;
    if (firstOut == families.cend())
        return families;
    QList<FontFamily> result;
    result.reserve(families.size());
    for (auto it = families.cbegin(); it != firstOut; ++it)
        result.append(*it);
    for (auto it = firstOut + 1; it != families.cend(); ++it) {
        if (keep(*it))
            result.append(*it);
    }
    return result;
}

StyleClass styleOf(const Input &input, const FontFamily &family)
{
    return input.styleOf ? input.styleOf(family) : family.styleClass(StyleSource::smart);
}

QSet<QString> tagsOf(const Input &input, const FontFamily &family)
{
    return input.tagsOf ? input.tagsOf(family) : QSet<QString>();
}

// Case-insensitive containment in the user's locale: both texts lower-cased
// by the locale's rules, then compared ignoring case. Lower-casing every
// style name of every family on each keystroke is what makes a search slow,
// so plain ASCII texts skip it where the locale lower-cases ASCII the plain
// way (all but Turkish and Azerbaijani, whose "I" is a dotless ı): there
// the case-insensitive comparison alone gives the same answer, and with an
// ASCII text searched for it is plain ASCII folding. (A non-ASCII text can
// still fold onto ASCII, as "ſ" onto "s", so it keeps Qt's comparison.)
class Needle
{
public:
    explicit Needle(const QString &text)
        : m_lowered(m_locale.toLower(text)),
          m_asciiFastPath(m_locale.language() != QLocale::Turkish && m_locale.language() != QLocale::Azerbaijani),
          m_asciiNeedle(m_asciiFastPath && QtPrivate::isAscii(QStringView(m_lowered)))
    {
    }

    bool isIn(const QString &haystack) const
    {
        if (m_asciiFastPath && QtPrivate::isAscii(QStringView(haystack)))
            return m_asciiNeedle ? isInAscii(haystack) : haystack.contains(m_lowered, Qt::CaseInsensitive);
        return m_locale.toLower(haystack).contains(m_lowered, Qt::CaseInsensitive);
    }

private:
    static char16_t asciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; }

    bool isInAscii(QStringView haystack) const
    {
        const char16_t *needle = reinterpret_cast<const char16_t *>(m_lowered.utf16());
        const qsizetype length = m_lowered.size();
        if (length == 0)
            return true;
        const char16_t *text = reinterpret_cast<const char16_t *>(haystack.utf16());
        for (qsizetype at = 0, last = haystack.size() - length; at <= last; ++at) {
            if (asciiLower(text[at]) != needle[0])
                continue;
            qsizetype matched = 1;
            while (matched < length && asciiLower(text[at + matched]) == needle[matched])
                ++matched;
            if (matched == length)
                return true;
        }
        return false;
    }

    const QLocale m_locale;
    const QString m_lowered;
    const bool m_asciiFastPath;
    const bool m_asciiNeedle;
};

// Stable sort by a number (larger first); runs of equal numbers end up in
// the localized name order. The lists come in family order already, so the
// runs are normally in that order and only checked; a run that is not is
// sorted by collation keys.
void sortByNumberThenName(QList<FontFamily> &families, const std::function<qint64(const FontFamily &)> &number)
{
    const qsizetype n = families.size();
    struct Entry
    {
        qint64 key;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i)
        entries.push_back(Entry{number(families.at(i)), i});
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.key > b.key; });

    QCollator &collator = FamilyBuilder::collator();
    auto nameOf = [&](const Entry &e) -> const QString & { return families.at(e.index).name; };
    for (auto runStart = entries.begin(); runStart != entries.end();) {
        auto runEnd = std::find_if(runStart, entries.end(), [&](const Entry &e) { return e.key != runStart->key; });
        bool inOrder = true;
        for (auto it = runStart; it + 1 < runEnd; ++it) {
            if (collator.compare(nameOf(*it), nameOf(*(it + 1))) > 0) {
                inOrder = false;
                break;
            }
        }
        if (!inOrder) {
            std::vector<std::pair<QCollatorSortKey, qsizetype>> keyed;
            keyed.reserve(size_t(runEnd - runStart));
            for (auto it = runStart; it != runEnd; ++it)
                keyed.emplace_back(collator.sortKey(nameOf(*it)), it->index);
            std::stable_sort(keyed.begin(), keyed.end(),
                             [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
            auto out = runStart;
            for (const auto &k : keyed)
                (out++)->index = k.second;
        }
        runStart = runEnd;
    }

    QList<FontFamily> ordered;
    ordered.reserve(n);
    for (const Entry &e : entries)
        ordered.append(families.at(e.index));
    families = std::move(ordered);
}

} // namespace

QString designer(const FontFamily &family)
{
    // Asked of every family at every keystroke of a search: no copy of the face.
    const FontRecord *representative = family.representativeFace();
    return !representative || representative->designer.isEmpty() ? unknownDesigner : representative->designer;
}

bool hasScript(const FontFamily &family, Script script)
{
    return std::any_of(family.faces.cbegin(), family.faces.cend(),
                       [script](const FontRecord &face) { return face.scripts.contains(script); });
}

bool lives(const FontFamily &family, const QString &folder)
{
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return std::any_of(family.faces.cbegin(), family.faces.cend(),
                       [&prefix](const FontRecord &face) { return face.url.startsWith(prefix); });
}

bool isDuplicate(const FontFamily &family)
{
    const QList<FontRecord> &faces = family.faces;
    if (faces.size() < 2)
        return false;
    bool variable = false;
    bool fixed = false;
    for (const FontRecord &face : faces)
        (face.axes.isEmpty() ? fixed : variable) = true;
    if (variable && fixed)
        return true;
    // Families are small: comparing pairs beats building a set of
    // lower-cased names, and plain ASCII names (nearly all) compare without
    // lower-casing anything.
    auto same = [](const QString &a, const QString &b) {
        if (QtPrivate::isAscii(QStringView(a)) && QtPrivate::isAscii(QStringView(b)))
            return a.size() == b.size() && a.compare(b, Qt::CaseInsensitive) == 0;
        return a.toLower() == b.toLower();
    };
    if (faces.size() > 32) {
        QSet<QString> styles;
        for (const FontRecord &face : faces) {
            const QString style = face.styleName.toLower();
            if (styles.contains(style))
                return true;
            styles.insert(style);
        }
        return false;
    }
    for (qsizetype i = 0; i < faces.size(); ++i) {
        for (qsizetype j = i + 1; j < faces.size(); ++j) {
            if (same(faces.at(i).styleName, faces.at(j).styleName))
                return true;
        }
    }
    return false;
}

bool matchesSubstyle(const FontFamily &family, const QSet<QString> &tags, const QString &filter)
{
    if (filter == uncategorized)
        return tags.isEmpty() && hasScript(family, Script::latin);
    return tags.contains(filter);
}

QList<FontFamily> scoped(const SidebarSelection &activeScope, const Input &input)
{
    switch (activeScope.kind()) {
    case SidebarSelection::Kind::builtIn:
        return input.familiesByScope.value(LibraryScope::builtIn(activeScope.builtInLocation()));
    case SidebarSelection::Kind::source:
        return input.familiesByScope.value(LibraryScope::source(activeScope.uuid()));
    case SidebarSelection::Kind::subfolder: {
        const QString path = activeScope.text();
        const QList<FontFamily> *from = &input.allFamilies;
        // Whole components: "/u/Fonts Old/sub" is not inside "/u/Fonts".
        const auto owner = std::find_if(input.sources.cbegin(), input.sources.cend(), [&path](const FontSource &source) {
            return path == source.url || DataPaths::isUnder(path, source.url);
        });
        if (owner != input.sources.cend()) {
            const auto it = input.familiesByScope.constFind(LibraryScope::source(owner->id));
            if (it != input.familiesByScope.cend())
                from = &*it;
        }
        return kept(*from, [&path](const FontFamily &family) { return lives(family, path); });
    }
    default:
        return input.allFamilies;
    }
}

QList<FontFamily> refined(const QList<FontFamily> &families, const SidebarSelection &selection, const Input &input)
{
    switch (selection.kind()) {
    case SidebarSelection::Kind::all:
    case SidebarSelection::Kind::builtIn:
    case SidebarSelection::Kind::source:
        return families;
    case SidebarSelection::Kind::subfolder: {
        const QString path = selection.text();
        return kept(families, [&path](const FontFamily &family) { return lives(family, path); });
    }
    case SidebarSelection::Kind::language: {
        const Script script = selection.script();
        return kept(families, [script](const FontFamily &family) { return hasScript(family, script); });
    }
    case SidebarSelection::Kind::designer: {
        const QString name = selection.text();
        return kept(families, [&name](const FontFamily &family) { return designer(family) == name; });
    }
    case SidebarSelection::Kind::license: {
        const License license = selection.licenseValue();
        return kept(families, [license](const FontFamily &family) { return family.license() == license; });
    }
    case SidebarSelection::Kind::style: {
        const StyleClass style = selection.styleClass();
        return kept(families, [&](const FontFamily &family) { return styleOf(input, family) == style; });
    }
    case SidebarSelection::Kind::smart: {
        const auto collection = std::find_if(input.collections.cbegin(), input.collections.cend(),
                                             [&](const SmartCollection &c) { return c.id == selection.uuid(); });
        if (collection == input.collections.cend())
            return {};
        return kept(families, [&](const FontFamily &family) { return collection->matches(family); });
    }
    case SidebarSelection::Kind::starred:
        return kept(input.allFamilies, [&](const FontFamily &family) { return input.starred.contains(family.id); });
    case SidebarSelection::Kind::duplicates:
        return kept(input.allFamilies, isDuplicate);
    }
    return families;
}

QList<FontFamily> filtered(const QList<FontFamily> &families, const Filters &filters, const Input &input)
{
    if (filters.isEmpty())
        return families;
    return kept(families, [&](const FontFamily &family) {
        if (filters.script && !hasScript(family, *filters.script))
            return false;
        if (filters.style && styleOf(input, family) != *filters.style)
            return false;
        if (filters.designer && designer(family) != *filters.designer)
            return false;
        if (filters.license && family.license() != *filters.license)
            return false;
        if (filters.substyle && !matchesSubstyle(family, tagsOf(input, family), *filters.substyle))
            return false;
        return true;
    });
}

QList<FontFamily> searched(const QList<FontFamily> &families, const QString &searchText)
{
    const QString text = SmartCollection::trimmedOfSpacesAndTabs(searchText);
    if (text.isEmpty())
        return families;
    const Needle needle(text);
    return kept(families, [&needle](const FontFamily &family) {
        if (needle.isIn(family.name) || needle.isIn(designer(family)))
            return true;
        return std::any_of(family.faces.cbegin(), family.faces.cend(),
                           [&needle](const FontRecord &face) { return needle.isIn(face.styleName); });
    });
}

void sort(QList<FontFamily> &families, LibrarySortOrder order, quint64 shuffleSeed)
{
    switch (order.value()) {
    case LibrarySortOrder::name:
        return;
    case LibrarySortOrder::added:
        sortByNumberThenName(families, [](const FontFamily &f) { return f.newestFileDate.toMSecsSinceEpoch(); });
        return;
    case LibrarySortOrder::styles:
        sortByNumberThenName(families, [](const FontFamily &f) { return qint64(f.faces.size()); });
        return;
    case LibrarySortOrder::shuffle: {
        SeededGenerator generator(shuffleSeed);
        generator.shuffle(families);
        return;
    }
    }
}

QList<FontFamily> compute(const Query &query, const Input &input)
{
    QList<FontFamily> families = scoped(query.activeScope, input);
    families = refined(families, query.selection, input);
    families = filtered(families, query.filters, input);
    families = searched(families, query.searchText);
    sort(families, query.sortOrder, query.shuffleSeed);
    return families;
}

int faceCount(const QList<FontFamily> &families)
{
    qsizetype count = 0;
    for (const FontFamily &family : families)
        count += family.faces.size();
    return int(count);
}

} // namespace VisibleFamilies
