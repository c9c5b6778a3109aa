// SubstyleAnswers: what the substyle resolver answers for a family (its
// tags as shown, the class the user forced on it), as a value made from the
// resolver's verdicts and corrections at one moment. The resolver answers
// through it; the library takes a copy to a family build's background task,
// so that thousands of families get their answers there instead of on the
// main thread.
//
// A plain value (copies share the resolver's tables until either changes);
// any thread.
#pragma once

#include "fontfiles/FontFamily.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/StyleClass.h"
#include "styles/UserSubstyleOverride.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

class SubstyleAnswers
{
public:
    using Overrides = QHash<QString, UserSubstyleOverride>;

    SubstyleAnswers() = default;
    SubstyleAnswers(MeasuredSubstyleStore::Entries measured, Overrides overrides);

    // The catalogue's tags, else the verdict measured for the family's
    // current representative; plus "Condensed"/"Extended" from 'wdth' axes
    // and style names, and "Mono" when a face is fixed-pitch.
    QSet<QString> uncorrectedTags(const FontFamily &family) const;
    // uncorrectedTags() with the user's additions, then the user's removals.
    QSet<QString> tags(const FontFamily &family) const;
    // The class the user forced on the family; none when there is none or
    // the stored text is no class label.
    std::optional<StyleClass> userStyleClass(const FontFamily &family) const;
    bool hasOverrides() const { return !m_overrides.isEmpty(); }
    // Not listed with tags in the catalogue, and no verdict measured for the
    // family's current representative: what SubstyleResolver::schedule() measures.
    bool needsMeasuring(const FontFamily &family) const;
    // The verdict in `measured` for the family's current representative face;
    // null when there is none or it was measured for another face.
    static const MeasuredSubstyleStore::Entry *currentVerdict(const MeasuredSubstyleStore::Entries &measured,
                                                              const FontFamily &family);

    // The key of a family's corrections: SubstyleCatalog::normalized() of its
    // name, or, when that keeps nothing, the name itself lower-cased.
    static QString overrideKey(const QString &familyName);

private:
    MeasuredSubstyleStore::Entries m_measured;
    Overrides m_overrides;
};
