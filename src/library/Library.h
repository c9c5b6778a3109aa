// Library: the one store of everything the browser shows: the user's
// folders and the built-in locations, the faces found in each of them, the
// families built from those faces (split families merged), the smart
// collections, the sidebar selection, the search text, the facet filters,
// the sort order and the starred families.
//
// The application makes one instance at start, before any window exists,
// and keeps it for the life of the process; it owns its scans, its folder
// watcher and its family builds. Main thread only: background work (one scan
// per location, the family build, the watcher's creation) hands its results
// back to the main thread before it touches the store, and a result is
// applied only while no newer request has started. Scans run as many at once
// as there are processors, the others waiting their turn (a scan that waits
// on its disk gives its turn away); builds run one at a time. Destroying the library stops its scans and builds.
//
// Every property has a <name>Changed signal, emitted only when an assignment
// changes the value. The exceptions: assigning sortOrder writes "librarySort"
// and notifies every time, and the facet lists and folderChildren notify on
// every assignment.
//
// Persistence: "librarySort" (on every sortOrder assignment) and
// "starredFamilies" (in toggleStar()) in the user defaults; the folder list
// in "sources.json" whenever the store changes it, except the bookmarks the
// scans make for entries that had none: those are saved together, when the
// scans have all ended, a second after the first one not saved yet, with
// any other change of the list or by flushSources(), whichever comes first,
// and at the latest as the library goes; never over a list written since by
// someone else (an import): the next start makes them again. Faces and
// families are rebuilt
// from the folders (through the metadata cache) at every start.
#pragma once

#include "fontfiles/BuiltInLibrary.h"
#include "fontfiles/FolderMove.h"
#include "fontfiles/FolderWatcher.h"
#include "fontfiles/FontFamily.h"
#include "fontfiles/License.h"
#include "fontfiles/Script.h"
#include "library/Facets.h"
#include "library/FamilyBuilder.h"
#include "library/FamilyLookups.h"
#include "library/FolderTree.h"
#include "library/FontSource.h"
#include "library/LibraryFacetSort.h"
#include "library/LibraryScope.h"
#include "library/LibrarySortOrder.h"
#include "library/PreparedAnswers.h"
#include "library/SeededGenerator.h"
#include "library/SidebarSelection.h"
#include "library/SmartCollection.h"
#include "library/SubstyleCache.h"
#include "library/VisibleFamilies.h"
#include "platform/Tasks.h"
#include "platform/text/Font.h"
#include "styles/StyleClass.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class DetachedQueue;
class QTimer;
class ScanBackend;
class ScanSlots;
class SubstyleResolver;

class Library : public QObject
{
    Q_OBJECT

public:
    using Scope = LibraryScope;
    using SortOrder = LibrarySortOrder;
    using FacetSort = LibraryFacetSort;
    using FaceMap = FamilyBuilder::FaceMap;
    using DateMap = FamilyBuilder::DateMap;

    using SeededGenerator = ::SeededGenerator;
    using ScriptCount = Facets::ScriptCount;
    using DesignerCount = Facets::DesignerCount;
    using FormatCount = Facets::FormatCount;
    using LicenseCount = Facets::LicenseCount;
    using StyleCount = Facets::StyleCount;
    using SubstyleCount = Facets::SubstyleCount;
    using FolderChild = FolderTree::Child;
    using CompareEntry = FamilyLookups::CompareEntry;
    using CompareGroup = FamilyLookups::CompareGroup;

    // What the application never changes but tests and benchmarks do.
    struct Options
    {
        // Where faces come from; null means the folder scanner over the
        // metadata cache.
        std::shared_ptr<ScanBackend> scanBackend;
        // The roots of a built-in location; empty means BuiltInLibrary::roots().
        std::function<QStringList(BuiltInLibrary)> builtInRoots;
        // How long the watcher gathers events before it delivers them.
        double watcherLatencySeconds = 1.5;
        // How long the changes must stop before the affected locations are rescanned.
        int quietPeriodMs = 1200;
        // The curated collection's switch at start (the view option the
        // main window copies later): off, the collection is never scanned,
        // not even once before the window copies it.
        bool syncsQuillbin = true;
        // A lower limit on watched folders than the system's, for tests; 0 for the system's.
        int watchLimit = 0;
    };

