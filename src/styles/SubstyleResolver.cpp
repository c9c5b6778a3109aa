#include "styles/SubstyleResolver.h"

#include "platform/Tasks.h"
#include "styles/SubstyleAnalyzer.h"
#include "styles/SubstyleCatalog.h"
#include "styles/UserSubstyleStore.h"

#include <algorithm>

namespace {

// The first face of the largest weight: a later face wins only when it is
// strictly heavier.
FontRecord heaviestFace(const FontFamily &family, const FontRecord &representative)
{
    if (family.faces.isEmpty())
        return representative;
    const FontRecord *heaviest = &family.faces.first();
    for (const FontRecord &face : family.faces) {
        if (face.weight > heaviest->weight)
            heaviest = &face;
    }
    return *heaviest;
}

// Stores each verdict (replacing an older one) and prunes verdicts of
// families outside `living` (nothing when it is empty); `prunedAgainst` is
// the set every stored verdict last passed a prune against.
void fileVerdicts(MeasuredSubstyleStore::Entries &measured, QSet<QString> &prunedAgainst,
                  const MeasuredSubstyleStore::Entries &results, const QSet<QString> &living)
{
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        measured.insert(it.key(), it.value());
    if (!living.isEmpty()) {
        // Every stored verdict already passed a prune against this very set
        // (a shared copy compares equal at once): only the batch needs the test.
        if (living == prunedAgainst) {
            for (auto it = results.cbegin(); it != results.cend(); ++it) {
                if (!living.contains(it.key()))
                    measured.remove(it.key());
            }
        } else {
            measured.removeIf([&living](const MeasuredSubstyleStore::Entries::iterator &it) {
                return !living.contains(it.key());
            });
            prunedAgainst = living;
        }
    } else {
        // Nothing was pruned, so the stored verdicts (this batch's among
        // them) may hold ids outside the set of the last full prune: the
        // next prune must look at all of them again.
        prunedAgainst.clear();
    }
}

void sortByCodePoint(QStringList &list)
{
    std::sort(list.begin(), list.end(), [](const QString &a, const QString &b) {
        const QList<uint> ua = a.toUcs4();
        const QList<uint> ub = b.toUcs4();
        return std::lexicographical_compare(ua.cbegin(), ua.cend(), ub.cbegin(), ub.cend());
    });
}

} // namespace

SubstyleResolver::SubstyleResolver(QObject *parent) : SubstyleResolver(QString(), parent) {}

SubstyleResolver::SubstyleResolver(const QString &dataFolder, QObject *parent)
    : QObject(parent),
      m_dataFolder(dataFolder),
      m_measured(MeasuredSubstyleStore::load(dataFolder)),
      m_measure(&SubstyleAnalyzer::measure)
{
    const UserSubstyleStore::LoadResult corrections = UserSubstyleStore::load(dataFolder);
    UserSubstyleStore::setAsideDamaged(corrections, dataFolder);
    m_overrides = corrections.overrides;
}

SubstyleResolver::~SubstyleResolver()
{
    // Nobody takes a batch's verdicts any more; the process waits for what
    // runs on the pool as it ends, and a batch of hundreds of families
    // measured on for a second or more after a quit.
    m_going.cancel();
}

QString SubstyleResolver::overrideKey(const QString &familyName)
{
    return SubstyleAnswers::overrideKey(familyName);
}

void SubstyleResolver::setMeasureFunction(MeasureFunction measure)
{
    m_measure = measure ? std::move(measure) : MeasureFunction(&SubstyleAnalyzer::measure);
}

void SubstyleResolver::schedule(const QList<FontFamily> &families)
{
    const QHash<QString, QStringList> &catalogue = SubstyleCatalog::families();
    QList<FontFamily> unmeasured;
    for (const FontFamily &family : families) {
        // The same names come back with every build: each is looked up once.
        auto catalogued = m_catalogued.constFind(family.name);
        if (catalogued == m_catalogued.cend())
            catalogued = m_catalogued.insert(family.name,
                                             !catalogue.value(SubstyleCatalog::normalized(family.name)).isEmpty());
        if (*catalogued)
            continue;
        if (SubstyleAnswers::currentVerdict(m_measured, family))
            continue;
        unmeasured.append(family);
    }
    scheduleUnmeasured(unmeasured);
}

void SubstyleResolver::scheduleUnmeasured(const QList<FontFamily> &families)
{
    // The main thread hands in thousands at the first build of new
    // families, none of them in flight: the list itself goes to the pool
    // (shared), as copying each family cost milliseconds. Only a list that
    // names a family in flight, or one family twice, is copied without it.
    QList<qsizetype> picked;
    picked.reserve(families.size());
    m_inFlight.reserve(m_inFlight.size() + families.size());
    for (qsizetype i = 0; i < families.size(); ++i) {
        const QString &id = families.at(i).id;
        if (m_inFlight.contains(id))
            continue;
        m_inFlight.insert(id);
        picked.append(i);
    }
    if (picked.isEmpty())
        return;
    QList<FontFamily> work = families;
    if (picked.size() != families.size()) {
        work.clear();
        work.reserve(picked.size());
        for (const qsizetype i : std::as_const(picked))
            work.append(families.at(i));
    }

    Tasks::run(
        TaskPriority::Utility, this,
        [work = std::move(work), measure = m_measure, going = m_going]() {
            MeasuredSubstyleStore::Entries results;
            results.reserve(work.size());
            for (const FontFamily &family : work) {
                if (going.isCancelled())
                    break;
                const FontRecord *face = family.representativeFace();
                const FontRecord representative = face ? *face : FontRecord();
                const QSet<QString> tags = measure(representative, heaviestFace(family, representative));
                QStringList sorted(tags.cbegin(), tags.cend());
                sortByCodePoint(sorted);
                results.insert(family.id, {representative.id, family.name, sorted});
            }
            return results;
        },
        [this](MeasuredSubstyleStore::Entries results) { mergeOnPool(std::move(results)); });
}

