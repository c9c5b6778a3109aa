#include "library/FamilyBuilder.h"

#include "fontfiles/FamilyNameSplitting.h"
#include "platform/Tasks.h"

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
        // A collator opens on its first use, and the first in the process
        // loads the collation data: milliseconds that would otherwise fall on
        // the first build with families in it, which the window waits for.
        // The builds of locations with few or no fonts come earlier.
        c.sortKey(QString());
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

namespace {

// Collation keys by family name, for the sorts of one build: a location's
// families and the pooled ones are mostly the same names.
using SortKeys = QHash<QString, QCollatorSortKey>;

void sortFamilies(QList<FontFamily> &families, SortKeys *known)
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
    auto keyOf = [&](const QString &name) {
        if (!known)
            return c.sortKey(name);
        auto it = known->constFind(name);
        if (it == known->cend())
            it = known->insert(name, c.sortKey(name));
        return *it;
    };
    std::vector<Entry> entries;
    entries.reserve(families.size());
    for (qsizetype i = 0; i < families.size(); ++i)
        entries.push_back(Entry{keyOf(families.at(i).name), i, families.at(i).isVariable()});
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

} // namespace

void sortFamilies(QList<FontFamily> &families)
{
    sortFamilies(families, nullptr);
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
    // Any seed but zero: Qt hashes with its fast AES hash only when seeded,
    // and with a far slower one otherwise.
    constexpr size_t seed = 0x9e3779b97f4a7c15u;
    for (const FontRecord &face : faces)
        hashes.push_back(qHash(face.id, seed));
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

namespace {

// The families of one face map in family order. `checksRepeats` says which
// keys' lists may hold an id more than once; the others are taken as they are.
template <typename ChecksRepeats>
QList<FontFamily> familiesOf(const FaceMap &faces, const DateMap &dates, bool facesAlreadySorted,
                             ChecksRepeats checksRepeats, SortKeys *sortKeys)
{
    QList<FontFamily> families;
    families.reserve(faces.size());
    IdHashes hashes;
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        FontFamily family;
        family.id = it.key();
        family.faces = checksRepeats(it.key()) ? withoutRepeatedIds(it.value(), hashes) : it.value();
        // constFirst(): first() of the list, shared with the face map, would
        // copy every face of the family.
        family.name = family.faces.isEmpty() ? it.key() : family.faces.constFirst().familyName;
        if (!facesAlreadySorted)
            sortFaces(family.faces);
        family.newestFileDate = dates.value(it.key(), distantPast());
        families.append(std::move(family));
    }
    sortFamilies(families, sortKeys);
    return families;
}

// pool(); with `listsHoldEachIdOnce`, repeats are looked for only where a key
// joins lists of several maps.
QList<FontFamily> pooled(const QList<FaceMap> &faces, const QList<DateMap> &dates, bool listsHoldEachIdOnce,
                         SortKeys *sortKeys)
{
    FaceMap pooledFaces;
    QSet<QString> joined;
    for (const FaceMap &map : faces)
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            QList<FontRecord> &list = pooledFaces[it.key()];
            if (list.isEmpty()) {
                list = it.value();
            } else {
                list.append(it.value());
                joined.insert(it.key());
            }
        }
    DateMap pooledDates;
    for (const DateMap &map : dates)
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            keepNewer(pooledDates, it.key(), it.value());
    return familiesOf(
        pooledFaces, pooledDates, false,
        [&](const QString &key) { return !listsHoldEachIdOnce || joined.contains(key); }, sortKeys);
}

} // namespace

int helpersFor(qsizetype faces)
{
    // Below a few thousand faces the helpers would cost more than they save.
    return faces >= 4000 ? Tasks::helperCount(3) : 0;
}

namespace {

// Drops repeated ids from every list of the maps, the lists shared out over
// a few threads: hashing every id of tens of thousands of faces, each a text
// of its own far from the others in memory, was a large part of a build.
void dropRepeatedIds(QHash<LibraryScope, FaceMap> &faces)
{
    std::vector<QList<FontRecord> *> lists;
    qsizetype total = 0;
    for (FaceMap &map : faces)
        for (QList<FontRecord> &list : map) {
            if (list.size() < 2)
                continue;
            lists.push_back(&list);
            total += list.size();
        }
    Tasks::share(qsizetype(lists.size()), helpersFor(total), [&lists](qsizetype i) {
        IdHashes hashes;
        QList<FontRecord> &list = *lists[size_t(i)];
        list = withoutRepeatedIds(list, hashes);
    });
}

} // namespace

QList<FontFamily> sortedFamilies(const FaceMap &faces, const DateMap &dates, bool facesAlreadySorted)
{
    return familiesOf(faces, dates, facesAlreadySorted, [](const QString &) { return true; }, nullptr);
}

QList<FontFamily> pool(const QList<FaceMap> &faces, const QList<DateMap> &dates)
{
    return pooled(faces, dates, false, nullptr);
}