    // Reads the stored state and starts the first scans and the watcher.
    explicit Library(QObject *parent = nullptr);
    explicit Library(Options options, QObject *parent = nullptr);
    ~Library() override;

    // ---- Folders, collections, languages
    // The user folders. The bookmarks the scans make for entries that have
    // none come in as they are saved (sourcesChanged).
    const QList<FontSource> &sources() const { return m_sources; }
    // The user folder with the id; null when none has it. Valid until the
    // list changes.
    const FontSource *source(const QUuid &id) const;
    // Saves the folder list now with the bookmarks the scans made since its
    // last save, if any; the application calls it as it quits, before the
    // saves that failed are made once more.
    void flushSources();
    const QList<SmartCollection> &collections() const { return m_collections; }
    const QList<Script> &languages() const { return m_languages; }

    // ---- What the browser shows
    const QList<FontFamily> &visibleFamilies() const { return m_visibleFamilies; }
    int visibleStyleCount() const { return m_visibleStyleCount; }
    const QList<ScriptCount> &availableScripts() const { return m_availableScripts; }
    const QList<DesignerCount> &designers() const { return m_designers; }
    const QList<FormatCount> &formats() const { return m_formats; }
    const QList<LicenseCount> &licenses() const { return m_licenses; }
    const QList<StyleCount> &styles() const { return m_styles; }
    const QList<SubstyleCount> &substyles() const { return m_substyles; }
    const QHash<SidebarSelection, int> &familyCounts() const { return m_familyCounts; }
    const QHash<QString, QList<FolderChild>> &folderChildren() const { return m_folderChildren; }

    // The owner of every family's substyle tags; made at start, never replaced.
    SubstyleResolver *substyleResolver() const { return m_substyleResolver; }
    // The ids of every family that exists now, in the pooled list or in a
    // location's own; the resolver prunes measurements of other ids.
    QSet<QString> livingFamilyIDs() const;

    // ---- Options the main window copies from the view options
    StyleSource styleSource() const { return m_styleSource; }
    void setStyleSource(StyleSource source);
    bool mergesSplitFamilies() const { return m_mergesSplitFamilies; }
    void setMergesSplitFamilies(bool merges);
    // Off: the curated collection's scan is cancelled, its location and its
    // unreadable folders dropped, and nothing scans it again (no retry of
    // blocked folders, no refresh after a removal) until it is on; its
    // folder (BuiltInLibrary's root) is left as it is. On: it is scanned.
    bool syncsQuillbin() const { return m_syncsQuillbin; }
    void setSyncsQuillbin(bool syncs);
    // Off: the system's fonts leave the pooled families (not their own location's).
    bool includesSystemFonts() const { return m_includesSystemFonts; }
    void setIncludesSystemFonts(bool includes);
    FacetSort facetSort() const { return m_facetSort; }
    void setFacetSort(FacetSort sort);
    bool showsSubfolders() const { return m_showsSubfolders; }
    void setShowsSubfolders(bool shows);
    bool showsRelatedTags() const { return m_showsRelatedTags; }
    void setShowsRelatedTags(bool shows);

