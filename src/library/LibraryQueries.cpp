// Library: what the browser, the sidebar and the filter panel ask of it (the
// visible list, the facet lists, the sidebar counts, the folder tree, the
// compare menu, related tags) and the smart-collection operations. The
// computations themselves are functions on values (VisibleFamilies, Facets,
// FolderTree, FamilyLookups); this file feeds them the store's state and
// stores and announces their results.
//
// Every family's substyle tags and forced class go through m_substyleCache:
// asked of the resolver directly they cost microseconds per family, and the
// facet lists, the substyle filter and the related tags of every card drawn
// ask for thousands at a time. The cache forgets everything on the
// resolver's tagsChanged(), which comes before its onVerdicts callback.
#include "library/Library.h"

#include "library/SidebarStore.h"
#include "platform/FreedMemory.h"
#include "styles/SubstyleResolver.h"

#include <QLocale>
#include <QPointer>

#include <algorithm>

void Library::initQueries()
{
    m_substyleCache.setResolver(m_substyleResolver);
    if (!m_substyleResolver)
        return;
    connect(m_substyleResolver, &SubstyleResolver::tagsChanged, this, [this] {
        // An answer for every family of a large library: freed on the pool.
        auto dropped = std::make_shared<SubstyleCache>(m_substyleResolver);
        m_substyleCache.exchange(*dropped);
        Tasks::start(TaskPriority::Background, [dropped = std::move(dropped)]() mutable { dropped.reset(); });
        ++m_substyleRevision;
    });
    const QPointer<Library> self(this);
    m_substyleResolver->setOnVerdicts([self](SubstyleResolver::Change change) {
        if (!self)
            return;
        // A batch of measurements may change the tags of thousands of
        // families, too many to ask again on the main thread; the user's
        // own correction is shown at once.
        if (change == SubstyleResolver::Change::measured)
            self->recountSubstyles();
        else
            self->substylesArrived();
    });
}

Library::QueryState Library::queryState() const
{
    QueryState state;
    state.sources = m_sources;
    state.collections = m_collections;
    state.starred = m_starred;
    state.selection = m_selection;
    state.activeScope = m_activeScope;
    state.filters = {m_filterScript, m_filterStyle, m_filterDesigner, m_filterLicense, m_filterSubstyle};
    state.searchText = m_searchText;
    state.sortOrder = m_sortOrder;
    state.shuffleSeed = m_shuffleSeed;
    state.styleSource = m_styleSource;
    state.facetSort = m_facetSort;
    state.showsSubfolders = m_showsSubfolders;
    state.substyleRevision = m_substyleRevision;
    return state;
}

// Runs in the build's background task: the same computations as the
// refresh functions below, over the build's lists and prepared answers.
Library::PreparedQueries Library::prepareQueries(const QueryState &state, const Built &built,
                                                 const QList<FontFamily> &visibleBefore,
                                                 const SubstyleAnswers &substyleAnswers)
{
    QHash<const FontRecord *, const PreparedAnswers::Family *> answers;
    answers.reserve(built.prepared.families.size());
    for (const PreparedAnswers::Family &answer : built.prepared.families)
        answers.insert(answer.family.faces.constData(), &answer);
    // The build's own cache, not yet the library's: this task's alone.
    auto facts = [&](const FontFamily &family) -> const FamilyFacts & { return built.facts.facts(family); };
    VisibleFamilies::Input input;
    input.allFamilies = built.output.allFamilies;
    input.familiesByScope = built.output.familiesByScope;
    input.sources = state.sources;
    input.collections = state.collections;
    input.starred = state.starred;
    input.styleOf = [&](const FontFamily &family) {
        const PreparedAnswers::Family *answer = answers.value(family.faces.constData());
        if (answer && answer->style && *answer->style)
            return **answer->style;
        return facts(family).styleClass(state.styleSource);
    };
    input.tagsOf = [&](const FontFamily &family) {
        const PreparedAnswers::Family *answer = answers.value(family.faces.constData());
        return answer ? answer->tags : QSet<QString>();
    };

    PreparedQueries queries;
    queries.familyCounts =
        FamilyLookups::familyCounts(input.allFamilies, input.familiesByScope, state.sources, state.collections,
                                    state.starred, [&](const FontFamily &family) { return facts(family).duplicate; });
    if (state.showsSubfolders)
        queries.folderChildren = FolderTree::compute(state.sources, input.familiesByScope);
    queries.scoped = VisibleFamilies::scoped(state.activeScope, input);
    for (const FontFamily &family : std::as_const(queries.scoped))
        if (substyleAnswers.needsMeasuring(family))
            queries.unmeasured.append(family);
    queries.facets = Facets::compute(queries.scoped, input.styleOf, input.tagsOf, state.facetSort, built.facts);

    QList<FontFamily> families = VisibleFamilies::refined(queries.scoped, state.selection, input);
    families = VisibleFamilies::filtered(families, state.filters, input);
    families = VisibleFamilies::searched(families, state.searchText);
    VisibleFamilies::sort(families, state.sortOrder, state.shuffleSeed);
    queries.visibleStyleCount = VisibleFamilies::faceCount(families);
    queries.visibleUnchanged = families == visibleBefore;
    queries.visible = std::move(families);
    queries.visibleBefore = visibleBefore;
    return queries;
}

