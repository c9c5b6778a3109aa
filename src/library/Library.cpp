#include "library/Library.h"

#include "fontfiles/FontScanner.h"
#include "library/ScanBackend.h"
#include "library/ScanSlots.h"
#include "library/ScannedFaces.h"
#include "library/SidebarStore.h"
#include "library/SourceStore.h"
#include "library/StandardScanBackend.h"
#include "library/StoreFiles.h"
#include "platform/Bookmark.h"
#include "platform/DataPaths.h"
#include "platform/DetachedQueue.h"
#include "platform/UserDefaults.h"
#include "platform/UserFontLinks.h"
#include "styles/SubstyleResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <sys/stat.h>

// How a scan runs. rescan() (main thread) cancels the location's previous
// scan, empties the location's slots and queues the scan's task; a few pool
// tasks (ScanSlots) run the waiting tasks in turn. The task looks at its roots
// first: those that are no folder (gone, or their drive away) are left out,
// and a location left with none is handed back as such (a user folder is then
// missing, or, at a start, followed through its bookmark first); of a user
// folder it also learns where the folder really leads and makes the bookmark
// an entry lacks. The main thread never looks at a folder itself: on a share
// that hangs even a stat() waits for as long as the share, and the window with
// it. The task then asks which roots are unreadable, opens a session over a
// snapshot of the metadata cache, and takes the scanner's events root after
// root: totals and progress go to the main thread (posted, never waited for: a
// task that blocked on the main thread could hold up the application's exit;
// posts of one task arrive in order), faces are grouped by family key
// (ScannedFaces). A task whose token was cancelled stops taking events, but
// still commits what it read, as an incomplete scan, so nothing it learnt is
// lost; only a scan that ran to its end hands its faces to finishScan(), which
// rebuilds the families. The build runs in its own pool task, one at a time;
// its result is published only when no newer build was asked for meanwhile,
// and the next build then starts (while scans still run, not sooner than
// s_buildSpacingMs after the last one began).