    // ---- Selection, search, filters, order, stars
    const SidebarSelection &selection() const { return m_selection; }
    // A selection that names a location also becomes the active scope.
    void setSelection(const SidebarSelection &selection);
    // The last selection that named a location (builtIn, source, subfolder, all).
    const SidebarSelection &activeScope() const { return m_activeScope; }
    const QString &searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    SortOrder sortOrder() const { return m_sortOrder; }
    // Writes "librarySort" on every call, also with the current order.
    void setSortOrder(SortOrder order);
    // Picks an order; picking shuffle also draws a new seed.
    void selectSort(SortOrder order);
    quint64 shuffleSeed() const { return m_shuffleSeed; }
    const QSet<QString> &starred() const { return m_starred; }
    // Sets the ids without writing them anywhere (toggleStar() persists).
    void setStarred(const QSet<QString> &ids);
    // Stars or unstars one family id and writes "starredFamilies".
    void toggleStar(const QString &id);

    const std::optional<Script> &filterScript() const { return m_filterScript; }
    void setFilterScript(const std::optional<Script> &script);
    const std::optional<StyleClass> &filterStyle() const { return m_filterStyle; }
    void setFilterStyle(const std::optional<StyleClass> &style);
    const std::optional<QString> &filterDesigner() const { return m_filterDesigner; }
    void setFilterDesigner(const std::optional<QString> &designer);
    const std::optional<License> &filterLicense() const { return m_filterLicense; }
    void setFilterLicense(const std::optional<License> &license);
    const std::optional<QString> &filterSubstyle() const { return m_filterSubstyle; }
    void setFilterSubstyle(const std::optional<QString> &tag);
    // Any of the five filters set.
    bool hasFacetFilters() const;
    // Switches the five filters off one by one (each recomputes the list once).
    void clearFacetFilters();

    // ---- Queries (LibraryQueries.cpp)
    // Recomputes visibleFamilies and visibleStyleCount; also for the font
    // actions menu after the user forced a family's style class.
    void refreshVisible();
    // Recomputes the six facet lists from the active location's families and
    // hands those families to the substyle resolver for measuring.
    void refreshFacets();

    // A face of the family lies below the folder.
    static bool lives(const FontFamily &family, const QString &folder);
    // Variable and static faces mixed, or two style names equal but for case.
    static bool isDuplicate(const FontFamily &family);

    static QList<ScriptCount> scriptCounts(const QList<FontFamily> &families);
    static QList<DesignerCount> designerCounts(const QList<FontFamily> &families);
    static QList<LicenseCount> licenseCounts(const QList<FontFamily> &families);
    static QList<StyleCount> styleCounts(const QList<FontFamily> &families,
                                         const std::function<StyleClass(const FontFamily &)> &classify);
    static QList<FormatCount> formatCounts(const QList<FontFamily> &families);
    QList<SubstyleCount> substyleCounts(const QList<FontFamily> &families) const;

    // The compare-font menu: every family grouped by initial ("#" for
    // anything but a letter).
    QList<CompareGroup> compareGroups() const;
    // The name of the family with the id; none when there is no such family.
    std::optional<QString> familyName(const std::optional<QString> &familyID) const;
    // The compare overlay's font: the family's representative face, else
    // the system font, at `size`.
    Font comparisonFont(const std::optional<QString> &familyID, double size) const;
    // The tags found most often with `tags` over all families (none while
    // showsRelatedTags is off), at most `limit`.
    QStringList relatedSubstyles(const QSet<QString> &tags, int limit) const;
    // "Mono" and the catalogue's tags, for the user's own tagging.
    QStringList substyleVocabulary() const;

    // ---- Smart collections: each writes "smart-collections.json", then
    // recounts the sidebar and recomputes the visible list.
    // Appends, even when a collection with the id exists.
    void addCollection(const SmartCollection &collection);
    // Replaces the first collection with the id in place; nothing at all
    // when there is none.
    void update(const SmartCollection &collection);
    // Removes every collection with the id (the selection stays as it is).
    void removeCollection(const QUuid &id);

    // ---- Faces and families
    const QHash<Scope, FaceMap> &facesByScope() const { return m_facesByScope; }
    const QHash<Scope, DateMap> &datesByScope() const { return m_datesByScope; }
    const QHash<Scope, QList<FontFamily>> &familiesByScope() const { return m_familiesByScope; }
    const QList<FontFamily> &allFamilies() const { return m_allFamilies; }

