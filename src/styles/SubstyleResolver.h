// SubstyleResolver: the owner of every family's substyle tags. It decides
// which families need measuring, measures them in the background with
// SubstyleAnalyzer (batches at utility priority), keeps the verdicts across
// launches (MeasuredSubstyleStore), keeps the user's corrections
// (UserSubstyleStore), and answers tags() by combining the catalogue or the
// measured verdict with the width and monospace tags and the corrections.
//
// Owned by the Library for the life of the process. Lives on the main thread:
// every member must be called there. Measuring runs on the thread pool and
// hands each batch back in one step (mergeVerdicts()); batches are always
// merged, however late, so a correction made meanwhile is never lost (the
// corrections are kept apart from the verdicts).
//
// Wiring by the Library:
//   - setLivingFamilyIDs(): the ids of every family that still exists in ANY
//     location (the per-location families as well as the pooled list: a
//     family of a location left out of the pooled list, such as the system
//     fonts when they are excluded, still exists). Verdicts of other ids are
//     pruned after each batch; an empty set prunes nothing. Hand out the same
//     (implicitly shared) set until the families change: the prune then only
//     looks at the batch instead of every stored verdict.
//   - setOnVerdicts(): called on the main thread after each merged batch and
//     after each user correction, told which of the two it was (a batch may
//     change thousands of families at once; a correction is the user's own
//     and awaited at once). tagsChanged() is emitted at the same points for
//     views that observe the resolver directly.
//   - schedule() with the families of the location that is open.
#pragma once

#include "fontfiles/FontFamily.h"
#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"
#include "styles/MeasuredSubstyleStore.h"
#include "styles/StyleClass.h"
#include "styles/SubstyleAnswers.h"
#include "styles/UserSubstyleOverride.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class SubstyleResolver : public QObject
{
    Q_OBJECT

public:
    using UserSubstyleOverride = ::UserSubstyleOverride;
    using Overrides = QHash<QString, UserSubstyleOverride>;
    // Measures one family: its representative face and its heaviest face.
    using MeasureFunction = std::function<QSet<QString>(const FontRecord &representative, const FontRecord &heaviest)>;

    // Loads both files from the data folder.
    explicit SubstyleResolver(QObject *parent = nullptr);
    // The same with another data folder (tests and benchmarks).
    explicit SubstyleResolver(const QString &dataFolder, QObject *parent = nullptr);
    ~SubstyleResolver() override;

    // Starts measuring the given families that need it: not listed with tags
    // in the catalogue, not already being measured, and without a verdict for
    // their current representative face. One background batch per call.
    void schedule(const QList<FontFamily> &families);
    // schedule() for families already found to need measuring
    // (SubstyleAnswers::needsMeasuring() against answers() as they are now,
    // e.g. in a background task): only those in flight are left out.
    void scheduleUnmeasured(const QList<FontFamily> &families);

    // The family's tags as shown: the catalogue's, else the verdict measured
    // for its current representative; plus "Condensed"/"Extended" from 'wdth'
    // axes and style names and "Mono" when a face is fixed-pitch; then the
    // user's additions, then the user's removals (which win over everything).
    // Cheap: a few hash lookups and one pass over the faces.
    QSet<QString> tags(const FontFamily &family) const;

    // Switches one tag of the family on or off as shown by tags(); the change
    // always shows, whatever mixture of catalogue, measurement and earlier
    // corrections the family had.
    void userToggle(const QString &tag, const FontFamily &family);
    // The same for each family in turn, saved once and signalled once.
    void userToggle(const QString &tag, const QList<FontFamily> &families);

    // What tags() and userStyleClass() answer now, as a value another thread
    // may ask (it does not follow later verdicts or corrections).
    SubstyleAnswers answers() const;

    // The style class the user forced on the family; none when there is none
    // or the stored text is no class label.
    std::optional<StyleClass> userStyleClass(const FontFamily &family) const;
    // Forces the family's style class, or clears it with std::nullopt.
    void userSetStyle(std::optional<StyleClass> style, const FontFamily &family);
    // The same for each family, saved once and signalled once.
    void userSetStyle(std::optional<StyleClass> style, const QList<FontFamily> &families);

    // The user's corrections by correction key (overrideKey()).
    const Overrides &overrides() const { return m_overrides; }

    // The key of a family's corrections: SubstyleCatalog::normalized() of its
    // name, or, when that keeps nothing (names without letters a-z or digits,
    // such as CJK or Cyrillic ones), the name itself lower-cased, so that such
    // families do not all share one correction.
    static QString overrideKey(const QString &familyName);

    enum class Change { measured, corrected };
    const std::function<void(Change)> &onVerdicts() const { return m_onVerdicts; }
    void setOnVerdicts(std::function<void(Change)> action) { m_onVerdicts = std::move(action); }
    const std::function<QSet<QString>()> &livingFamilyIDs() const { return m_livingFamilyIDs; }
    // A null function counts as one returning the empty set.
    void setLivingFamilyIDs(std::function<QSet<QString>()> ids) { m_livingFamilyIDs = std::move(ids); }

    // Number of families queued in or being measured by a running batch.
    int inFlightCount() const { return int(m_inFlight.size()); }

    // What a finished batch does on the main thread: stores each verdict
    // (replacing an older one), prunes verdicts of families that no longer
    // exist, saves the verdicts in the background, emits tagsChanged() and
    // calls onVerdicts. Public for benchmarks and tests.
    void mergeVerdicts(const MeasuredSubstyleStore::Entries &results);

    // Replaces SubstyleAnalyzer::measure (tests and benchmarks). Affects
    // batches scheduled afterwards.
    void setMeasureFunction(MeasureFunction measure);

signals:
    void overridesChanged();
    // tags() may answer differently: a batch was merged or the user corrected a family.
    void tagsChanged();

private:
    QSet<QString> uncorrectedTags(const FontFamily &family) const;
    UserSubstyleOverride toggled(const QString &tag, const FontFamily &family) const;
    // Puts the corrections in place (an empty one goes); true when any changed.
    bool putOverride(const QString &key, const UserSubstyleOverride &correction);
    // Saves the corrections and tells everyone who shows tags.
    void corrected(bool changed);
    // mergeVerdicts() for a batch this resolver measured: the verdicts are
    // filed into a copy on the pool (thousands at the first build of new
    // families), which takes the stored ones' place when nothing was filed
    // and no family changed meanwhile; else it files again.
    void mergeOnPool(MeasuredSubstyleStore::Entries results);
    // What follows filing a batch: no longer in flight, saved, announced.
    void verdictsFiled(const MeasuredSubstyleStore::Entries &results);
    QSet<QString> livingNow() const { return m_livingFamilyIDs ? m_livingFamilyIDs() : QSet<QString>(); }

    QString m_dataFolder; // empty: the application's data folder
    MeasuredSubstyleStore::Entries m_measured;
    // Counts the batches filed into m_measured.
    quint64 m_measuredRevision = 0;
    QSet<QString> m_inFlight;
    // The living families of the last full prune; empty before the first.
    QSet<QString> m_prunedAgainst;
    Overrides m_overrides;
    // Whether the catalogue lists a family name with tags, by name.
    QHash<QString, bool> m_catalogued;
    std::function<void(Change)> m_onVerdicts;
    std::function<QSet<QString>()> m_livingFamilyIDs;
    MeasureFunction m_measure;
    // Cancelled as the resolver goes: running batches stop.
    CancellationToken m_going;
};
