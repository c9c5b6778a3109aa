// SubstyleCache: the substyle resolver's answers per family (its tags and
// the class the user forced on it), remembered between the library's
// queries. Asking the resolver costs microseconds per family (name keys,
// style-word scans); the facet lists, the substyle filter and the related
// tags of every card drawn ask for thousands of families at a time.
//
// An answer is reused for a family with the same id whose faces are the
// very list it was computed for (shared storage, so equal content), since
// the resolver's answer depends only on the family's key and faces. Entries
// are filed by that storage, so a location's family and the pooled family
// of the same id (which may hold more faces) keep an entry each. clear()
// forgets everything: call it whenever the resolver's answers may have
// changed (its tagsChanged(), emitted for new verdicts and for user
// corrections). prune() lets go of the face lists nobody else holds any
// more: call it after the families were rebuilt.
//
// Owned by the Library next to its resolver. Main thread only, like the resolver.
#pragma once

#include "fontfiles/FontFamily.h"
#include "styles/StyleClass.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

class SubstyleResolver;

class SubstyleCache
{
public:
    // The resolver must outlive the cache; null answers as if it knew nothing.
    explicit SubstyleCache(const SubstyleResolver *resolver = nullptr) : m_resolver(resolver) {}

    void setResolver(const SubstyleResolver *resolver);

    // SubstyleResolver::tags().
    QSet<QString> tags(const FontFamily &family) const;
    // SubstyleResolver::userStyleClass().
    std::optional<StyleClass> userStyleClass(const FontFamily &family) const;
    // Every distinct tag set among the families with the number of families
    // carrying it; kept for the last list asked about (the same storage)
    // until clear().
    const QList<std::pair<QSet<QString>, int>> &tagSets(const QList<FontFamily> &families) const;

    const SubstyleResolver *resolver() const { return m_resolver; }

    // Files answers worked out elsewhere (another thread, from the
    // resolver's answers as they are now) for the family; `style` none
    // when it was not asked.
    void insert(const FontFamily &family, const QSet<QString> &tags,
                const std::optional<std::optional<StyleClass>> &style);

    void clear();
    void prune();
    // Trades answers with `other` (filled through insert() on another
    // thread, from the resolver's answers as they are now); the old ones,
    // and the list the tag sets were counted over, leave with `other`.
    void exchange(SubstyleCache &other);

private:
    struct Entry
    {
        QString id;
        // Holds the storage the entry is filed under, so it cannot be
        // reused by another list while the entry lives.
        QList<FontRecord> faces;
        std::optional<QSet<QString>> tags;
        // Outer: whether it was asked for.
        std::optional<std::optional<StyleClass>> style;
    };
    Entry &entry(const FontFamily &family) const;

    const SubstyleResolver *m_resolver;
    mutable QHash<const FontRecord *, Entry> m_entries;
    // The list the tag sets were counted over (held, so its storage stays
    // its own), and the sets; none until asked.
    mutable QList<FontFamily> m_tagSetFamilies;
    mutable std::optional<QList<std::pair<QSet<QString>, int>>> m_tagSets;
};
