#include "library/SubstyleCache.h"

#include "styles/SubstyleResolver.h"

void SubstyleCache::setResolver(const SubstyleResolver *resolver)
{
    m_resolver = resolver;
    clear();
}

SubstyleCache::Entry &SubstyleCache::entry(const FontFamily &family) const
{
    Entry &cached = m_entries[family.faces.constData()];
    if (cached.id != family.id || cached.faces.constData() != family.faces.constData()
        || cached.faces.size() != family.faces.size())
        cached = Entry{family.id, family.faces, std::nullopt, std::nullopt};
    return cached;
}

QSet<QString> SubstyleCache::tags(const FontFamily &family) const
{
    if (!m_resolver)
        return {};
    Entry &cached = entry(family);
    if (!cached.tags)
        cached.tags = m_resolver->tags(family);
    return *cached.tags;
}

std::optional<StyleClass> SubstyleCache::userStyleClass(const FontFamily &family) const
{
    // Most users force no class at all: then there is nothing to look up.
    if (!m_resolver || m_resolver->overrides().isEmpty())
        return std::nullopt;
    Entry &cached = entry(family);
    if (!cached.style)
        cached.style = m_resolver->userStyleClass(family);
    return *cached.style;
}

const QList<std::pair<QSet<QString>, int>> &SubstyleCache::tagSets(const QList<FontFamily> &families) const
{
    if (!m_tagSets || m_tagSetFamilies.constData() != families.constData() || m_tagSetFamilies.size() != families.size()) {
        QHash<QSet<QString>, int> counts;
        for (const FontFamily &family : families)
            ++counts[tags(family)];
        QList<std::pair<QSet<QString>, int>> sets;
        sets.reserve(counts.size());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            sets.append({it.key(), it.value()});
        m_tagSetFamilies = families;
        m_tagSets = std::move(sets);
    }
    return *m_tagSets;
}

void SubstyleCache::insert(const FontFamily &family, const QSet<QString> &tags,
                           const std::optional<std::optional<StyleClass>> &style)
{
    m_entries.insert(family.faces.constData(), Entry{family.id, family.faces, tags, style});
}

void SubstyleCache::clear()
{
    m_entries.clear();
    m_tagSets.reset();
    m_tagSetFamilies.clear();
}

void SubstyleCache::prune()
{
    m_entries.removeIf([](const QHash<const FontRecord *, Entry>::iterator &it) { return it->faces.isDetached(); });
}

void SubstyleCache::exchange(SubstyleCache &other)
{
    m_entries.swap(other.m_entries);
    std::swap(m_tagSetFamilies, other.m_tagSetFamilies);
    std::swap(m_tagSets, other.m_tagSets);
    m_tagSets.reset();
}
