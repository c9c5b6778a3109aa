#include "library/FamilyBuilder.h"

#include "fontfiles/FamilyNameSplitting.h"

#include <QCollator>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace FamilyBuilder {

bool faceLessThan(const FontRecord &a, const FontRecord &b)
{
    if (a.width != b.width) {
        const double da = std::abs(a.width), db = std::abs(b.width);
        if (da == db)
            return a.width < b.width;
        return da < db;
    }
    if (a.weight != b.weight)
        return a.weight < b.weight;
    if (a.isItalic != b.isItalic)
        return !a.isItalic;
    // Equal style names are nearly always one shared text, and a font found
    // in several folders ties with itself up to here: comparing the texts
    // was most of the sorting after a scan.
    if (a.styleName.constData() == b.styleName.constData() && a.styleName.size() == b.styleName.size())
        return false;
    return a.styleName < b.styleName;
}

void sortFaces(QList<FontRecord> &faces)
{
    // Sorted lists are common (the scan sorts them) and sorting a shared
    // list would copy every record first.
    if (std::is_sorted(faces.cbegin(), faces.cend(), faceLessThan))
        return;
    // The places are sorted, not the records: sorting records moved each of
    // them once per merge pass, through a buffer as large as the list, and
    // a scan of tens of thousands of faces sorts nearly all of them. Each
    // record now moves once, into a list of exactly its family's size.
    std::vector<qsizetype> order(size_t(faces.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&faces](qsizetype a, qsizetype b) { return faceLessThan(faces.at(a), faces.at(b)); });
    QList<FontRecord> sorted;
    sorted.reserve(faces.size());
    if (faces.isDetached()) {
        for (const qsizetype i : order)
            sorted.append(std::move(faces[i]));
    } else {
        for (const qsizetype i : order)
            sorted.append(faces.at(i));
    }
    faces = std::move(sorted);
}

QCollator &collator()
{
    thread_local QCollator instance = [] {
        // The C locale collates by code points only, without numeric mode:
        // fall back to English collation rules there.
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : QLocale();
        QCollator c{locale};
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return instance;
}

bool familyLessThan(const FontFamily &a, const FontFamily &b)
{
    const int byCollation = collator().compare(a.name, b.name);
    if (byCollation != 0)
        return byCollation < 0;
    const int byCodePoints = QString::compare(a.name, b.name);
    if (byCodePoints != 0)
        return byCodePoints < 0;
    return !a.isVariable() && b.isVariable();
}

void sortFamilies(QList<FontFamily> &families)
{
    // Collation keys once per family: comparing keys is far cheaper than
    // collating the names again in every comparison.
    struct Entry
    {
        QCollatorSortKey key;
        qsizetype index;
        bool variable;
    };
    QCollator &c = collator();
    std::vector<Entry> entries;
    entries.reserve(families.size());
    for (qsizetype i = 0; i < families.size(); ++i)
        entries.push_back(Entry{c.sortKey(families.at(i).name), i, families.at(i).isVariable()});
    std::stable_sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        const int byCollation = a.key.compare(b.key);
        if (byCollation != 0)
            return byCollation < 0;
        const int byCodePoints = QString::compare(families.at(a.index).name, families.at(b.index).name);
        if (byCodePoints != 0)
            return byCodePoints < 0;
        return !a.variable && b.variable;
    });
    QList<FontFamily> sorted;
    sorted.reserve(families.size());
    for (const Entry &entry : entries)
        sorted.append(std::move(families[entry.index]));
    families = std::move(sorted);
}

namespace {

// The hashes of a family's face ids; one buffer serves family after family.
using IdHashes = std::vector<size_t>;

// The faces in order, each id once. Copies nothing unless an id repeats.
// Nearly every family has no repeat, and a set of its ids (an allocation
// and a reference per face) was most of a build: distinct hashes prove the
// ids distinct, and only a family where two hashes meet is looked at id by id.
QList<FontRecord> withoutRepeatedIds(const QList<FontRecord> &faces, IdHashes &hashes)
{
    if (faces.size() < 2)
        return faces;
    hashes.clear();
    hashes.reserve(size_t(faces.size()));
    for (const FontRecord &face : faces)
        hashes.push_back(qHash(face.id));
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.cbegin(), hashes.cend()) == hashes.cend())
        return faces;

    QSet<QString> seen;
    seen.reserve(faces.size());
    qsizetype firstRepeat = -1;
    for (qsizetype i = 0; i < faces.size() && firstRepeat < 0; ++i) {
        const qsizetype before = seen.size();
        seen.insert(faces.at(i).id);
        if (seen.size() == before)
            firstRepeat = i;
    }
    if (firstRepeat < 0)
        return faces;
    QList<FontRecord> kept = faces.mid(0, firstRepeat);
    for (qsizetype i = firstRepeat + 1; i < faces.size(); ++i) {
        const qsizetype before = seen.size();
        seen.insert(faces.at(i).id);
        if (seen.size() != before)
            kept.append(faces.at(i));
    }
    return kept;
}