void Library::refreshAfterBuild(Built &built, bool asBuilt)
{
    const bool substylesCurrent = built.state.substyleRevision == m_substyleRevision;
    if (asBuilt) {
        // The build's answers cover every family of the lists in force; the
        // entries they replace leave with the build, freed on the pool.
        m_familyFacts.exchange(built.facts);
        if (substylesCurrent)
            m_substyleCache.exchange(built.substyles);
        else
            m_substyleCache.prune();
    } else {
        m_substyleCache.prune();
        m_familyFacts.prune();
        for (const PreparedAnswers::Family &answer : std::as_const(built.prepared.families)) {
            m_familyFacts.insert(answer.family, answer.facts);
            if (substylesCurrent)
                m_substyleCache.insert(answer.family, answer.tags, answer.style);
        }
    }
    if (!asBuilt || !applyPreparedQueries(built)) {
        refreshFamilyCounts();
        refreshFolderTree();
        refreshFacets();
        refreshVisible();
    }
    m_refreshedRevision = m_familiesRevision;
    m_refreshedState = queryState();
    // The scans and this build freed far more than the library keeps.
    if (m_scanning.isEmpty())
        FreedMemory::releaseSoon();
}

bool Library::applyPreparedQueries(Built &built)
{
    if (!built.queries)
        return false;
    QueryState state = queryState();
    const bool substylesCurrent = built.state.substyleRevision == state.substyleRevision;
    state.substyleRevision = built.state.substyleRevision;
    if (!(built.state == state))
        return false;
    // Measurements that arrived meanwhile change tags only: everything else
    // holds (unless the list is narrowed by a tag), and the tag facet is
    // counted again below. A correction may also force a class.
    if (!substylesCurrent
        && (m_filterSubstyle || !m_substyleResolver || built.overrides != m_substyleResolver->overrides()))
        return false;
    PreparedQueries &queries = *built.queries;
    if (m_visibleFamilies.constData() != queries.visibleBefore.constData()
        || m_visibleFamilies.size() != queries.visibleBefore.size())
        return false;

    if (queries.familyCounts != m_familyCounts) {
        std::swap(m_familyCounts, queries.familyCounts);
        emit familyCountsChanged();
    }
    std::swap(m_folderChildren, queries.folderChildren);
    emit folderChildrenChanged();

    // Counted with the verdicts in force: going back to this location later
    // takes them as they are.
    if (substylesCurrent)
        rememberFacets(queries.scoped, queries.facets);
    takeFacets(queries.facets);
    if (m_substyleResolver) {
        // With the resolver's answers unchanged since the build started, what
        // needs measuring was found there.
        if (substylesCurrent)
            m_substyleResolver->scheduleUnmeasured(queries.unmeasured);
        else
            scheduleUnmeasuredInBackground(queries.scoped);
    }

    // The search's remembered lists were drawn from the old families; they
    // leave with the build.
    m_searches.swap(queries.searchesBefore);
    m_searchedFrom.swap(queries.searchedFromBefore);
    if (!queries.visibleUnchanged) {
        std::swap(m_visibleFamilies, queries.visible);
        emit visibleFamiliesChanged();
    }
    if (queries.visibleStyleCount != m_visibleStyleCount) {
        m_visibleStyleCount = queries.visibleStyleCount;
        emit visibleStyleCountChanged();
    }
    if (!substylesCurrent)
        recountSubstyles();
    return true;
}