    // ---- Scanning
    // The locations whose scan is running.
    const QSet<Scope> &scanning() const { return m_scanning; }
    int filesRead() const { return m_filesRead; }
    int filesTotal() const { return m_filesTotal; }
    // 0...1; never goes back while scans run, 0 when the last one finished.
    double scanFraction() const { return m_scanFraction; }
    // Folders the last scan of each location could not read.
    const QHash<Scope, QStringList> &blockedFolders() const { return m_blockedFolders; }
    // A family build has started whose result has not arrived yet.
    bool isBuilding() const { return m_building; }
    // Scans run, or the families they found are still being built, and
    // nothing is visible yet.
    bool isIndexingFromScratch() const;
    // The watcher reached the system's limit on watched folders and watches
    // only the top folders: changes in their subfolders go unseen.
    bool watchLimitReached() const { return m_watchLimitReached; }
    // The unreadable folders that concern the selected entry.
    QStringList blockedFoldersInView() const;
    // The user folders whose last scan found no folder at their place
    // (deleted, or on a drive that is not mounted): their lists are empty
    // for that reason, not for want of fonts.
    const QSet<QUuid> &missingSources() const { return m_missingSources; }

    // Adds a user folder (any spelling of a folder already listed changes
    // nothing), scans and watches it and selects it. The folder itself is
    // examined here (the person has just chosen it); the folders listed
    // already are not.
    void addSource(const QString &path);
    void removeSource(const QUuid &id);
    // Rescans the locations that held the given files (after they were moved away).
    void refreshAfterRemoval(const QStringList &paths);
    // refreshAfterRemoval as the callback the font manager takes for the
    // operations that move files away; does nothing once the library is gone.
    std::function<void(const QStringList &)> removalRefresher();
    // Rescans every location that has unreadable folders.
    void rescanBlockedFolders();

signals:
    void sourcesChanged();
    // A user folder was followed to a new place (at a start, or while
    // watched); emitted once the list holds, and has saved, the new place.
    void sourceMoved(const FolderMove &move);
    void collectionsChanged();
    void languagesChanged();
    void visibleFamiliesChanged();
    void availableScriptsChanged();
    void designersChanged();
    void formatsChanged();
    void licensesChanged();
    void stylesChanged();
    void substylesChanged();
    void visibleStyleCountChanged();
    void styleSourceChanged();
    void mergesSplitFamiliesChanged();
    void syncsQuillbinChanged();
    void includesSystemFontsChanged();
    void facetSortChanged();
    void familyCountsChanged();
    void filesReadChanged();
    void filesTotalChanged();
    void selectionChanged();
    void activeScopeChanged();
    void searchTextChanged();
    void sortOrderChanged();
    void shuffleSeedChanged();
    void starredChanged();
    void filterScriptChanged();
    void filterStyleChanged();
    void filterDesignerChanged();
    void filterLicenseChanged();
    void filterSubstyleChanged();
    void facesByScopeChanged();
    void datesByScopeChanged();
    void familiesByScopeChanged();
    void allFamiliesChanged();
    void scanningChanged();
    // The location's scan started, or it left the running scans; emitted
    // before scanningChanged, so a view can look at that location alone.
    void locationScanningChanged(const LibraryScope &scope);
    void buildingChanged();
    void blockedFoldersChanged();
    void missingSourcesChanged();
    void watchLimitReachedChanged();
    void scanFractionChanged();
    void folderChildrenChanged();
    void showsSubfoldersChanged();
    void showsRelatedTagsChanged();

private:
    // Drives the watcher's mapping with made-up changes.
    friend class TestLibrary;
    // Wait for the watcher, which is made in the background.
    friend class TestLibraryFolders;
    friend class TestDriveReturns;
    // Drives the watcher's mapping while a share hangs.
    friend class TestHungShare;
    // Waits for the watcher while an activated file's share hangs.
    friend class TestSlowShares;

