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
// Threads: may be created on any thread, where the roots are attached (every
// folder below them listed and watched); it then belongs to the main thread
// (the application's thread), where events are read and deliveries run.
// Nothing else touches a file system there: the work an event brings (a new
// subfolder listed and watched, a moved root attached again, a mount
// looked at) runs on a thread of the watcher's own, one batch of events at a
// time, while the kernel holds the events that come meanwhile. On a network
// share that hangs, where a listing or even a stat() waits for as long as
// the share does, that work waits and the window does not. The thread is
// detached: a stopped watcher's thread ends once its work returns, if ever.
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
#include <memory>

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
    bool isDegraded() const;
    // The folders watched as the work of the last event left them.
    int watchCount() const;
    QStringList roots() const { return m_roots; }

    // Stops watching for good; no delivery happens afterwards, also none that
    // was pending. Harmless when called again.
    void stop();

private:
    // The watches and the work on them (every call that touches a file
    // system), held by one thread at a time: the creating thread while the
    // roots are attached, then the watcher's own.
    struct Tree;
    // What the main thread and the watcher's thread share.
    struct Shared;
    // Work for the watcher's thread: a batch of events read, or the mount
    // points whose mounts changed.
    struct Work;
    // What a piece of work leaves for the main thread.
    struct Outcome;

    void startReading();
    void readEvents();
    // Hands the next piece of work to the watcher's thread, unless it is busy.
    void handOver(Work work);
    void workDone(const Outcome &outcome);
    void deliver();
    // The mount table changed: the folders mounted on or unmounted from
    // since it was last read are taken as moved.
    void mountsChanged();
    // Each mount of the table now as "<mount id> <mount point>".
    QSet<QString> readMounts();

    void record(const QString &path, bool rootChanged);

    QStringList m_roots;
    Options m_options;
    Callback m_callback;
    // The inotify descriptor as the main thread reads it; -1 once stopped.
    // The watcher's thread closes it when it ends.
    int m_fd = -1;
    std::shared_ptr<Shared> m_shared;
    // The watcher's thread has work in hand: no events are read meanwhile.
    bool m_busy = false;
    // Mount points that changed while the thread was busy.
    QSet<QString> m_heldPoints;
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