// ---- Visible list

StyleClass Library::familyStyle(const FontFamily &family) const
{
    if (const std::optional<StyleClass> forced = m_substyleCache.userStyleClass(family))
        return *forced;
    return m_familyFacts.facts(family).styleClass(m_styleSource);
}

VisibleFamilies::Input Library::queryInput() const
{
    VisibleFamilies::Input input;
    input.allFamilies = m_allFamilies;
    input.familiesByScope = m_familiesByScope;
    input.sources = m_sources;
    input.collections = m_collections;
    input.starred = m_starred;
    input.styleOf = [this](const FontFamily &family) { return familyStyle(family); };
    input.tagsOf = [this](const FontFamily &family) { return m_substyleCache.tags(family); };
    return input;
}

QList<FontFamily> Library::scopedFamilies() const
{
    return VisibleFamilies::scoped(m_activeScope, queryInput());
}

void Library::applySort(QList<FontFamily> &families) const
{
    VisibleFamilies::sort(families, m_sortOrder, m_shuffleSeed);
}

void Library::refreshVisible()
{
    const VisibleFamilies::Input input = queryInput();
    const VisibleFamilies::Filters filters{m_filterScript, m_filterStyle, m_filterDesigner, m_filterLicense,
                                           m_filterSubstyle};
    QList<FontFamily> families = VisibleFamilies::scoped(m_activeScope, input);
    families = VisibleFamilies::refined(families, m_selection, input);
    families = VisibleFamilies::filtered(families, filters, input);
    families = searchedWithMemory(families);
    applySort(families);

    const int faces = VisibleFamilies::faceCount(families);
    if (families != m_visibleFamilies) {
        m_visibleFamilies = std::move(families);
        emit visibleFamiliesChanged();
    }
    if (faces != m_visibleStyleCount) {
        m_visibleStyleCount = faces;
        emit visibleStyleCountChanged();
    }
}

QList<FontFamily> Library::searchedWithMemory(const QList<FontFamily> &families)
{
    const QString text = SmartCollection::trimmedOfSpacesAndTabs(m_searchText);
    if (text.isEmpty()) {
        // A search ended: its lists go.
        m_searches.clear();
        m_searchedFrom = {};
        return families;
    }
    if (m_searchedFrom.constData() != families.constData() || m_searchedFrom.size() != families.size()) {
        m_searchedFrom = families;
        m_searches.clear();
    }
    // A family holding the text holds every part of it: a longer text only
    // narrows the result of a text it contains (compared as the search
    // compares, lower-cased by the locale).
    const QString lowered = QLocale().toLower(text);
    const QList<FontFamily> *from = &families;
    for (auto it = m_searches.crbegin(); it != m_searches.crend(); ++it) {
        if (it->first == lowered)
            return it->second;
        if (from == &families && lowered.contains(it->first))
            from = &it->second;
    }
    QList<FontFamily> result = VisibleFamilies::searched(*from, m_searchText);
    constexpr qsizetype remembered = 8;
    if (m_searches.size() == remembered)
        m_searches.removeFirst();
    m_searches.append({lowered, result});
    return result;
}

bool Library::hasFacetFilters() const
{
    return m_filterScript || m_filterStyle || m_filterDesigner || m_filterLicense || m_filterSubstyle;
}

void Library::clearFacetFilters()
{
    setFilterScript(std::nullopt);
    setFilterStyle(std::nullopt);
    setFilterDesigner(std::nullopt);
    setFilterLicense(std::nullopt);
    setFilterSubstyle(std::nullopt);
}

bool Library::lives(const FontFamily &family, const QString &folder)
{
    return VisibleFamilies::lives(family, folder);
}

bool Library::isDuplicate(const FontFamily &family)
{
    return VisibleFamilies::isDuplicate(family);
}

// ---- Facets

QList<Library::ScriptCount> Library::scriptCounts(const QList<FontFamily> &families)
{
    return Facets::scriptCounts(families);
}

QList<Library::DesignerCount> Library::designerCounts(const QList<FontFamily> &families)
{
    return Facets::designerCounts(families);
}

QList<Library::LicenseCount> Library::licenseCounts(const QList<FontFamily> &families)
{
    return Facets::licenseCounts(families);
}

