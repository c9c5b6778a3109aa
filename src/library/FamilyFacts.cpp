#include "library/FamilyFacts.h"

#include "library/VisibleFamilies.h"

#include <algorithm>

namespace {

// What follows the file name's last dot; nothing for a name without one or
// a name that only begins with one (".hidden"). Read from the end: the
// extension is a few characters, the path before it many.
QStringView extensionOf(const QString &path)
{
    const QChar *begin = path.constData();
    for (const QChar *at = begin + path.size(); at != begin; --at) {
        const QChar c = at[-1];
        if (c == QLatin1Char('/'))
            return {};
        if (c == QLatin1Char('.')) {
            const qsizetype dot = at - 1 - begin;
            if (dot == 0 || path.at(dot - 1) == QLatin1Char('/'))
                return {};
            return QStringView(path).mid(dot + 1);
        }
    }
    return {};
}

} // namespace

FamilyFacts FamilyFacts::of(const FontFamily &family)
{
    FamilyFacts facts;
    // Faces of one family mostly cover the same scripts and share one
    // extension: a set equal to the previous face's adds nothing.
    const QSet<Script> *previous = nullptr;
    QStringView previousExtension;
    bool first = true;
    for (const FontRecord &face : family.faces) {
        if (!previous || face.scripts.size() != previous->size() || face.scripts != *previous) {
            for (Script script : face.scripts)
                facts.scripts |= 1u << script.value();
        }
        previous = &face.scripts;

        const QStringView extension = extensionOf(face.url);
        if (first || extension != previousExtension) {
            QString format = extension.toString().toUpper();
            if (!facts.formats.contains(format))
                facts.formats.append(std::move(format));
        }
        previousExtension = extension;
        first = false;
    }
    const FontRecord representative = family.representative();
    facts.designer = representative.designer.isEmpty() ? VisibleFamilies::unknownDesigner : representative.designer;
    facts.designerHash = qHash(facts.designer);
    facts.license = family.license();
    facts.styleFromFile = representative.styleFromFile;
    facts.styleSmart = representative.styleSmart;
    facts.duplicate = VisibleFamilies::isDuplicate(family);
    return facts;
}

const FamilyFacts &FamilyFactsCache::facts(const FontFamily &family) const
{
    // A hit writes nothing, so a copy handed to a background task stays
    // shared with this one (no copy of every entry on either side).
    const auto found = std::as_const(m_entries).constFind(family.faces.constData());
    if (found != m_entries.cend() && found->id == family.id && found->faces.constData() == family.faces.constData()
        && found->faces.size() == family.faces.size())
        return found->facts;
    Entry &cached = m_entries[family.faces.constData()];
    if (cached.id != family.id || cached.faces.constData() != family.faces.constData()
        || cached.faces.size() != family.faces.size())
        cached = Entry{family.id, family.faces, FamilyFacts::of(family)};
    return cached.facts;
}

void FamilyFactsCache::insert(const FontFamily &family, const FamilyFacts &facts)
{
    m_entries.insert(family.faces.constData(), Entry{family.id, family.faces, facts});
}

void FamilyFactsCache::prune()
{
    m_entries.removeIf([](const QHash<const FontRecord *, Entry>::iterator &it) { return it->faces.isDetached(); });
}

void FamilyFactsCache::clear()
{
    m_entries.clear();
}