const QDateTime &distantPast()
{
    static const QDateTime value = FontFamily::distantPast();
    return value;
}

void keepNewer(DateMap &dates, const QString &key, const QDateTime &date)
{
    auto it = dates.find(key);
    if (it == dates.end())
        dates.insert(key, std::max(date, distantPast()));
    else if (date > *it)
        *it = date;
}

} // namespace

QList<FontFamily> sortedFamilies(const FaceMap &faces, const DateMap &dates, bool facesAlreadySorted)
{
    QList<FontFamily> families;
    families.reserve(faces.size());
    IdHashes hashes;
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        FontFamily family;
        family.id = it.key();
        family.faces = withoutRepeatedIds(it.value(), hashes);
        // constFirst(): first() of the list, shared with the face map, would
        // copy every face of the family.
        family.name = family.faces.isEmpty() ? it.key() : family.faces.constFirst().familyName;
        if (!facesAlreadySorted)
            sortFaces(family.faces);
        family.newestFileDate = dates.value(it.key(), distantPast());
        families.append(std::move(family));
    }
    sortFamilies(families);
    return families;
}

QList<FontFamily> pool(const QList<FaceMap> &faces, const QList<DateMap> &dates)
{
    FaceMap pooledFaces;
    for (const FaceMap &map : faces)
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QList<FontRecord> &list = pooledFaces[it.key()];
            if (list.isEmpty())
                list = it.value();
            else
                list.append(it.value());
        }
    DateMap pooledDates;
    for (const DateMap &map : dates)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            keepNewer(pooledDates, it.key(), it.value());
    return sortedFamilies(pooledFaces, pooledDates, false);
}

Merged mergeSplitFamilies(const FaceMap &faces, const DateMap &dates)
{
    // Every face of a key shares its family name, so the name is split once
    // per key; most keys hold no style words and move over whole.
    Merged merged;
    QHash<QString, FamilyNameSplitting::Split> splits;
    auto split = [&](const QString &name) -> const FamilyNameSplitting::Split & {
        auto it = splits.find(name);
        if (it == splits.end())
            it = splits.insert(name, FamilyNameSplitting::splitStyleWords(name));
        return *it;
    };
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const FontRecord &first = it.value().first();
        if (split(first.familyName).dropped.isEmpty()) {
            const QString key = FontRecord::familyKey(first.familyName, !first.axes.isEmpty());
            QList<FontRecord> &list = merged.faces[key];
            if (list.isEmpty())
                list = it.value();
            else
                list.append(it.value());
            continue;
        }
        for (const FontRecord &face : it.value()) {
            FontRecord base = face.mergedIntoBaseFamily();
            const QString key = FontRecord::familyKey(base.familyName, !base.axes.isEmpty());
            merged.faces[key].append(std::move(base));
        }
    }
    for (auto it = merged.faces.begin(); it != merged.faces.end(); ++it)
        sortFaces(it.value());
    // A date follows its faces: to the base only when the split dropped a
    // word. Otherwise the faces keep their own name, which the base may not
    // spell alike ("Source_Code" splits to "Source Code").
    for (auto it = dates.cbegin(); it != dates.cend(); ++it) {
        const FontRecord::FamilyKeyParts parts = FontRecord::splitFamilyKey(it.key());
        const FamilyNameSplitting::Split &nameSplit = split(parts.familyName);
        keepNewer(merged.dates,
                  nameSplit.dropped.isEmpty() ? it.key() : nameSplit.base + FontRecord::familyKeySeparator + parts.kind,
                  it.value());
    }
    return merged;
}

Output build(Input input)
{
    if (input.mergesSplitFamilies) {
        for (auto it = input.faces.begin(); it != input.faces.end(); ++it) {
            Merged merged = mergeSplitFamilies(it.value(), input.dates.value(it.key()));
            it.value() = std::move(merged.faces);
            input.dates.insert(it.key(), std::move(merged.dates));
        }
    }
    Output output;
    for (auto it = input.faces.cbegin(); it != input.faces.cend(); ++it)
        output.familiesByScope.insert(it.key(), sortedFamilies(it.value(), input.dates.value(it.key()), true));
    if (!input.includesSystemFonts) {
        input.faces.remove(LibraryScope::builtIn(BuiltInLibrary::system));
        input.dates.remove(LibraryScope::builtIn(BuiltInLibrary::system));
    }
    output.allFamilies = pool(input.faces.values(), input.dates.values());
    return output;
}

} // namespace FamilyBuilder