QList<Library::StyleCount> Library::styleCounts(const QList<FontFamily> &families,
                                                const std::function<StyleClass(const FontFamily &)> &classify)
{
    return Facets::styleCounts(families, classify);
}

QList<Library::FormatCount> Library::formatCounts(const QList<FontFamily> &families)
{
    return Facets::formatCounts(families);
}

QList<Library::SubstyleCount> Library::substyleCounts(const QList<FontFamily> &families) const
{
    return Facets::substyleCounts(
        families, [this](const FontFamily &family) { return m_substyleCache.tags(family); }, m_familyFacts);
}

void Library::refreshFacets()
{
    const QList<FontFamily> families = scopedFamilies();
    Facets::Lists lists;
    if (const Facets::Lists *remembered = rememberedFacets(families)) {
        lists = *remembered;
    } else {
        // The class as filters see it, with styleSource as it is now.
        lists = Facets::compute(
            families, [this](const FontFamily &family) { return familyStyle(family); },
            [this](const FontFamily &family) { return m_substyleCache.tags(family); }, m_facetSort, m_familyFacts);
        rememberFacets(families, lists);
    }
    takeFacets(lists);
    scheduleSubstyles(families);
}

const Facets::Lists *Library::rememberedFacets(const QList<FontFamily> &families)
{
    RememberedFacets &remembered = m_rememberedFacets;
    // The tag facet and the forced classes follow m_substyleRevision, which
    // every verdict and every correction moves on.
    if (remembered.familiesRevision != m_familiesRevision || remembered.substyleRevision != m_substyleRevision
        || remembered.styleSource != m_styleSource || remembered.facetSort != m_facetSort) {
        remembered = RememberedFacets{m_familiesRevision, m_substyleRevision, m_styleSource, m_facetSort, {}};
        return nullptr;
    }
    const std::pair<const FontFamily *, qsizetype> key{families.constData(), families.size()};
    for (const auto &entry : std::as_const(remembered.lists))
        if (entry.first == key)
            return &entry.second;
    return nullptr;
}

void Library::rememberFacets(const QList<FontFamily> &families, const Facets::Lists &lists)
{
    if (rememberedFacets(families) || !isOwnList(families))
        return;
    m_rememberedFacets.lists.append({{families.constData(), families.size()}, lists});
}

bool Library::isOwnList(const QList<FontFamily> &families) const
{
    const auto same = [&families](const QList<FontFamily> &list) {
        return list.constData() == families.constData() && list.size() == families.size();
    };
    return !families.isEmpty()
        && (same(m_allFamilies) || std::any_of(m_familiesByScope.cbegin(), m_familiesByScope.cend(), same));
}

void Library::takeFacets(Facets::Lists &facets)
{
    std::swap(m_availableScripts, facets.scripts);
    emit availableScriptsChanged();
    std::swap(m_designers, facets.designers);
    emit designersChanged();
    std::swap(m_licenses, facets.licenses);
    emit licensesChanged();
    std::swap(m_styles, facets.styles);
    emit stylesChanged();
    std::swap(m_formats, facets.formats);
    emit formatsChanged();
    std::swap(m_substyles, facets.substyles);
    emit substylesChanged();
}

void Library::scheduleSubstyles(const QList<FontFamily> &families)
{
    if (!m_substyleResolver)
        return;
    // Handed a list again before any verdict came back or the families
    // changed, the resolver would walk every family only to find each one
    // measured, catalogued or on its way: thousands at each return to All
    // Fonts. Only the library's own lists are remembered, by storage: the
    // library holds them until the families change, so a storage seen at
    // this revision is that very list.
    ScheduledLists &scheduled = m_substylesScheduled;
    if (scheduled.familiesRevision != m_familiesRevision || scheduled.substyleRevision != m_substyleRevision) {
        scheduled.lists.clear();
        scheduled.familiesRevision = m_familiesRevision;
        scheduled.substyleRevision = m_substyleRevision;
    }
    const std::pair<const FontFamily *, qsizetype> key{families.constData(), families.size()};
    if (scheduled.lists.contains(key))
        return;
    // Walking thousands of families against the verdicts took a third of a
    // return to All Fonts while measurements came in; each selection's walk
    // runs to its end, a later one does not stand in for it.
    scheduleUnmeasuredInBackground(families, false);
    if (isOwnList(families))
        scheduled.lists.append(key);
}