    QStringList rootsOf(BuiltInLibrary location) const;
    // Rescans a built-in location with its roots; the curated collection
    // only while it is switched on.
    void rescanBuiltIn(BuiltInLibrary location);
    void loadStoredState();
    void startInitialScans();

    // Scanning. `chaseIfGone`: a user folder that the scan finds gone is
    // followed through its bookmark first (the start's repair of the list).
    void rescan(const Scope &scope, const QStringList &roots, bool chaseIfGone = false);
    // The scan with the token found no folder at any of its roots.
    void foundNoFolder(const Scope &scope, const CancellationToken &scan, bool chaseIfGone);
    // The location has no folder to read: it is done scanning, empty.
    void settleMissing(const Scope &scope);
    // What a scan learnt of a user folder: where it really leads, and the
    // bookmark made for an entry that had none.
    void examined(const QUuid &id, const QString &url, const QString &canonical,
                  const std::optional<QByteArray> &bookmark);
    // Saves the folder list, with the bookmarks made since the last save.
    void saveSources();
    // The place of the user folder with the id in m_sources; -1 for none.
    qsizetype indexOfSource(const QUuid &id) const;
    void runScan(const Scope &scope, const QStringList &roots, const CancellationToken &cancellation);
    void finishScan(const Scope &scope, const FaceMap &faces, const DateMap &dates);
    // No scan is under way: the progress of the last ones is cleared, so that
    // the next counts from nothing.
    void resetProgressWhenIdle();
    void refreshScanFraction();
    void addProgress(int read);
    // Takes the scope out of the running scans. Every caller rebuilds the
    // families next, so the build counts as pending from here: the end of
    // a scan is never seen as a library with nothing to show.
    void leaveScanning(const Scope &scope);
    void dropScope(const Scope &scope);

    // Following moved folders, off the main thread: the bookmark's search
    // looks at neighbouring folders, any of which may be on a share that
    // hangs. `startScan`: the start's scan of the folder, which waits for
    // the answer.
    void chase(const FontSource &source, const std::optional<CancellationToken> &startScan = std::nullopt);
    void chased(const QUuid &id, const QString &from, const FontSource &followed, bool moved);

    // Watching.
    void restartWatcher();
    void handleFolderChanges(const QList<FolderWatcher::Change> &changes);
    void assignWatchLimitReached(bool reached);
    void flushWatchRescans();
    // Has programs see again the activated files whose drives came back
    // (UserFontLinks::announceReturnedFiles()), off the main thread and the
    // pool.
    void lookForReturnedFiles();

    // Families.
    void rebuild();
    // Starts a build now, or once builds are due again.
    void scheduleBuild();
    void startBuild();
    void setBuilding(bool building);

    // What the sidebar counts, the folder tree, the facets and the visible
    // list read besides the families and the caches. A build works those out
    // in the background from a copy taken when it starts, and they are used
    // only while the library's own state still equals that copy.
    struct QueryState
    {
        QList<FontSource> sources;
        QList<SmartCollection> collections;
        QSet<QString> starred;
        SidebarSelection selection;
        SidebarSelection activeScope;
        VisibleFamilies::Filters filters;
        QString searchText;
        SortOrder sortOrder;
        quint64 shuffleSeed = 1;
        StyleSource styleSource = StyleSource::smart;
        FacetSort facetSort = FacetSort::count;
        bool showsSubfolders = false;
        quint64 substyleRevision = 0;

