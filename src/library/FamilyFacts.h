// FamilyFacts: what the facet lists, the style class and the duplicate test
// read from a family's faces (its scripts, its representative's designer
// and classes, its licence, its file formats), worked out in one pass.
// FamilyFactsCache keeps them per family: the facet lists are recomputed
// on every change of location, style source or facet order, and walking
// every face of thousands of families each time (a set of scripts per face,
// an extension per file, a representative per family) cost more than a
// frame.
//
// FamilyFacts is a plain value; any thread. A cache belongs to one thread
// (the library's is the main thread's). Facts are reused for a family with
// the same id whose faces are the very list they were worked out for
// (shared storage, so equal content); prune() lets go of lists nobody else
// holds any more.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/License.h"
#include "fontfiles/Script.h"
#include "styles/StyleClass.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

struct FamilyFacts
{
    // One bit per Script value, set when any face covers it.
    quint32 scripts = 0;
    // The representative's designer; "Unknown" when it has none.
    QString designer;
    // qHash(designer), worked out with the rest: the facets count designers
    // over thousands of families at every refresh.
    size_t designerHash = 0;
    License license;
    // The representative's two classes.
    StyleClass styleFromFile;
    StyleClass styleSmart;
    // The distinct upper-cased extensions of the faces' files.
    QStringList formats;
    // VisibleFamilies::isDuplicate().
    bool duplicate = false;

    static FamilyFacts of(const FontFamily &family);

    bool hasScript(Script script) const { return scripts & (1u << script.value()); }
    StyleClass styleClass(StyleSource source) const { return source == StyleSource::smart ? styleSmart : styleFromFile; }
};

class FamilyFactsCache
{
public:
    const FamilyFacts &facts(const FontFamily &family) const;
    // Files facts worked out elsewhere (another thread) for the family.
    void insert(const FontFamily &family, const FamilyFacts &facts);
    void prune();
    void clear();
    // Trades entries with `other`: a cache filled on another thread takes
    // this one's place, and the old entries leave with `other` (to be freed
    // where it is, not here).
    void exchange(FamilyFactsCache &other) { m_entries.swap(other.m_entries); }

private:
    struct Entry
    {
        QString id;
        // Holds the storage the entry is filed under.
        QList<FontRecord> faces;
        FamilyFacts facts;
    };
    mutable QHash<const FontRecord *, Entry> m_entries;
};