void Library::alphabetizeFacetsIfNeeded()
{
    if (m_facetSort != FacetSort::alphabetical)
        return;
    Facets::alphabetize(m_availableScripts);
    emit availableScriptsChanged();
    Facets::alphabetize(m_designers);
    emit designersChanged();
    Facets::alphabetize(m_licenses);
    emit licensesChanged();
    Facets::alphabetize(m_styles);
    emit stylesChanged();
    Facets::alphabetize(m_formats);
    emit formatsChanged();
    Facets::alphabetize(m_substyles);
    emit substylesChanged();
}

namespace {

// What recountSubstyles() works out in the background.
struct SubstyleRecount
{
    QList<FontFamily> allFamilies;
    QHash<LibraryScope, QList<FontFamily>> familiesByScope;
    QList<FontSource> sources;
    SidebarSelection activeScope;
    SubstyleAnswers answers;
    // A copy of the library's: asking it files the facts it lacks, in this
    // copy alone.
    FamilyFactsCache facts;
    // Answers for the active location's families, to take the library's
    // cache's place; the entries replaced leave with the recount.
    SubstyleCache cache;
    QList<Library::SubstyleCount> counts;
};

void freeOnPool(std::shared_ptr<SubstyleRecount> recount, bool thenRelease = false)
{
    Tasks::start(TaskPriority::Background, [recount = std::move(recount), thenRelease]() mutable {
        recount.reset();
        if (thenRelease)
            FreedMemory::releaseSoon();
    });
}

} // namespace

void Library::recountSubstyles()
{
    if (!m_substyleResolver)
        return;
    const quint64 generation = m_substyleCountGeneration.advance();
    const quint64 familiesRevision = m_familiesRevision;
    const quint64 substyleRevision = m_substyleRevision;
    auto recount = std::make_shared<SubstyleRecount>();
    recount->allFamilies = m_allFamilies;
    recount->familiesByScope = m_familiesByScope;
    recount->sources = m_sources;
    recount->activeScope = m_activeScope;
    recount->answers = m_substyleResolver->answers();
    recount->facts = m_familyFacts;

    const QPointer<QObject> guard(this);
    Library *const self = this;
    Tasks::start(TaskPriority::UserInitiated, [guard, self, recount = std::move(recount), generation, familiesRevision,
                                               substyleRevision]() mutable {
        VisibleFamilies::Input input;
        input.allFamilies = recount->allFamilies;
        input.familiesByScope = recount->familiesByScope;
        input.sources = recount->sources;
        const QList<FontFamily> scoped = VisibleFamilies::scoped(recount->activeScope, input);
        recount->counts = Facets::substyleCounts(
            scoped,
            [&recount](const FontFamily &family) {
                const QSet<QString> tags = recount->answers.tags(family);
                recount->cache.insert(family, tags, std::nullopt);
                return tags;
            },
            recount->facts);
        Tasks::post(guard, [self, recount = std::move(recount), generation, familiesRevision, substyleRevision]() mutable {
            if (!self->m_substyleCountGeneration.isCurrent(generation))
                return freeOnPool(std::move(recount));
            if (familiesRevision != self->m_familiesRevision || substyleRevision != self->m_substyleRevision
                || recount->activeScope != self->m_activeScope || recount->sources != self->m_sources) {
                // What it read changed meanwhile.
                freeOnPool(std::move(recount));
                self->recountSubstyles();
                return;
            }
            self->m_substyleCache.exchange(recount->cache);
            std::swap(self->m_substyles, recount->counts);
            emit self->substylesChanged();
            self->alphabetizeFacetsIfNeeded();
            if (self->m_filterSubstyle)
                self->refreshVisible();
            // The first measuring of thousands of new families frees about as
            // much as a build does; once the last batch is counted and nothing
            // is read, that goes back to the system too.
            const bool settled = self->m_scanning.isEmpty() && self->m_substyleResolver->inFlightCount() == 0;
            freeOnPool(std::move(recount), settled);
        });
    });
}