        bool operator==(const QueryState &) const = default;
    };
    // The answers a build's background task worked out from a QueryState.
    struct PreparedQueries
    {
        QHash<SidebarSelection, int> familyCounts;
        FolderTree::Map folderChildren;
        Facets::Lists facets;
        // The active location's families, for the substyle resolver, and
        // those of them it has to measure by the answers the build had.
        QList<FontFamily> scoped;
        QList<FontFamily> unmeasured;
        QList<FontFamily> visible;
        int visibleStyleCount = 0;
        // The visible list the build started from, and whether `visible`
        // equals it.
        QList<FontFamily> visibleBefore;
        bool visibleUnchanged = false;
        // Filled on the main thread with the search's remembered lists,
        // drawn from the old families, so they are freed with the build.
        QList<std::pair<QString, QList<FontFamily>>> searchesBefore;
        QList<FontFamily> searchedFromBefore;
    };
    // A family build's result, with what its background task worked out
    // for the main thread.
    struct Built
    {
        FamilyBuilder::Output output;
        bool sameByScope = false;
        bool sameAll = false;
        PreparedAnswers prepared;
        // The prepared answers filed as the caches file them, ready to take
        // the caches' place when the build's lists are the ones in force.
        FamilyFactsCache facts;
        SubstyleCache substyles;
        // The user's corrections the substyle answers were made with.
        SubstyleAnswers::Overrides overrides;
        QueryState state;
        std::optional<PreparedQueries> queries;
        // livingFamilyIDs() of the build's lists.
        QSet<QString> livingIDs;
    };
    static QSet<QString> livingIDsOf(const QList<FontFamily> &all, const QHash<Scope, QList<FontFamily>> &byScope);
    static PreparedQueries prepareQueries(const QueryState &state, const Built &built,
                                          const QList<FontFamily> &visibleBefore, const SubstyleAnswers &answers);
    QueryState queryState() const;

    // Queries (LibraryQueries.cpp).
    void initQueries();
    // Files the build's prepared answers (the substyle ones only while the
    // resolver's answers are still those they were made from), then
    // refreshes what depends on the families.
    // `asBuilt`: the build's own lists are the ones in force (not older
    // equal ones), so its caches and prepared queries apply to them.
    void refreshAfterBuild(Built &built, bool asBuilt);
    // Takes the prepared queries' answers; false when they no longer apply.
    bool applyPreparedQueries(Built &built);
    void refreshFamilyCounts();
    void refreshFolderTree();
    void alphabetizeFacetsIfNeeded();
    // Puts the six lists in place (the old ones leave in `facets`) and
    // announces each.
    void takeFacets(Facets::Lists &facets);
    void substylesArrived();
    // Hands the families that need measuring to the substyle resolver (found
    // in the background), unless this very list was handed since the
    // families and the verdicts last changed.
    void scheduleSubstyles(const QList<FontFamily> &families);
    // Counts the tag facet again in the background after new measurements
    // (every family's tags asked anew) and takes it when what it read is
    // still in force; else it counts again.
    void recountSubstyles();
    // Hands the families that need measuring to the substyle resolver, found
    // in the background against its answers as they are now (a build's own
    // finding is stale once verdicts arrived while it ran). `supersedes`: a
    // later such hand-over drops this one if it is still on its way.
    void scheduleUnmeasuredInBackground(const QList<FontFamily> &families, bool supersedes = true);
    QList<FontFamily> scopedFamilies() const;
    void applySort(QList<FontFamily> &families) const;
    // The family's class as the browser files it: the user's forced class,
    // else the one styleSource picks.
    StyleClass familyStyle(const FontFamily &family) const;
    VisibleFamilies::Input queryInput() const;

    // Assignments that notify only on a change.
    void assignSources(const QList<FontSource> &sources);
    void assignActiveScope(const SidebarSelection &scope);
    void assignFacesAndDates(const Scope &scope, const FaceMap &faces, const DateMap &dates);
    void assignFilesRead(int value);
    void assignFilesTotal(int value);
    void assignScanFraction(double value);
    void assignBlockedFolders(const Scope &scope, const QStringList &folders);
    void assignSourceMissing(const QUuid &source, bool missing);
    void assignFamiliesByScope(const QHash<Scope, QList<FontFamily>> &families);
    void assignAllFamilies(const QList<FontFamily> &families);

