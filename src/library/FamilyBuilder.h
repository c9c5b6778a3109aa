// FamilyBuilder: turns the faces of the scanned locations into families:
// the face order within a family, the family order, merging of families
// that a foundry split by style words ("Foo Bold" + "Foo Light" -> "Foo"),
// and the pooled list over all locations.
//
// The family order is a strict weak ordering, as sorting needs: names by
// the localized collation (numeric, so "Font 2" before "Font 10", letter
// case ignored), ties by code points, then a static family before a
// variable one of the same name. Both sorts are stable.
//
// Stateless functions on values; any thread (each thread uses its own
// collator; the C locale collates as English).
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontRecord.h"
#include "library/LibraryScope.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

class QCollator;

namespace FamilyBuilder {

// Family key -> faces of that key.
using FaceMap = QHash<QString, QList<FontRecord>>;
// Family key -> newest file date of its faces.
using DateMap = QHash<QString, QDateTime>;

// The face order: normal width first, then widths ever farther from normal
// (the narrower first at equal distance); lower weight; upright before
// italic; style names in code-point order.
bool faceLessThan(const FontRecord &a, const FontRecord &b);
void sortFaces(QList<FontRecord> &faces);

// This thread's collator for family names: the default locale, numeric,
// case-insensitive.
QCollator &collator();
// The family order (see above).
bool familyLessThan(const FontFamily &a, const FontFamily &b);
void sortFamilies(QList<FontFamily> &families);

// The families of one face map in family order: repeated face ids dropped,
// the name taken from the first face, faces sorted unless already sorted,
// the date from `dates` (distant past when absent).
QList<FontFamily> sortedFamilies(const FaceMap &faces, const DateMap &dates, bool facesAlreadySorted);

// The families of several locations pooled by key: a face reached through
// two locations counts once, and a key's date is the newest of all.
QList<FontFamily> pool(const QList<FaceMap> &faces, const QList<DateMap> &dates);

// One location's faces and dates re-keyed by their base family names.
struct Merged
{
    FaceMap faces;
    DateMap dates;
};
Merged mergeSplitFamilies(const FaceMap &faces, const DateMap &dates);

// What a build made of one location, kept for the next build: a location
// whose faces and dates are still the very maps it was made from (shared
// data, not merely equal) is taken over as it is. With a thousand folders
// finishing their scans one after another, building every location again
// at each finish made a start cost the square of the folders.
struct ScopeBuild
{
    // The input it was made from, held so that the data stay the same.
    FaceMap facesIn;
    DateMap datesIn;
    bool mergesSplitFamilies = true;
    // The faces and dates as the pool takes them (split families merged,
    // repeated ids dropped), and the location's families.
    FaceMap faces;
    DateMap dates;
    QList<FontFamily> families;
};

struct Input
{
    QHash<LibraryScope, FaceMap> faces;
    QHash<LibraryScope, DateMap> dates;
    bool mergesSplitFamilies = true;
    bool includesSystemFonts = true;
    // An earlier build's Output::scopes; empty builds every location.
    QHash<LibraryScope, ScopeBuild> known;
};

struct Output
{
    // Every location of the input, the system location included.
    QHash<LibraryScope, QList<FontFamily>> familiesByScope;
    // The pooled families, without the system location when it is excluded.
    QList<FontFamily> allFamilies;
    // What was made of each location of the input, for the next build.
    QHash<LibraryScope, ScopeBuild> scopes;
};

// How many pool threads to ask to help with per-family work over this many
// faces (Tasks::share): none for a small build.
int helpersFor(qsizetype faces);

// The whole build, as the library runs it in the background.
Output build(Input input);

} // namespace FamilyBuilder