void Library::scheduleUnmeasuredInBackground(const QList<FontFamily> &families, bool supersedes)
{
    if (!m_substyleResolver)
        return;
    // Walking every family of a large library against the verdicts takes
    // tens of milliseconds; only the hand-over stays on this thread.
    const quint64 generation = supersedes ? m_substyleScheduleGeneration.advance() : 0;
    const quint64 familiesRevision = m_familiesRevision;
    const quint64 substyleRevision = m_substyleRevision;
    const QPointer<QObject> guard(this);
    Library *const self = this;
    Tasks::start(TaskPriority::UserInitiated, [guard, self, families, answers = m_substyleResolver->answers(), generation,
                                               supersedes, familiesRevision, substyleRevision]() {
        QList<FontFamily> unmeasured;
        for (const FontFamily &family : families)
            if (answers.needsMeasuring(family))
                unmeasured.append(family);
        Tasks::post(guard, [self, families, unmeasured = std::move(unmeasured), generation, supersedes, familiesRevision,
                            substyleRevision]() {
            // Newer families were handed over by the build that made them.
            if ((supersedes && !self->m_substyleScheduleGeneration.isCurrent(generation))
                || familiesRevision != self->m_familiesRevision)
                return;
            // A batch filed meanwhile measured some of these: with answers
            // this old they would be measured again.
            if (substyleRevision != self->m_substyleRevision)
                return self->scheduleUnmeasuredInBackground(families, supersedes);
            self->m_substyleResolver->scheduleUnmeasured(unmeasured);
        });
    });
}

// A user correction: only the tag list (and a list narrowed by a tag) can
// have changed.
void Library::substylesArrived()
{
    m_substyleCache.clear();
    m_substyles = substyleCounts(scopedFamilies());
    emit substylesChanged();
    alphabetizeFacetsIfNeeded();
    if (m_filterSubstyle)
        refreshVisible();
}

// ---- Counts and lookups

void Library::refreshFamilyCounts()
{
    QHash<SidebarSelection, int> counts =
        FamilyLookups::familyCounts(m_allFamilies, m_familiesByScope, m_sources, m_collections, m_starred,
                                    [this](const FontFamily &family) { return m_familyFacts.facts(family).duplicate; });
    if (counts == m_familyCounts)
        return;
    m_familyCounts = std::move(counts);
    emit familyCountsChanged();
}

void Library::refreshFolderTree()
{
    m_folderChildren = m_showsSubfolders ? FolderTree::compute(m_sources, m_familiesByScope) : FolderTree::Map();
    emit folderChildrenChanged();
}

QList<Library::CompareGroup> Library::compareGroups() const
{
    return FamilyLookups::compareGroups(m_allFamilies);
}

std::optional<QString> Library::familyName(const std::optional<QString> &familyID) const
{
    return FamilyLookups::familyName(familyID, m_allFamilies);
}

Font Library::comparisonFont(const std::optional<QString> &familyID, double size) const
{
    return FamilyLookups::comparisonFont(familyID, size, m_allFamilies);
}

QStringList Library::relatedSubstyles(const QSet<QString> &tags, int limit) const
{
    if (!m_showsRelatedTags)
        return {};
    if (tags.isEmpty() || limit <= 0)
        return {};
    // Cards ask while they are drawn: count over the distinct tag sets.
    return FamilyLookups::relatedSubstyles(tags, limit, m_substyleCache.tagSets(m_allFamilies));
}

QStringList Library::substyleVocabulary() const
{
    return FamilyLookups::substyleVocabulary();
}

// ---- Smart collections

void Library::addCollection(const SmartCollection &collection)
{
    m_collections.append(collection);
    emit collectionsChanged();
    SidebarStore::write(m_collections);
    refreshFamilyCounts();
    refreshVisible();
}

void Library::update(const SmartCollection &collection)
{
    const auto it = std::find_if(m_collections.begin(), m_collections.end(),
                                 [&collection](const SmartCollection &c) { return c.id == collection.id; });
    if (it == m_collections.end())
        return;
    if (*it != collection) {
        *it = collection;
        emit collectionsChanged();
    }
    SidebarStore::write(m_collections);
    refreshFamilyCounts();
    refreshVisible();
}

void Library::removeCollection(const QUuid &id)
{
    if (m_collections.removeIf([&id](const SmartCollection &c) { return c.id == id; }) > 0)
        emit collectionsChanged();
    SidebarStore::write(m_collections);
    refreshFamilyCounts();
    refreshVisible();
}