    const Options m_options;
    std::shared_ptr<ScanBackend> m_backend;

    QList<FontSource> m_sources;
    // Where a user folder really leads, when that is not its own path (it
    // goes through a link), as its scan found or as it was when added: the
    // folders listed are told apart without looking at each of them again.
    QHash<QUuid, QString> m_canonicalPaths;
    // The place of each user folder in m_sources by its id: looked for in
    // the list at each step of every folder's scan, each folder's look-ups
    // grew with the folders.
    QHash<QUuid, qsizetype> m_sourceIndex;
    // The bookmarks made for entries that had none, by their ids, to be put
    // in the list and saved together; the timer saves them a moment after
    // the first.
    QHash<QUuid, QByteArray> m_madeBookmarks;
    // "sources.json" as this library last read or wrote it (inode, time, size).
    struct FileStamp
    {
        quint64 inode = 0;
        qint64 modified = 0;
        qint64 size = -1;
        bool operator==(const FileStamp &) const = default;
    };
    FileStamp m_sourcesStamp;
    static FileStamp sourcesFileStamp();
    QTimer *m_sourcesSaveTimer = nullptr;
    // The folders being followed, and what waits for each answer.
    struct Chase
    {
        // The start's scan of the folder.
        std::optional<CancellationToken> startScan;
        // The folder changed again meanwhile: followed once more.
        bool again = false;
    };
    QHash<QUuid, Chase> m_chases;
    // Runs the searches; owned (a child).
    DetachedQueue *m_chaseQueue = nullptr;
    // Runs the looks for activated files that came back; owned (a child).
    // One look is under way at most, and at most one more is due.
    DetachedQueue *m_returnedFilesLook = nullptr;
    bool m_lookingForReturnedFiles = false;
    bool m_returnedFilesLookDue = false;
    QList<SmartCollection> m_collections;
    QList<Script> m_languages;
    QList<FontFamily> m_visibleFamilies;
    QList<ScriptCount> m_availableScripts;
    QList<DesignerCount> m_designers;
    QList<FormatCount> m_formats;
    QList<LicenseCount> m_licenses;
    QList<StyleCount> m_styles;
    QList<SubstyleCount> m_substyles;
    // Owned (a child); never replaced.
    SubstyleResolver *m_substyleResolver = nullptr;
    int m_visibleStyleCount = 0;
    StyleSource m_styleSource = StyleSource::smart;
    bool m_mergesSplitFamilies = true;
    bool m_syncsQuillbin = true;
    bool m_includesSystemFonts = true;
    FacetSort m_facetSort = FacetSort::count;
    QHash<SidebarSelection, int> m_familyCounts;
    int m_filesRead = 0;
    int m_filesTotal = 0;
    SidebarSelection m_selection;
    SidebarSelection m_activeScope;
    QString m_searchText;
    SortOrder m_sortOrder = SortOrder::name;
    quint64 m_shuffleSeed = 1;
    QSet<QString> m_starred;
    std::optional<Script> m_filterScript;
    std::optional<StyleClass> m_filterStyle;
    std::optional<QString> m_filterDesigner;
    std::optional<License> m_filterLicense;
    std::optional<QString> m_filterSubstyle;
    QHash<Scope, FaceMap> m_facesByScope;
    QHash<Scope, DateMap> m_datesByScope;
    QHash<Scope, QList<FontFamily>> m_familiesByScope;
    QList<FontFamily> m_allFamilies;
    QSet<Scope> m_scanning;
    // The last scan started for each location; cancelling the token ends it.
    QHash<Scope, CancellationToken> m_scanTasks;
    // Where the scans wait for their turn; shared with the scans' tasks.
    std::shared_ptr<ScanSlots> m_scanSlots;
    QHash<Scope, QStringList> m_blockedFolders;
    QSet<QUuid> m_missingSources;
    std::shared_ptr<FolderWatcher> m_watcher;
    Generation m_watcherGeneration;
    bool m_watchLimitReached = false;
    QSet<Scope> m_pendingWatchRescan;
    // The quiet period after the last change; restarting it cancels the wait.
    QTimer *m_watchRescanTimer = nullptr;
    double m_scanFraction = 0;
    Generation m_rebuildGeneration;
    // A build's task has started and its result has not arrived yet.
    bool m_buildInFlight = false;
    // Since the last build started; the wait for the next while scans run.
    QElapsedTimer m_lastBuildStart;
    QTimer *m_buildTimer = nullptr;
    // What the last build that arrived made of each location.
    QHash<Scope, FamilyBuilder::ScopeBuild> m_builtScopes;
    // Cancelled as the library goes: scans and builds still waiting for a
    // thread, or under way, stop.
    CancellationToken m_ending;
    bool m_building = false;
    // Counts writes of the family lists, so a build can tell whether the
    // lists it compared with in the background are still the current ones.
    quint64 m_familiesRevision = 0;
    // m_familiesRevision when the counts, facets and visible list were last
    // refreshed after a build: a build that changed nothing since then
    // leaves them as they are.
    quint64 m_refreshedRevision = 0;
    // The state they were refreshed with: not every change of it refreshes
    // them all (setStarred() leaves the counts).
    QueryState m_refreshedState;
    QHash<QString, QList<FolderChild>> m_folderChildren;
    // The resolver's answers, forgotten whenever it says they changed.
    SubstyleCache m_substyleCache;
    // Counts the resolver's tagsChanged(): answers prepared from an older
    // state are not filed.
    quint64 m_substyleRevision = 0;
    Generation m_substyleCountGeneration;
    Generation m_substyleScheduleGeneration;
    // livingFamilyIDs(), kept (the same shared set) until the lists change.
    mutable std::optional<QSet<QString>> m_livingIDs;
    // What the facets read from each family's faces.
    FamilyFactsCache m_familyFacts;
    // The library's own lists, by storage, handed to the substyle resolver
    // since the families and the resolver's verdicts last changed.
    struct ScheduledLists
    {
        quint64 familiesRevision = 0;
        quint64 substyleRevision = 0;
        QList<std::pair<const FontFamily *, qsizetype>> lists;
    };
    ScheduledLists m_substylesScheduled;
    // The facet lists of the library's own lists (by storage, as above),
    // counted with the families, verdicts and corrections, style source and
    // facet order in force: going back to All Fonts or to a folder counts
    // nothing again. Any change of those forgets them all.
    struct RememberedFacets
    {
        quint64 familiesRevision = 0;
        quint64 substyleRevision = 0;
        StyleSource styleSource = StyleSource::smart;
        FacetSort facetSort = FacetSort::count;
        QList<std::pair<std::pair<const FontFamily *, qsizetype>, Facets::Lists>> lists;
    };
    RememberedFacets m_rememberedFacets;
    // The lists remembered for `families` in the state in force; none when
    // there are none (and those of an older state are forgotten).
    const Facets::Lists *rememberedFacets(const QList<FontFamily> &families);
    // Remembers the lists counted over `families` in the state in force,
    // when the families are one of the library's own lists.
    void rememberFacets(const QList<FontFamily> &families, const Facets::Lists &lists);
    // The list is m_allFamilies or a location's own (the same storage).
    bool isOwnList(const QList<FontFamily> &families) const;
    // Recent searches over one list (held, so its storage stays its own):
    // typing narrows the result of the text before, deleting finds the
    // result it had.
    QList<FontFamily> m_searchedFrom;
    QList<std::pair<QString, QList<FontFamily>>> m_searches;
    QList<FontFamily> searchedWithMemory(const QList<FontFamily> &families);
    bool m_showsSubfolders = false;
    bool m_showsRelatedTags = false;
};