namespace {

const QString s_sortKey = QStringLiteral("librarySort");
const QString s_starredKey = QStringLiteral("starredFamilies");

// Progress reaches the main thread in steps of at least this many files.
constexpr int s_progressStep = 64;

// While scans still run, family builds start at most this often.
constexpr int s_buildSpacingMs = 250;

// The bookmarks the scans make are saved at most this often while they run.
constexpr int s_sourcesSaveMs = 1000;

bool traceEnabled()
{
    return qEnvironmentVariableIsSet("FL_SCAN_LOG");
}

void trace(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

QString quotedList(const QStringList &paths)
{
    QStringList quoted;
    for (QString path : paths) {
        path.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        path.replace(QLatin1Char('"'), QLatin1String("\\\""));
        quoted.append(QLatin1Char('"') + path + QLatin1Char('"'));
    }
    return QLatin1Char('[') + quoted.join(QLatin1String(", ")) + QLatin1Char(']');
}

// The folder itself or anything below it (whole path components).
bool isAtOrUnder(const QString &path, const QString &folder)
{
    const QString cleanFolder = QDir::cleanPath(folder);
    const QString cleanPath = QDir::cleanPath(path);
    return cleanPath == cleanFolder || DataPaths::isUnder(cleanPath, cleanFolder);
}

} // namespace

Library::Library(QObject *parent) : Library(Options(), parent) {}

Library::Library(Options options, QObject *parent)
    : QObject(parent), m_options(std::move(options)), m_backend(m_options.scanBackend),
      m_syncsQuillbin(m_options.syncsQuillbin)
{
    if (!m_backend)
        m_backend = StandardScanBackend::shared();
    m_scanSlots = std::make_shared<ScanSlots>(FontScanner::width());
    m_chaseQueue = new DetachedQueue(this);
    m_returnedFilesLook = new DetachedQueue(this);
    m_watchRescanTimer = new QTimer(this);
    m_watchRescanTimer->setSingleShot(true);
    m_watchRescanTimer->setInterval(m_options.quietPeriodMs);
    connect(m_watchRescanTimer, &QTimer::timeout, this, &Library::flushWatchRescans);
    m_buildTimer = new QTimer(this);
    m_buildTimer->setSingleShot(true);
    connect(m_buildTimer, &QTimer::timeout, this, [this] {
        if (!m_buildInFlight)
            startBuild();
    });
    m_sourcesSaveTimer = new QTimer(this);
    m_sourcesSaveTimer->setSingleShot(true);
    m_sourcesSaveTimer->setInterval(s_sourcesSaveMs);
    connect(m_sourcesSaveTimer, &QTimer::timeout, this, &Library::flushSources);

    // First, so the resolver has read its files before anything else runs.
    m_substyleResolver = new SubstyleResolver(this);
    loadStoredState();
    QPointer<Library> self(this);
    // While scans run, or the build of what they found is still to come, the
    // lists lack the families of the locations not back yet: pruned against
    // them, the verdicts of every family a later folder brings were dropped,
    // and measured again as each folder came back. Nothing is pruned then.
    m_substyleResolver->setLivingFamilyIDs([self] {
        return self && self->m_scanning.isEmpty() && !self->m_building ? self->livingFamilyIDs() : QSet<QString>();
    });
    startInitialScans();
    restartWatcher();
    initQueries();
}

Library::~Library()
{
    // Nobody takes what scans and builds would hand over any more. Scans
    // under way stop at their next event and commit what they read, as
    // incomplete; those still waiting for their turn, and a build not begun,
    // do nothing. Left to run, a thousand folders' scans held up the end of
    // the process by seconds.
    m_ending.cancel();
    for (const CancellationToken &scan : std::as_const(m_scanTasks))
        scan.cancel();
    if (m_watcher)
        m_watcher->stop();
    // Nobody is told any more: the views may be going too.
    if (!m_madeBookmarks.isEmpty() && sourcesFileStamp() == m_sourcesStamp)
        saveSources();
}

QStringList Library::rootsOf(BuiltInLibrary location) const
{
    return m_options.builtInRoots ? m_options.builtInRoots(location) : location.roots();
}

void Library::rescanBuiltIn(BuiltInLibrary location)
{
    if (location == BuiltInLibrary::quillbin && !m_syncsQuillbin)
        return;
    rescan(Scope::builtIn(location), rootsOf(location));
}

void Library::loadStoredState()
{
    UserDefaults &defaults = UserDefaults::standard();
    if (const std::optional<QString> text = defaults.stringValue(s_sortKey))
        m_sortOrder = SortOrder::fromRawValue(*text).value_or(SortOrder::name);
    if (const std::optional<QStringList> ids = defaults.stringListValue(s_starredKey))
        m_starred = QSet<QString>(ids->cbegin(), ids->cend());

    // Repaired by the first scans, which look at the folders off the main
    // thread: a folder that moved while the application was closed is
    // followed through its bookmark, one without a bookmark gets one. Done
    // here, a single folder on a share that hangs kept the window from
    // ever appearing.
    assignSources(SourceStore::load());
    m_sourcesStamp = sourcesFileStamp();

    m_collections = SidebarStore::readCollections();
    m_languages = SidebarStore::readLanguages();
}

void Library::startInitialScans()
{
    for (BuiltInLibrary location : BuiltInLibrary::allCases())
        rescanBuiltIn(location);
    for (const FontSource &source : std::as_const(m_sources))
        rescan(Scope::source(source.id), {source.url}, true);
}

QSet<QString> Library::livingIDsOf(const QList<FontFamily> &all, const QHash<Scope, QList<FontFamily>> &byScope)
{
    // Families of a location left out of the pooled list (the system's
    // fonts, when excluded) still exist: their measurements are kept.
    QSet<QString> ids;
    ids.reserve(all.size());
    for (const FontFamily &family : all)
        ids.insert(family.id);
    for (const QList<FontFamily> &families : byScope)
        for (const FontFamily &family : families)
            ids.insert(family.id);
    return ids;
}

QSet<QString> Library::livingFamilyIDs() const
{
    // The resolver asks at every batch of measurements: the same set until
    // the lists change lets it prune only the batch.
    if (!m_livingIDs)
        m_livingIDs = livingIDsOf(m_allFamilies, m_familiesByScope);
    return *m_livingIDs;
}

// ---- Settable properties

void Library::setStyleSource(StyleSource source)
{
    if (source == m_styleSource)
        return;
    m_styleSource = source;
    emit styleSourceChanged();
    refreshFacets();
    refreshVisible();
}

void Library::setMergesSplitFamilies(bool merges)
{
    if (merges == m_mergesSplitFamilies)
        return;
    m_mergesSplitFamilies = merges;
    emit mergesSplitFamiliesChanged();
    rebuild();
}

void Library::setSyncsQuillbin(bool syncs)
{
    if (syncs == m_syncsQuillbin)
        return;
    m_syncsQuillbin = syncs;
    emit syncsQuillbinChanged();
    const Scope scope = Scope::builtIn(BuiltInLibrary::quillbin);
    if (syncs) {
        rescanBuiltIn(BuiltInLibrary::quillbin);
        return;
    }
    if (auto it = m_scanTasks.find(scope); it != m_scanTasks.end()) {
        it->cancel();
        m_scanTasks.erase(it);
    }
    // Only the location goes. Nothing downloads into the collection's folder
    // here: what it holds is the user's, and stays on disk. Its unreadable
    // folders go too: kept, they would be retried (scanned) at every
    // activation of the window, and listed as blocked.
    dropScope(scope);
    if (m_blockedFolders.remove(scope))
        emit blockedFoldersChanged();
    rebuild();
}

void Library::setIncludesSystemFonts(bool includes)
{
    if (includes == m_includesSystemFonts)
        return;
    m_includesSystemFonts = includes;
    emit includesSystemFontsChanged();
    rebuild();
}

void Library::setFacetSort(FacetSort sort)
{
    if (sort == m_facetSort)
        return;
    m_facetSort = sort;
    emit facetSortChanged();
    refreshFacets();
}

void Library::setShowsSubfolders(bool shows)
{
    if (shows == m_showsSubfolders)
        return;
    m_showsSubfolders = shows;
    emit showsSubfoldersChanged();
    if (!shows && m_selection.kind() == SidebarSelection::Kind::subfolder)
        setSelection(SidebarSelection::all());
    refreshFolderTree();
}

void Library::setShowsRelatedTags(bool shows)
{
    if (shows == m_showsRelatedTags)
        return;
    m_showsRelatedTags = shows;
    emit showsRelatedTagsChanged();
}

void Library::setSelection(const SidebarSelection &selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    emit selectionChanged();
    if (selection.namesLocation()) {
        assignActiveScope(selection);
        refreshFacets();
    }
    refreshVisible();
}

void Library::assignActiveScope(const SidebarSelection &scope)
{
    if (scope == m_activeScope)
        return;
    m_activeScope = scope;
    emit activeScopeChanged();
}

void Library::setSearchText(const QString &text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    refreshVisible();
}

void Library::setSortOrder(SortOrder order)
{
    UserDefaults::standard().setString(s_sortKey, order.rawValue());
    m_sortOrder = order;
    emit sortOrderChanged();
    refreshVisible();
}

void Library::selectSort(SortOrder order)
{
    if (order == SortOrder::shuffle) {
        ++m_shuffleSeed;
        emit shuffleSeedChanged();
    }
    setSortOrder(order);
}

void Library::setStarred(const QSet<QString> &ids)
{
    if (ids == m_starred)
        return;
    m_starred = ids;
    emit starredChanged();
}

void Library::toggleStar(const QString &id)
{
    QSet<QString> ids = m_starred;
    if (!ids.remove(id))
        ids.insert(id);
    setStarred(ids);
    QStringList stored(m_starred.cbegin(), m_starred.cend());
    std::sort(stored.begin(), stored.end());
    UserDefaults::standard().setStringList(s_starredKey, stored);
    refreshFamilyCounts();
    if (m_selection.kind() == SidebarSelection::Kind::starred)
        refreshVisible();
}

void Library::setFilterScript(const std::optional<Script> &script)
{
    if (script == m_filterScript)
        return;
    m_filterScript = script;
    emit filterScriptChanged();
    refreshVisible();
}

void Library::setFilterStyle(const std::optional<StyleClass> &style)
{
    if (style == m_filterStyle)
        return;
    m_filterStyle = style;
    emit filterStyleChanged();
    refreshVisible();
}

void Library::setFilterDesigner(const std::optional<QString> &designer)
{
    if (designer == m_filterDesigner)
        return;
    m_filterDesigner = designer;
    emit filterDesignerChanged();
    refreshVisible();
}

void Library::setFilterLicense(const std::optional<License> &license)
{
    if (license == m_filterLicense)
        return;
    m_filterLicense = license;
    emit filterLicenseChanged();
    refreshVisible();
}

void Library::setFilterSubstyle(const std::optional<QString> &tag)
{
    if (tag == m_filterSubstyle)
        return;
    m_filterSubstyle = tag;
    emit filterSubstyleChanged();
    refreshVisible();
}

// ---- Store-side assignments

void Library::assignSources(const QList<FontSource> &sources)
{
    if (sources == m_sources)
        return;
    m_sources = sources;
    m_sourceIndex.clear();
    for (qsizetype i = 0; i < m_sources.size(); ++i)
        m_sourceIndex.insert(m_sources.at(i).id, i);
    emit sourcesChanged();
}

qsizetype Library::indexOfSource(const QUuid &id) const
{
    return m_sourceIndex.value(id, -1);
}

const FontSource *Library::source(const QUuid &id) const
{
    const qsizetype index = indexOfSource(id);
    return index < 0 ? nullptr : &m_sources.at(index);
}

void Library::assignFacesAndDates(const Scope &scope, const FaceMap &faces, const DateMap &dates)
{
    auto faceIt = m_facesByScope.constFind(scope);
    if (faceIt == m_facesByScope.cend() || *faceIt != faces) {
        m_facesByScope.insert(scope, faces);
        emit facesByScopeChanged();
    }
    auto dateIt = m_datesByScope.constFind(scope);
    if (dateIt == m_datesByScope.cend() || *dateIt != dates) {
        m_datesByScope.insert(scope, dates);
        emit datesByScopeChanged();
    }
}

void Library::assignFilesRead(int value)
{
    if (value == m_filesRead)
        return;
    m_filesRead = value;
    emit filesReadChanged();
}

void Library::assignFilesTotal(int value)
{
    if (value == m_filesTotal)
        return;
    m_filesTotal = value;
    emit filesTotalChanged();
}

void Library::assignScanFraction(double value)
{
    if (value == m_scanFraction)
        return;
    m_scanFraction = value;
    emit scanFractionChanged();
}

void Library::assignBlockedFolders(const Scope &scope, const QStringList &folders)
{
    auto it = m_blockedFolders.constFind(scope);
    if (it != m_blockedFolders.cend() && *it == folders)
        return;
    m_blockedFolders.insert(scope, folders);
    emit blockedFoldersChanged();
}

void Library::assignSourceMissing(const QUuid &source, bool missing)
{
    if (missing == m_missingSources.contains(source))
        return;
    if (missing)
        m_missingSources.insert(source);
    else
        m_missingSources.remove(source);
    emit missingSourcesChanged();
}

void Library::assignFamiliesByScope(const QHash<Scope, QList<FontFamily>> &families)
{
    ++m_familiesRevision;
    if (families == m_familiesByScope)
        return;
    m_familiesByScope = families;
    m_livingIDs.reset();
    emit familiesByScopeChanged();
}

void Library::assignAllFamilies(const QList<FontFamily> &families)
{
    ++m_familiesRevision;
    if (families == m_allFamilies)
        return;
    m_allFamilies = families;
    m_livingIDs.reset();
    emit allFamiliesChanged();
}

// ---- Scanning

bool Library::isIndexingFromScratch() const
{
    // The last scan ends before the build of its families has delivered:
    // until then an empty list says nothing yet.
    return (!m_scanning.isEmpty() || m_building) && m_visibleFamilies.isEmpty();
}

QStringList Library::blockedFoldersInView() const
{
    QStringList joined;
    for (const QStringList &folders : m_blockedFolders)
        joined += folders;
    switch (m_selection.kind()) {
    case SidebarSelection::Kind::builtIn:
        return m_blockedFolders.value(Scope::builtIn(m_selection.builtInLocation()));
    case SidebarSelection::Kind::source:
        return m_blockedFolders.value(Scope::source(m_selection.uuid()));
    case SidebarSelection::Kind::subfolder: {
        QStringList inView;
        for (const QString &folder : std::as_const(joined))
            if (isAtOrUnder(m_selection.text(), folder))
                inView.append(folder);
        return inView;
    }
    default:
        return joined;
    }
}

void Library::leaveScanning(const Scope &scope)
{
    setBuilding(true);
    // In place: a copy of the set at each of a thousand folders' ends cost
    // the square of the folders.
    if (m_scanning.remove(scope)) {
        emit locationScanningChanged(scope);
        emit scanningChanged();
    }
    // Every bookmark the scans had to make has come.
    if (m_scanning.isEmpty())
        flushSources();
}

void Library::dropScope(const Scope &scope)
{
    leaveScanning(scope);
    if (m_facesByScope.remove(scope))
        emit facesByScopeChanged();
    if (m_datesByScope.remove(scope))
        emit datesByScopeChanged();
    if (m_familiesByScope.contains(scope)) {
        QHash<Scope, QList<FontFamily>> families = m_familiesByScope;
        families.remove(scope);
        assignFamiliesByScope(families);
    }
}

void Library::rescan(const Scope &scope, const QStringList &roots, bool chaseIfGone)
{
    if (auto it = m_scanTasks.constFind(scope); it != m_scanTasks.cend())
        it->cancel();

    assignFacesAndDates(scope, {}, {});
    if (!m_familiesByScope.contains(scope) || !m_familiesByScope.value(scope).isEmpty()) {
        // In place, as assignFamiliesByScope() would leave it: copied and
        // compared whole, a start of a thousand folders cost the square of
        // the folders.
        ++m_familiesRevision;
        m_familiesByScope.insert(scope, {});
        m_livingIDs.reset();
        emit familiesByScopeChanged();
    }

    if (roots.isEmpty()) {
        settleMissing(scope);
        return;
    }

    if (!m_scanning.contains(scope)) {
        m_scanning.insert(scope);
        emit locationScanningChanged(scope);
        emit scanningChanged();
    }

    // What the task learns of a user folder goes back only when it tells
    // something new: at a start of a thousand folders the main thread took
    // a thousand posts that changed nothing.
    const bool wasMissing = scope.isSource() && m_missingSources.contains(scope.sourceId());
    QString knownCanonical;
    bool makesBookmark = false;
    if (scope.isSource()) {
        knownCanonical = m_canonicalPaths.value(scope.sourceId(), roots.first());
        const FontSource *source = this->source(scope.sourceId());
        makesBookmark = source && !source->bookmark;
    }

    const CancellationToken cancellation;
    m_scanTasks.insert(scope, cancellation);
    // Taken here, on the main thread; the tasks only ever post through it.
    const QPointer<QObject> guard(this);
    Library *const self = this;
    std::shared_ptr<ScanBackend> backend = m_backend;
    // Only this scan sets the location's unreadable folders from now on: an
    // older one is cancelled, a newer one cancels this one.
    const bool hadBlocked = !m_blockedFolders.value(scope).isEmpty();
    m_scanSlots->start(roots, [guard, self, backend, scope, roots, cancellation, hadBlocked, chaseIfGone, wasMissing,
                               knownCanonical, makesBookmark](const FileWaits &waits) {
        // Runs on the pool; touches the library only through hand-offs.
        if (cancellation.isCancelled())
            return; // cancelled before its turn came: it read nothing
        // Each look may wait for as long as a share that hangs: it counts as
        // a wait on the disk, and other scans go on meanwhile.
        QStringList kept;
        for (const QString &root : roots) {
            const FileWaits::Call call(waits);
            if (DataPaths::isFolder(root))
                kept.append(root);
        }
        if (kept.isEmpty()) {
            Tasks::post(guard, [self, scope, cancellation, chaseIfGone] {
                self->foundNoFolder(scope, cancellation, chaseIfGone);
            });
            return;
        }
        if (wasMissing) {
            Tasks::post(guard, [self, scope, cancellation] {
                if (!cancellation.isCancelled())
                    self->assignSourceMissing(scope.sourceId(), false);
            });
        }
        if (scope.isSource()) {
            QString canonical;
            std::optional<QByteArray> bookmark;
            {
                const FileWaits::Call call(waits);
                canonical = QFileInfo(kept.first()).canonicalFilePath();
                if (makesBookmark)
                    bookmark = Bookmark::create(kept.first());
            }
            if ((!canonical.isEmpty() && canonical != knownCanonical) || bookmark) {
                Tasks::post(guard, [self, scope, url = kept.first(), canonical, bookmark] {
                    self->examined(scope.sourceId(), url, canonical, bookmark);
                });
            }
        }
        if (traceEnabled())
            trace(QStringLiteral("SCAN start ") + scope.traceText() + QStringLiteral(" roots=") + quotedList(kept));

        QStringList blocked, readable;
        for (const QString &root : kept) {
            // A folder on a share that hangs holds up its first open here.
            const FileWaits::Call call(waits);
            (backend->isReadable(root) ? readable : blocked).append(root);
        }
        // Posted only when it changes something: at a start of a thousand
        // folders the main thread took a thousand posts that changed nothing.
        if (!blocked.isEmpty() || hadBlocked) {
            Tasks::post(guard, [self, scope, blocked, cancellation] {
                // A cancelled scan's list is stale: a newer scan brings its
                // own, and a location dropped meanwhile has none.
                if (!cancellation.isCancelled())
                    self->assignBlockedFolders(scope, blocked);
            });
        }

        std::unique_ptr<ScanSession> session = backend->openSession();
        session->countWaits(waits);
        // Grouping tens of thousands of faces on this one thread was a large
        // part of a start; the readers group each batch instead.
        session->prepareBatches(&ScannedFaces::prepareBatch);
        ScannedFaces scanned;
        int pending = 0;
        bool finished = true;
        auto post = [&](auto &&update) { Tasks::post(guard, update); };
        for (int rootIndex = 0; rootIndex < readable.size(); ++rootIndex) {
            if (cancellation.isCancelled()) {
                finished = false;
                break;
            }
            const QString &root = readable.at(rootIndex);
            session->beginRoot(root, cancellation);
            while (std::optional<ScanSession::Event> event = session->next()) {
                if (cancellation.isCancelled()) {
                    finished = false;
                    break;
                }
                if (event->isTotal) {
                    const int total = event->total;
                    post([self, total] {
                        self->assignFilesTotal(self->m_filesTotal + total);
                        self->refreshScanFraction();
                    });
                    continue;
                }
                pending += int(event->files.size());
                scanned.add(rootIndex, std::move(*event));
                if (pending >= s_progressStep) {
                    const int read = pending;
                    post([self, read] { self->addProgress(read); });
                    pending = 0;
                }
            }
            session->endRoot();
            if (!finished)
                break;
        }
        if (cancellation.isCancelled())
            finished = false;
        if (traceEnabled())
            trace(QStringLiteral("SCAN done ") + scope.traceText() + QStringLiteral(" files=") + QString::number(session->scannedCount())
                  + QStringLiteral(" finished=") + (finished ? QStringLiteral("true") : QStringLiteral("false")));
        if (!finished) {
            if (pending > 0)
                post([self, pending] { self->addProgress(pending); });
            session->commit(readable, finished);
            return;
        }
        // Both the cache's commit and the grouping of the faces stand between
        // the end of a scan and its families, and neither needs the other:
        // the commit runs on a thread of its own meanwhile, unless grouping
        // the faces is a moment's work (a small folder, which a thread of its
        // own cost more than it saved).
        std::optional<std::thread> committing;
        if (scanned.groupsOnOneThread()) {
            session->commit(readable, true);
        } else {
            try {
                committing.emplace([&session, &readable] { session->commit(readable, true); });
            } catch (const std::system_error &) {
                session->commit(readable, true);
            }
        }
        ScannedFaces::Grouped grouped = scanned.group();
        FaceMap faces = std::move(grouped.faces);
        DateMap dates = std::move(grouped.dates);
        if (committing)
            committing->join();
        // The last progress comes with the end: one post for a small
        // folder's end rather than two.
        Tasks::post(guard, [self, scope, faces = std::move(faces), dates = std::move(dates), cancellation, pending] {
            if (pending > 0)
                self->addProgress(pending);
            // A scan cancelled after it ended (a newer one started meanwhile)
            // must not overwrite the newer one's slots.
            if (!cancellation.isCancelled())
                self->finishScan(scope, faces, dates);
        });
    });
}

void Library::foundNoFolder(const Scope &scope, const CancellationToken &scan, bool chaseIfGone)
{
    // A newer scan of the location brings its own answer.
    if (scan.isCancelled())
        return;
    if (chaseIfGone && scope.isSource()) {
        const FontSource *source = this->source(scope.sourceId());
        // Read until the answer comes: it may be a folder at another place.
        if (source && source->bookmark) {
            chase(*source, scan);
            return;
        }
    }
    settleMissing(scope);
}

void Library::settleMissing(const Scope &scope)
{
    if (scope.isSource())
        assignSourceMissing(scope.sourceId(), true);
    leaveScanning(scope);
    // The look that finds no folder is a scan's own now, and may end last.
    resetProgressWhenIdle();
    rebuild();
}

void Library::examined(const QUuid &id, const QString &url, const QString &canonical, const std::optional<QByteArray> &bookmark)
{
    const qsizetype index = indexOfSource(id);
    // Moved or removed since: what was learnt is of another place.
    if (index < 0 || m_sources.at(index).url != url)
        return;
    if (!canonical.isEmpty()) {
        if (canonical == url)
            m_canonicalPaths.remove(id);
        else
            m_canonicalPaths.insert(id, canonical);
    }
    if (bookmark && !m_sources.at(index).bookmark) {
        // Put in the list and saved with the others: a start of a list
        // without bookmarks saved the whole list for each of them, the
        // square of the folders in decoding and writing (and put in at once,
        // each copied the list, which the state of the last build shares).
        m_madeBookmarks.insert(id, *bookmark);
        if (!m_sourcesSaveTimer->isActive())
            m_sourcesSaveTimer->start();
    }
}

void Library::flushSources()
{
    if (m_madeBookmarks.isEmpty())
        return;
    // A list written since by someone else (an import, which then starts a
    // new instance) is not overwritten for bookmarks: the next start makes
    // them again.
    if (sourcesFileStamp() != m_sourcesStamp) {
        m_madeBookmarks.clear();
        m_sourcesSaveTimer->stop();
        return;
    }
    saveSources();
    emit sourcesChanged();
}

void Library::saveSources()
{
    // One copy of the list, shared or not, for all of them.
    for (auto it = m_madeBookmarks.cbegin(); it != m_madeBookmarks.cend(); ++it) {
        const qsizetype index = indexOfSource(it.key());
        if (index >= 0 && !m_sources.at(index).bookmark)
            m_sources[index].bookmark = it.value();
    }
    m_madeBookmarks.clear();
    m_sourcesSaveTimer->stop();
    SourceStore::save(m_sources);
    m_sourcesStamp = sourcesFileStamp();
}

Library::FileStamp Library::sourcesFileStamp()
{
    struct stat st {};
    if (::stat(QFile::encodeName(StoreFiles::pathOf(SourceStore::fileName)).constData(), &st) != 0)
        return {};
    return {quint64(st.st_ino), qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, qint64(st.st_size)};
}

void Library::addProgress(int read)
{
    assignFilesRead(m_filesRead + read);
    refreshScanFraction();
}

void Library::finishScan(const Scope &scope, const FaceMap &faces, const DateMap &dates)
{
    assignFacesAndDates(scope, faces, dates);
    leaveScanning(scope);
    resetProgressWhenIdle();
    rebuild();
}

void Library::resetProgressWhenIdle()
{
    if (!m_scanning.isEmpty())
        return;
    assignFilesRead(0);
    assignFilesTotal(0);
    assignScanFraction(0);
}

void Library::refreshScanFraction()
{
    if (m_filesTotal <= 0)
        return;
    assignScanFraction(std::max(m_scanFraction, std::min(1.0, double(m_filesRead) / double(m_filesTotal))));
}

void Library::addSource(const QString &path)
{
    // The folders listed are told apart as their scans found them: looking
    // at each of them again here, one on a share that hangs froze the
    // window at every folder added.
    FolderSet listed;
    for (const FontSource &source : std::as_const(m_sources))
        listed.hold(source.url, m_canonicalPaths.value(source.id, source.url));
    QString canonical;
    const QString clean = listed.insert(path, &canonical);
    if (clean.isEmpty())
        return; // no path, or a folder listed already
    const FontSource source = FontSource::make(clean);
    if (!canonical.isEmpty() && canonical != clean)
        m_canonicalPaths.insert(source.id, canonical);
    QList<FontSource> sources = m_sources;
    sources.append(source);
    assignSources(sources);
    saveSources();
    rescan(Scope::source(source.id), {source.url});
    restartWatcher();
    setSelection(SidebarSelection::source(source.id));
}

void Library::removeSource(const QUuid &id)
{
    const Scope scope = Scope::source(id);
    if (auto it = m_scanTasks.find(scope); it != m_scanTasks.end()) {
        it->cancel();
        m_scanTasks.erase(it);
    }
    dropScope(scope);
    assignSourceMissing(id, false);
    m_canonicalPaths.remove(id);
    QList<FontSource> sources = m_sources;
    sources.removeIf([&](const FontSource &s) { return s.id == id; });
    assignSources(sources);
    saveSources();
    rebuild();
    restartWatcher();
}

void Library::refreshAfterRemoval(const QStringList &paths)
{
    auto anyUnder = [&](const QString &folder) {
        return std::any_of(paths.cbegin(), paths.cend(), [&](const QString &path) { return isAtOrUnder(path, folder); });
    };
    for (BuiltInLibrary location : BuiltInLibrary::allCases()) {
        const QStringList roots = rootsOf(location);
        if (std::any_of(roots.cbegin(), roots.cend(), anyUnder))
            rescanBuiltIn(location);
    }
    const QList<FontSource> sources = m_sources;
    for (const FontSource &source : sources)
        if (anyUnder(source.url))
            rescan(Scope::source(source.id), {source.url});
}

std::function<void(const QStringList &)> Library::removalRefresher()
{
    return [library = QPointer<Library>(this)](const QStringList &paths) {
        if (library)
            library->refreshAfterRemoval(paths);
    };
}

void Library::rescanBlockedFolders()
{
    const QHash<Scope, QStringList> blocked = m_blockedFolders;
    for (auto it = blocked.cbegin(); it != blocked.cend(); ++it) {
        if (it.value().isEmpty())
            continue;
        const Scope &scope = it.key();
        if (scope.isBuiltIn()) {
            rescanBuiltIn(scope.location());
            continue;
        }
        if (const FontSource *source = this->source(scope.sourceId()))
            rescan(scope, {source->url});
    }
}

// ---- Watching

void Library::restartWatcher()
{
    if (m_watcher) {
        m_watcher->stop();
        m_watcher.reset();
    }
    // Every folder, there or not: one that is away (its drive unplugged, its
    // share not mounted, its folder moved off) is watched through the
    // folders on the way to it and read when it appears, as it is when it
    // goes and comes back while the library runs. Left out when it was not
    // there as the watcher was made, a folder away at a start was never
    // read until the next start.
    QStringList paths;
    for (const FontSource &source : std::as_const(m_sources))
        paths.append(source.url);
    // Installed roots are watched even before they exist: a fresh account
    // gets its font folder from the first activation or another program's
    // install, and the watcher reports the folder's arrival.
    paths.append(rootsOf(BuiltInLibrary::installed));

    const quint64 generation = m_watcherGeneration.advance();
    // Taken here, on the main thread; the tasks only ever post through it.
    const QPointer<QObject> guard(this);
    Library *const self = this;
    const double latency = m_options.watcherLatencySeconds;
    const int watchLimit = m_options.watchLimit;
    const auto make = [guard, self, paths, latency, watchLimit, generation] {
        FolderWatcher::Limit limit;
        limit.watches = watchLimit;
        // Reached later, as new subfolders are watched; reached while the
        // watcher is made, it is read when the watcher is installed.
        limit.reached = [guard, self, generation] {
            Tasks::post(guard, [self, generation] {
                if (self->m_watcherGeneration.isCurrent(generation))
                    self->assignWatchLimitReached(true);
            });
        };
        std::shared_ptr<FolderWatcher> watcher(FolderWatcher::create(paths, latency, [guard, self](const QList<FolderWatcher::Change> &changes) {
            // Each delivery is handled in a main-thread task of its own.
            Tasks::post(guard, [self, changes] { self->handleFolderChanges(changes); });
        }, limit).release());
        Tasks::post(guard, [self, watcher, generation] {
            if (!self->m_watcherGeneration.isCurrent(generation)) {
                if (watcher)
                    watcher->stop();
                return;
            }
            self->m_watcher = watcher;
            self->assignWatchLimitReached(watcher && watcher->limitReached());
        });
    };
    // The watcher lists every folder below the roots, and a share that hangs
    // holds that up for as long as it hangs: it is made on a thread of its
    // own, detached. On the pool, a few such watchers (one for each folder
    // added) held every pool thread, so no family build could start, and
    // one held the application's end, which waits for the pool.
    try {
        std::thread(make).detach();
    } catch (const std::system_error &) {
        Tasks::start(TaskPriority::Utility, [make] {
            const Tasks::PoolSlotRelease listing;
            make();
        });
    }
}

void Library::assignWatchLimitReached(bool reached)
{
    if (reached == m_watchLimitReached)
        return;
    m_watchLimitReached = reached;
    emit watchLimitReachedChanged();
}

void Library::handleFolderChanges(const QList<FolderWatcher::Change> &changes)
{
    QSet<Scope> affected;
    const QStringList installedRoots = rootsOf(BuiltInLibrary::installed);
    for (const FolderWatcher::Change &change : changes) {
        if (change.rootChanged) {
            const QString path = QDir::cleanPath(change.path);
            // An installed root appeared (or went): what it holds now is installed.
            if (installedRoots.contains(path))
                affected.insert(Scope::builtIn(BuiltInLibrary::installed));
            const auto source = std::find_if(m_sources.cbegin(), m_sources.cend(), [&](const FontSource &s) { return s.url == path; });
            if (source == m_sources.cend())
                continue;
            // Followed off the main thread; its rescan waits for the answer.
            chase(*source);
            affected.insert(Scope::source(source->id));
            continue;
        }
        if (std::any_of(installedRoots.cbegin(), installedRoots.cend(), [&](const QString &root) { return isAtOrUnder(change.path, root); }))
            affected.insert(Scope::builtIn(BuiltInLibrary::installed));
        for (const FontSource &source : std::as_const(m_sources))
            if (isAtOrUnder(change.path, source.url))
                affected.insert(Scope::source(source.id));
    }
    if (affected.isEmpty())
        return;
    m_pendingWatchRescan.unite(affected);
    m_watchRescanTimer->start();
}

void Library::flushWatchRescans()
{
    // A folder that came back may hold the files of activations kept while
    // it was away, which programs listing fonts do not see by themselves.
    lookForReturnedFiles();
    const QSet<Scope> pending = std::exchange(m_pendingWatchRescan, {});
    for (const Scope &scope : pending) {
        // A folder being followed is rescanned at its new place, once known.
        if (scope.isSource() && m_chases.contains(scope.sourceId())) {
            m_pendingWatchRescan.insert(scope);
            continue;
        }
        if (scope.isBuiltIn()) {
            rescanBuiltIn(scope.location());
            continue;
        }
        if (const FontSource *source = this->source(scope.sourceId()))
            rescan(scope, {source->url});
    }
}

void Library::lookForReturnedFiles()
{
    // The look waits on the activated files' drives, and one on a share that
    // hangs waits with it: as a pool task, each batch of changes held one
    // more pool thread for good, and the application's end, which waits for
    // the pool, never came. On a thread of its own, one look at a time; the
    // changes that come meanwhile ask for one more look after it.
    if (m_lookingForReturnedFiles) {
        m_returnedFilesLookDue = true;
        return;
    }
    m_lookingForReturnedFiles = true;
    m_returnedFilesLook->run([] { UserFontLinks::announceReturnedFiles(); }, [this] {
        m_lookingForReturnedFiles = false;
        if (std::exchange(m_returnedFilesLookDue, false))
            lookForReturnedFiles();
    });
}

// ---- Following moved folders

void Library::chase(const FontSource &source, const std::optional<CancellationToken> &startScan)
{
    const auto under = m_chases.find(source.id);
    if (under != m_chases.end()) {
        // The answer on its way may be of the place before this change.
        if (startScan)
            under->startScan = startScan;
        else
            under->again = true;
        return;
    }
    m_chases.insert(source.id, Chase{startScan, false});
    const QUuid id = source.id;
    const QString from = source.url;
    FontSource searched = source;
    // Made a moment ago, and not in the list yet.
    if (!searched.bookmark)
        if (const auto made = m_madeBookmarks.constFind(id); made != m_madeBookmarks.cend())
            searched.bookmark = *made;
    m_chaseQueue->run(
        [searched] {
            FontSource followed = searched;
            const bool moved = followed.chaseMove();
            return std::pair<FontSource, bool>(followed, moved);
        },
        [this, id, from](std::pair<FontSource, bool> answer) { chased(id, from, answer.first, answer.second); });
}

void Library::chased(const QUuid &id, const QString &from, const FontSource &followed, bool moved)
{
    const Chase chase = m_chases.take(id);
    const Scope scope = Scope::source(id);
    const qsizetype index = indexOfSource(id);
    if (index < 0)
        return; // removed meanwhile
    // Taken only while the entry is still at the place the search began from.
    const bool follows = moved && m_sources.at(index).url == from;
    if (follows) {
        QList<FontSource> sources = m_sources;
        sources[index].url = followed.url;
        sources[index].bookmark = followed.bookmark;
        assignSources(sources);
        m_canonicalPaths.remove(id);
        saveSources();
        restartWatcher();
        emit sourceMoved({from, followed.url});
    }
    if (chase.again) {
        this->chase(m_sources.at(index), chase.startScan);
        return;
    }
    if (chase.startScan) {
        // The start's scan found no folder and waited for this answer,
        // unless a newer scan has taken its place.
        const CancellationToken scan = *chase.startScan;
        if (scan.isCancelled() || !(m_scanTasks.value(scope) == scan))
            return;
        if (follows)
            rescan(scope, {followed.url});
        else
            settleMissing(scope);
        return;
    }
    // The changes that sent the search asked for a rescan, which waited.
    if (m_pendingWatchRescan.contains(scope) && !m_watchRescanTimer->isActive())
        flushWatchRescans();
}

// ---- Families

void Library::setBuilding(bool building)
{
    if (building == m_building)
        return;
    m_building = building;
    emit buildingChanged();
}

void Library::rebuild()
{
    m_rebuildGeneration.advance();
    setBuilding(true);
    // One build at a time. A build started while another runs would be
    // dropped all the same if any request came after it, and a thousand
    // folders finishing their scans one after another started a thousand
    // builds side by side, each of every location: gigabytes, and the
    // processor for tens of seconds. The build under way is dropped when its
    // result arrives (a newer request came), and the next one starts then,
    // from the library as it is by that time.
    if (!m_buildInFlight)
        scheduleBuild();
}

void Library::scheduleBuild()
{
    // While other locations are still being scanned, their finishes would
    // each start a build of everything, to be dropped at the next finish:
    // builds start at most every s_buildSpacingMs then. The last finish
    // builds at once.
    if (!m_scanning.isEmpty() && m_lastBuildStart.isValid()) {
        const qint64 wait = s_buildSpacingMs - m_lastBuildStart.elapsed();
        if (wait > 0) {
            if (!m_buildTimer->isActive())
                m_buildTimer->start(int(wait));
            return;
        }
    }
    m_buildTimer->stop();
    startBuild();
}

void Library::startBuild()
{
    m_buildInFlight = true;
    m_lastBuildStart.start();
    const quint64 generation = m_rebuildGeneration.current();
    FamilyBuilder::Input input;
    input.faces = m_facesByScope;
    input.dates = m_datesByScope;
    input.mergesSplitFamilies = m_mergesSplitFamilies;
    input.includesSystemFonts = m_includesSystemFonts;
    input.known = m_builtScopes;
    // The comparison with the lists in force runs in the background too;
    // the revision tells whether they are still the ones compared with.
    const QHash<Scope, QList<FontFamily>> oldByScope = m_familiesByScope;
    const QList<FontFamily> oldAll = m_allFamilies;
    const quint64 revision = m_familiesRevision;
    // The queries' answers for the new families are worked out there too,
    // from the resolver's answers as they are now, and so are the counts,
    // facets and visible list, from the state as it is now.
    const SubstyleAnswers answers = m_substyleResolver ? m_substyleResolver->answers() : SubstyleAnswers();
    const SubstyleAnswers::Overrides overrides = m_substyleResolver ? m_substyleResolver->overrides() : SubstyleAnswers::Overrides();
    QueryState state = queryState();
    const QList<FontFamily> visibleBefore = m_visibleFamilies;

    // Taken here, on the main thread; the tasks only ever post through it.
    const QPointer<QObject> guard(this);
    Library *const self = this;
    const CancellationToken ending = m_ending;
    Tasks::start(TaskPriority::UserInitiated, [guard, self, input = std::move(input), oldByScope, oldAll, revision,
                                               generation, answers, overrides, state = std::move(state), visibleBefore,
                                               ending]() mutable {
        // Nobody would take the result: the library is going.
        if (ending.isCancelled())
            return;
        auto built = std::make_shared<Built>();
        built->output = FamilyBuilder::build(std::move(input));
        built->sameByScope = built->output.familiesByScope == oldByScope;
        built->sameAll = built->output.allFamilies == oldAll;
        // Equal lists are answered as the lists in force, which stay: their
        // storage is what the caches file answers under.
        if (built->sameByScope)
            built->output.familiesByScope = oldByScope;
        if (built->sameAll)
            built->output.allFamilies = oldAll;
        built->prepared = PreparedAnswers::of(built->output, answers);
        for (const PreparedAnswers::Family &answer : std::as_const(built->prepared.families)) {
            built->facts.insert(answer.family, answer.facts);
            built->substyles.insert(answer.family, answer.tags, answer.style);
        }
        built->overrides = overrides;
        built->state = std::move(state);
        built->queries = prepareQueries(built->state, *built, visibleBefore, answers);
        built->livingIDs = livingIDsOf(built->output.allFamilies, built->output.familiesByScope);
        Tasks::post(guard, [self, built = std::move(built), revision, generation]() mutable {
            self->m_buildInFlight = false;
            // What it made of each location stands for those locations'
            // input, whether or not the build is still the newest.
            std::swap(self->m_builtScopes, built->output.scopes);
            if (!self->m_rebuildGeneration.isCurrent(generation)) {
                Tasks::start(TaskPriority::Background, [built = std::move(built)]() mutable { built.reset(); });
                self->scheduleBuild();
                return;
            }
            if (revision == self->m_familiesRevision) {
                const bool unchanged = built->sameByScope && built->sameAll && revision == self->m_refreshedRevision
                    && self->m_refreshedState == self->queryState();
                ++self->m_familiesRevision;
                // The replaced lists are freed on the pool: freeing tens of
                // thousands of records is no work for the main thread.
                if (!built->sameByScope || !built->sameAll) {
                    // The old set leaves with the build.
                    if (!self->m_livingIDs)
                        self->m_livingIDs.emplace();
                    std::swap(*self->m_livingIDs, built->livingIDs);
                }
                if (!built->sameByScope) {
                    std::swap(self->m_familiesByScope, built->output.familiesByScope);
                    emit self->familiesByScopeChanged();
                }
                if (!built->sameAll) {
                    std::swap(self->m_allFamilies, built->output.allFamilies);
                    emit self->allFamiliesChanged();
                }
                if (unchanged) {
                    // Nothing the counts, facets or visible list read changed
                    // since they were last refreshed.
                    self->m_refreshedRevision = self->m_familiesRevision;
                    self->m_familyFacts.exchange(built->facts);
                    if (built->state.substyleRevision == self->m_substyleRevision)
                        self->m_substyleCache.exchange(built->substyles);
                } else {
                    self->refreshAfterBuild(*built, true);
                }
            } else {
                self->assignFamiliesByScope(built->output.familiesByScope);
                self->assignAllFamilies(built->output.allFamilies);
                self->refreshAfterBuild(*built, false);
            }
            // After the lists it delivered, so no view sees the build over
            // with the old lists still in place.
            self->setBuilding(false);
            // Last, after every view let go of what it showed before.
            Tasks::start(TaskPriority::Background, [built = std::move(built)]() mutable { built.reset(); });
        });
    });
}