Merged mergeSplitFamilies(const FaceMap &faces, const DateMap &dates)
{
    // Every face of a key shares its family name, so the name is split once
    // per key; most keys hold no style words and move over whole. Splitting
    // the names of thousands of keys and renaming the faces of split ones
    // is shared over a few threads, key by key; the merged map is then put
    // together here in the keys' order, as one pass over them would.
    struct KeyWork
    {
        FaceMap::const_iterator entry;
        FamilyNameSplitting::Split split;
        // When the split dropped words: the renamed faces, in runs of one key.
        std::vector<std::pair<QString, QList<FontRecord>>> runs;
    };
    std::vector<KeyWork> work;
    work.reserve(size_t(faces.size()));
    qsizetype total = 0;
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        work.push_back(KeyWork{it, {}, {}});
        total += it.value().size();
    }
    Tasks::share(qsizetype(work.size()), helpersFor(total), [&work](qsizetype i) {
        KeyWork &key = work[size_t(i)];
        const QList<FontRecord> &list = key.entry.value();
        key.split = FamilyNameSplitting::splitStyleWords(list.constFirst().familyName);
        if (key.split.dropped.isEmpty())
            return;
        // What a face becomes depends on its family and style names alone,
        // and copies of one font in many folders sort next to each other:
        // the face before gives the names (and key) again without splitting.
        const FontRecord *previous = nullptr;
        QString baseFamily, baseStyle, keyFamily;
        bool keyVariable = false;
        for (const FontRecord &face : list) {
            const bool namedAsBefore =
                previous && face.familyName == previous->familyName && face.styleName == previous->styleName;
            FontRecord base = namedAsBefore ? face : face.mergedIntoBaseFamily();
            if (namedAsBefore) {
                base.familyName = baseFamily;
                base.styleName = baseStyle;
            } else {
                baseFamily = base.familyName;
                baseStyle = base.styleName;
            }
            previous = &face;
            const bool variable = !base.axes.isEmpty();
            if (key.runs.empty() || variable != keyVariable || base.familyName != keyFamily) {
                keyFamily = base.familyName;
                keyVariable = variable;
                key.runs.emplace_back(FontRecord::familyKey(keyFamily, variable), QList<FontRecord>());
            }
            key.runs.back().second.append(std::move(base));
        }
    });

    Merged merged;
    QHash<QString, FamilyNameSplitting::Split> splits;
    for (KeyWork &key : work) {
        const FontRecord &first = key.entry.value().constFirst();
        splits.insert(first.familyName, key.split);
        if (key.split.dropped.isEmpty()) {
            QList<FontRecord> &list = merged.faces[FontRecord::familyKey(first.familyName, !first.axes.isEmpty())];
            if (list.isEmpty())
                list = key.entry.value();
            else
                list.append(key.entry.value());
            continue;
        }
        // A run that opens a merged list becomes it: moving its faces one by
        // one into a new list was most of putting the map together.
        for (auto &[runKey, run] : key.runs) {
            QList<FontRecord> &list = merged.faces[runKey];
            if (list.isEmpty())
                list = std::move(run);
            else
                list.append(std::move(run));
        }
    }
    work.clear();
    std::vector<QList<FontRecord> *> lists;
    lists.reserve(size_t(merged.faces.size()));
    for (QList<FontRecord> &list : merged.faces)
        lists.push_back(&list);
    Tasks::share(qsizetype(lists.size()), helpersFor(total), [&lists](qsizetype i) { sortFaces(*lists[size_t(i)]); });

    auto split = [&](const QString &name) -> const FamilyNameSplitting::Split & {
        auto it = splits.find(name);
        if (it == splits.end())
            it = splits.insert(name, FamilyNameSplitting::splitStyleWords(name));
        return *it;
    };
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
    Output output;
    // The locations whose input changed since the build that made `known`.
    QHash<LibraryScope, FaceMap> faces;
    QHash<LibraryScope, DateMap> dates;
    for (auto it = input.faces.cbegin(); it != input.faces.cend(); ++it) {
        const DateMap scopeDates = input.dates.value(it.key());
        const auto known = input.known.constFind(it.key());
        if (known != input.known.cend() && known->facesIn.isSharedWith(it.value())
            && known->datesIn.isSharedWith(scopeDates) && known->mergesSplitFamilies == input.mergesSplitFamilies) {
            output.scopes.insert(it.key(), *known);
            continue;
        }
        faces.insert(it.key(), it.value());
        dates.insert(it.key(), scopeDates);
    }
    input.known.clear();
    if (input.mergesSplitFamilies) {
        for (auto it = faces.begin(); it != faces.end(); ++it) {
            Merged merged = mergeSplitFamilies(it.value(), dates.value(it.key()));
            it.value() = std::move(merged.faces);
            dates.insert(it.key(), std::move(merged.dates));
        }
    }
    // Once for the locations and the pool alike: a list without repeats
    // pooled alone stays without them.
    dropRepeatedIds(faces);
    SortKeys sortKeys;
    for (auto it = faces.cbegin(); it != faces.cend(); ++it) {
        const DateMap &scopeDates = dates[it.key()];
        output.scopes.insert(
            it.key(), ScopeBuild{input.faces.value(it.key()), input.dates.value(it.key()), input.mergesSplitFamilies,
                                 it.value(), scopeDates,
                                 familiesOf(it.value(), scopeDates, true, [](const QString &) { return false; },
                                            &sortKeys)});
    }
    faces.clear();
    dates.clear();

    // The pool takes the locations in the input's order, as the faces of a
    // family found in several locations keep it.
    QList<FaceMap> pooledFaces;
    QList<DateMap> pooledDates;
    pooledFaces.reserve(input.faces.size());
    pooledDates.reserve(input.faces.size());
    const LibraryScope system = LibraryScope::builtIn(BuiltInLibrary::system);
    for (auto it = input.faces.cbegin(); it != input.faces.cend(); ++it) {
        const ScopeBuild &made = output.scopes[it.key()];
        output.familiesByScope.insert(it.key(), made.families);
        if (!input.includesSystemFonts && it.key() == system)
            continue;
        pooledFaces.append(made.faces);
        pooledDates.append(made.dates);
    }
    output.allFamilies = pooled(pooledFaces, pooledDates, true, &sortKeys);
    return output;
}

} // namespace FamilyBuilder
