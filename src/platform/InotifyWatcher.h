// Watches folder trees through inotify and reports, after a latency, which
// folders changed. It plays the part of a coalescing file-system event stream:
// one watch per folder below each root (new subfolders are watched as they
// appear), watches on each root's ancestors so that a root which is moved,
// renamed, deleted or created again is reported as root-changed, and a queue
// overflow reported as a change of every root.
//
// Watches follow paths, not inodes: when a watched folder (or a folder on the
// way to a root) moves away, its watches are dropped and whatever now sits at
// the path is watched instead, so reported paths are never stale.
//
// inotify says nothing of mounts: a drive mounted on a watched folder (or on
// a folder on the way to a root) brings no event, as the watch stays on the
// folder it covers. The watcher also watches the mount table, and a folder
// something was mounted on or unmounted from is taken as one that moved: a
// root at or below it is reported as root-changed and attached again, a
// folder inside a root's tree is watched again and reported.
//
// Hidden subfolders and symbolic links to folders are not watched (the scanner
// skips them too). When the system's watch limit is reached the watcher falls
// back to watching the roots (and their ancestors) only, tells its owner
// through Options::limitReached and says so on the FL_SCAN_LOG trace.
//
// inotify cannot leave out the changes this process makes itself: moving a
// file away from a watched folder is reported like any other change.
//
// Threads: may be created on any thread; it then belongs to the main thread
// (the application's thread), where events are read and deliveries run.
// stop() and destruction happen on the main thread. Owned by its creator
// (FolderWatcher).
#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QSocketNotifier;
class QTimer;

class InotifyWatcher : public QObject
{
    Q_OBJECT

public:
    struct Event
    {
        QString path;
        bool rootChanged = false;

        bool operator==(const Event &other) const = default;
    };

    struct Options
    {
        // Time from the first event of a burst to its delivery.
        int latencyMs = 1500;
        // Lower bound on the watch limit for tests; 0 means the system's limit.
        int watchLimit = 0;
        // Called once, when the limit first forces the watcher down to the
        // roots: on the creating thread while the constructor runs, else on
        // the main thread.
        std::function<void()> limitReached;
    };

    using Callback = std::function<void(const QList<Event> &)>;

    // Roots are absolute folder paths; a root that does not exist (yet) is
    // watched through its ancestors and reported as root-changed when it appears.
    InotifyWatcher(const QStringList &roots, Options options, Callback callback);
    ~InotifyWatcher() override;

    // False when inotify could not be set up; such a watcher never reports.
    bool isValid() const { return m_fd >= 0; }
    // True once the watch limit forced the watcher down to the roots.
    bool isDegraded() const { return m_degraded; }
    int watchCount() const { return int(m_wdByPath.size()); }
    QStringList roots() const { return m_roots; }

    // Stops watching for good; no delivery happens afterwards, also none that
    // was pending. Harmless when called again.
    void stop();

private:
    void startReading();
    void readEvents();
    void handleEvent(int wd, quint32 mask, const QString &name);
    void deliver();

    // Watches the existing folders on the way to `root` and the root itself.
    void attachRoot(const QString &root);
    // Watches `folder` and (unless degraded) every folder below it.
    void addTree(const QString &folder);
    enum class Kind { Ancestor, Tree };
    enum class AddResult { Added, Skipped, LimitReached };
    AddResult addWatch(const QString &folder, Kind kind);
    // addWatch() that falls back to the roots once the limit is reached.
    bool watch(const QString &folder, Kind kind);
    void pathVanished(const QString &path);
    // The roots at or below `path` moved, vanished or appeared: reports them
    // as root-changed and watches whatever now sits at their paths. False
    // when no root lies there.
    bool reattachRootsAtOrBelow(const QString &path);
    void removeWatchesAtOrBelow(const QString &path);
    // Removes the watches and forgets them.
    void dropWatches(const QList<int> &wds);
    void degrade();
    void resync();
    // The mount table changed: the folders mounted on or unmounted from
    // since it was last read are taken as moved.
    void mountsChanged();
    // Each mount of the table now as "<mount id> <mount point>".
    QSet<QString> readMounts();

    bool isInsideTree(const QString &path) const;
    void record(const QString &path, bool rootChanged);

    QStringList m_roots;
    Options m_options;
    Callback m_callback;
    int m_fd = -1;
    bool m_degraded = false;
    // An overflow lost events: every root is walked again before the next delivery.
    bool m_needsResync = false;
    QHash<int, QString> m_pathByWd;
    // Watches on folders below a root carry the full event mask; watches on
    // ancestors only the events that change the path to a root.
    QSet<int> m_treeWds;
    // Sorted, so the watches under a folder form one range.
    QMap<QString, int> m_wdByPath;
    QList<Event> m_pending;
    QSet<QString> m_pendingKeys; // what m_pending holds, for de-duplication

    QSocketNotifier *m_notifier = nullptr;
    QTimer *m_timer = nullptr;
    // /proc/self/mountinfo, which signals a change as an exception; -1 when
    // it cannot be opened (the watcher then sees no mounts).
    int m_mountsFd = -1;
    QSet<QString> m_mounts;
    QSocketNotifier *m_mountsNotifier = nullptr;
};