void SubstyleResolver::mergeVerdicts(const MeasuredSubstyleStore::Entries &results)
{
    fileVerdicts(m_measured, m_prunedAgainst, results, livingNow());
    verdictsFiled(results);
}

void SubstyleResolver::mergeOnPool(MeasuredSubstyleStore::Entries results)
{
    struct Filing
    {
        MeasuredSubstyleStore::Entries measured;
        QSet<QString> prunedAgainst;
        MeasuredSubstyleStore::Entries results;
        QSet<QString> living;
    };
    auto filing = std::make_shared<Filing>(Filing{m_measured, m_prunedAgainst, std::move(results), livingNow()});
    const quint64 revision = m_measuredRevision;
    const auto freeOnPool = [](std::shared_ptr<Filing> filing) {
        Tasks::start(TaskPriority::Background, [filing = std::move(filing)]() mutable { filing.reset(); });
    };
    Tasks::run(
        TaskPriority::Utility, this,
        [filing]() {
            fileVerdicts(filing->measured, filing->prunedAgainst, filing->results, filing->living);
            return filing;
        },
        [this, revision, freeOnPool](std::shared_ptr<Filing> filed) {
            if (revision != m_measuredRevision || !(livingNow() == filed->living)) {
                MeasuredSubstyleStore::Entries results = std::move(filed->results);
                freeOnPool(std::move(filed));
                mergeOnPool(std::move(results));
                return;
            }
            // The stored verdicts this replaces leave with the filing.
            std::swap(m_measured, filed->measured);
            std::swap(m_prunedAgainst, filed->prunedAgainst);
            verdictsFiled(filed->results);
            freeOnPool(std::move(filed));
        });
}

void SubstyleResolver::verdictsFiled(const MeasuredSubstyleStore::Entries &results)
{
    ++m_measuredRevision;
    for (auto it = results.cbegin(); it != results.cend(); ++it)
        m_inFlight.remove(it.key());
    // Encoding and writing thousands of verdicts takes longer than a frame:
    // the main thread only hands over a shared copy.
    MeasuredSubstyleStore::saveLater(m_measured, m_dataFolder);
    emit tagsChanged();
    if (m_onVerdicts)
        m_onVerdicts(Change::measured);
}

SubstyleAnswers SubstyleResolver::answers() const
{
    return SubstyleAnswers(m_measured, m_overrides);
}

QSet<QString> SubstyleResolver::uncorrectedTags(const FontFamily &family) const
{
    return answers().uncorrectedTags(family);
}

QSet<QString> SubstyleResolver::tags(const FontFamily &family) const
{
    return answers().tags(family);
}

SubstyleResolver::UserSubstyleOverride SubstyleResolver::toggled(const QString &tag, const FontFamily &family) const
{
    UserSubstyleOverride correction = m_overrides.value(overrideKey(family.name));
    const QSet<QString> uncorrected = uncorrectedTags(family);
    auto shows = [&](const UserSubstyleOverride &o) {
        return !o.removed.contains(tag) && (o.added.contains(tag) || uncorrected.contains(tag));
    };
    if (shows(correction)) {
        if (correction.added.contains(tag))
            correction.added.remove(tag);
        else
            correction.removed.insert(tag);
        // Added by the user and also measured (or catalogued): taking it out
        // of the additions alone would leave it showing.
        if (shows(correction))
            correction.removed.insert(tag);
    } else {
        if (correction.removed.contains(tag))
            correction.removed.remove(tag);
        else
            correction.added.insert(tag);
        // Removed once, but no longer measured: taking it out of the
        // removals alone would leave it hidden.
        if (!shows(correction))
            correction.added.insert(tag);
    }
    return correction;
}

void SubstyleResolver::userToggle(const QString &tag, const FontFamily &family)
{
    userToggle(tag, QList<FontFamily>{family});
}

void SubstyleResolver::userToggle(const QString &tag, const QList<FontFamily> &families)
{
    bool changed = false;
    // One after another, as separate toggles would: two families of one
    // correction key see each other's change.
    for (const FontFamily &family : families)
        changed |= putOverride(overrideKey(family.name), toggled(tag, family));
    corrected(changed);
}

std::optional<StyleClass> SubstyleResolver::userStyleClass(const FontFamily &family) const
{
    return answers().userStyleClass(family);
}

void SubstyleResolver::userSetStyle(std::optional<StyleClass> style, const FontFamily &family)
{
    userSetStyle(style, QList<FontFamily>{family});
}

void SubstyleResolver::userSetStyle(std::optional<StyleClass> style, const QList<FontFamily> &families)
{
    bool changed = false;
    for (const FontFamily &family : families) {
        const QString key = overrideKey(family.name);
        UserSubstyleOverride correction = m_overrides.value(key);
        correction.style = style ? style->label() : QString();
        changed |= putOverride(key, correction);
    }
    corrected(changed);
}

bool SubstyleResolver::putOverride(const QString &key, const UserSubstyleOverride &correction)
{
    const auto existing = m_overrides.constFind(key);
    const bool changed = correction.isEmpty() ? existing != m_overrides.cend()
                                              : existing == m_overrides.cend() || *existing != correction;
    if (correction.isEmpty())
        m_overrides.remove(key);
    else
        m_overrides.insert(key, correction);
    return changed;
}

void SubstyleResolver::corrected(bool changed)
{
    UserSubstyleStore::save(m_overrides, m_dataFolder);
    if (changed)
        emit overridesChanged();
    emit tagsChanged();
    if (m_onVerdicts)
        m_onVerdicts(Change::corrected);
}
