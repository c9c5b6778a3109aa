// FamilyLookups: what the sidebar, the filter panel and the family cards
// ask about all families: the sidebar's count badges, the compare-font menu
// grouped by initial letter, a family's name by id, the tags that most
// often go with given tags, the tag vocabulary, and the font the compare
// overlay draws with.
//
// Stateless. Everything but comparisonFont() works on values on any thread
// (given tag functions that may be called there); comparisonFont() goes
// through FontActivator and so belongs on the main thread.
#pragma once

#include "fontfiles/FontFamily.h"
#include "library/FontSource.h"
#include "library/LibraryScope.h"
#include "library/SidebarSelection.h"
#include "library/SmartCollection.h"
#include "library/VisibleFamilies.h"
#include "platform/text/Font.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace FamilyLookups {

// The sidebar's badges: all, starred (present families only), duplicates,
// each built-in location and each user folder (its own families, 0 before
// its first build), each smart collection (matched over all families).
// Never a key for subfolders, languages, designers, licences or styles.
QHash<SidebarSelection, int> familyCounts(const QList<FontFamily> &allFamilies,
                                          const QHash<LibraryScope, QList<FontFamily>> &familiesByScope,
                                          const QList<FontSource> &sources, const QList<SmartCollection> &collections,
                                          const QSet<QString> &starred,
                                          const std::function<bool(const FontFamily &)> &isDuplicate = {});

struct CompareEntry
{
    QString id;
    QString name;
    bool operator==(const CompareEntry &) const = default;
};
struct CompareGroup
{
    QString letter;
    QList<CompareEntry> entries;
    bool operator==(const CompareGroup &) const = default;
};

// The group letter of a name: its first grapheme upper-cased (which may be
// longer than one character: "ß" gives "SS"), or "#" when the name is empty
// or that text does not begin with a letter (digits, punctuation, symbols).
QString groupLetter(const QString &name);
// Every family by name in the localized standard order (stable), grouped
// by letter; groups in code-point order of their letters, so "#" first and
// "É" after "Z".
QList<CompareGroup> compareGroups(const QList<FontFamily> &allFamilies);

// The name of the first family with the id; none for no id or an unknown one.
std::optional<QString> familyName(const std::optional<QString> &id, const QList<FontFamily> &allFamilies);

// The tags that occur with any of `given` (counted once per family that
// shares a tag with it), most frequent first, ties in code-point order;
// never one of `given`; at most `limit`.
QStringList relatedSubstyles(const QSet<QString> &given, int limit, const QList<FontFamily> &allFamilies,
                             const VisibleFamilies::TagFunction &tagsOf);
// Every distinct tag set of the families, with the number of families carrying it.
using TagSets = QList<std::pair<QSet<QString>, int>>;
TagSets tagSets(const QList<FontFamily> &families, const VisibleFamilies::TagFunction &tagsOf);
// The same answer from the families' tag sets (a few hundred, where the
// families are thousands).
QStringList relatedSubstyles(const QSet<QString> &given, int limit, const TagSets &sets);

// "Mono" and every tag of the substyle catalogue, once each, in code-point order.
QStringList substyleVocabulary();

// The family's representative face at `size` through FontActivator; the
// system font at `size` for no id, an unknown id or a face that no longer
// opens. Invalid while the face's file (or the system font's) is still
// loading (FontActivator::fileLoaded() tells when to ask again), or when the
// system has no font at all. Main thread.
Font comparisonFont(const std::optional<QString> &familyID, double size, const QList<FontFamily> &allFamilies);

} // namespace FamilyLookups
