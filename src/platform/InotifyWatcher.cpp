#include "InotifyWatcher.h"

// How events become reports
//
// Every event names a watched folder (by watch descriptor) and usually an
// entry in it. Two questions are asked of each:
//
// 1. Did the path of a root change? An entry created, deleted or moved at a
//    path that is a root or lies on the way to one (an ancestor's child) means
//    the root itself moved, vanished or appeared. Each such root is reported
//    as root-changed, the watches at and below that path are dropped, and the
//    root is attached again from whatever now exists on its path. The same
//    happens when a watched folder reports its own deletion or move (the
//    fallback for a root whose parent could not be watched).
// 2. Did something change inside a root? Then the folder is reported. A new
//    subfolder is watched with everything below it and reported too, because
//    entries may have appeared in it before its watch existed; a subfolder that
//    went away loses its watches.
//
// A mount or unmount brings no inotify event: the mount table is watched
// instead, and each folder mounted on or unmounted from is handled as a
// folder that moved (question 1, else a new subfolder of question 2).
//
// Reports are gathered until the latency has passed since the first event of
// the burst (the timer is not restarted by later events, so a steady stream
// still delivers), de-duplicated in first-seen order.
//
// Who does what. The main thread reads the events (a read of the inotify
// descriptor never waits on a file system) and the mount table, gathers the
// reports and delivers them. The answers to the two questions need the file
// systems (listing a new subfolder, looking at the way to a root, adding a
// watch, which looks its path up): the events read are handed, a batch at a
// time, to the watcher's own thread, which holds the watches (the Tree) and
// hands back what to report. Until it is done the main thread reads nothing,
// so the batches are worked through in order, by one thread at a time, and
// the kernel keeps the events that come meanwhile (a queue that overflows is
// answered as any overflow: every root reported and walked again).

#include "platform/MountTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

constexpr quint32 kTreeMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY
    | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr quint32 kAncestorMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF
    | IN_MOVE_SELF | IN_ONLYDIR;
constexpr quint32 kStructural = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Whole components only: "/a/Fonts Old" is not below "/a/Fonts".
bool isAtOrBelow(const QString &path, const QString &base)
{
    if (base == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == base || (path.startsWith(base) && path.at(base.size()) == QLatin1Char('/'));
}

QString childPath(const QString &folder, const QString &name)
{
    return folder == QLatin1String("/") ? QLatin1Char('/') + name : folder + QLatin1Char('/') + name;
}

// "/a/b/c" -> "/", "/a", "/a/b".
QStringList ancestorsOf(const QString &path)
{
    QStringList result;
    if (path == QLatin1String("/"))
        return result;
    result.append(QStringLiteral("/"));
    for (qsizetype i = path.indexOf(QLatin1Char('/'), 1); i > 0; i = path.indexOf(QLatin1Char('/'), i + 1))
        result.append(path.left(i));
    return result;
}

bool isFolder(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString normalisedRoot(const QString &path)
{
    QString clean = QDir::cleanPath(path);
    while (clean.size() > 1 && clean.endsWith(QLatin1Char('/')))
        clean.chop(1);
    return clean;
}

bool traceEnabled()
{
    return qEnvironmentVariableIsSet("FL_SCAN_LOG");
}

} // namespace

// One event as read, before anything is made of it.
struct RawEvent
{
    int wd = -1;
    quint32 mask = 0;
    QString name;
};

struct InotifyWatcher::Work
{
    QList<RawEvent> events;
    QSet<QString> mountPoints;
};

struct InotifyWatcher::Outcome
{
    QList<Event> reports;
    bool limitReached = false;
};

// The watches. Only ever used by one thread at a time; every file-system
// call of the watcher is made here.
struct InotifyWatcher::Tree
{
    QStringList roots;
    int watchLimit = 0;
    int fd = -1;
    bool degraded = false;
    // An overflow lost events: every root is walked again before the next delivery.
    bool needsResync = false;
    QHash<int, QString> pathByWd;
    // Watches on folders below a root carry the full event mask; watches on
    // ancestors only the events that change the path to a root.
    QSet<int> treeWds;
    // Sorted, so the watches under a folder form one range.
    QMap<QString, int> wdByPath;
    // What the work in hand found to report.
    Outcome outcome;

    enum class Kind { Ancestor, Tree };
    enum class AddResult { Added, Skipped, LimitReached };

    void handle(const Work &work)
    {
        for (const RawEvent &event : work.events)
            handleEvent(event.wd, event.mask, event.name);
        if (needsResync && fd >= 0)
            resync();
        for (const QString &point : work.mountPoints)
            mountChanged(point);
    }

    void handleEvent(int wd, quint32 mask, const QString &name)
    {
        if (mask & IN_Q_OVERFLOW) {
            // Some events are lost: every root may have changed, and new folders may be unwatched.
            for (const QString &root : std::as_const(roots))
                record(root, false);
            needsResync = true;
            return;
        }

        const auto found = pathByWd.constFind(wd);
        if (found == pathByWd.cend())
            return; // a watch dropped earlier; its last events no longer matter
        const QString folder = *found;

        if (mask & IN_IGNORED) {
            pathByWd.remove(wd);
            treeWds.remove(wd);
            if (wdByPath.value(folder, -1) == wd)
                wdByPath.remove(folder);
            return;
        }
        if (mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
            pathVanished(folder);
            return;
        }
        if (name.isEmpty()) {
            if (isInsideTree(folder))
                record(folder, false);
            return;
        }

        const QString path = childPath(folder, name);
        const bool rootsMoved = (mask & kStructural) && reattachRootsAtOrBelow(path);

        if (!isInsideTree(folder))
            return;
        record(folder, false);
        if ((mask & IN_ISDIR) && (mask & kStructural)) {
            // The watches at this path belong to the folder that was there: it
            // went, or the arriving folder replaced it (rename() may replace an
            // empty folder). A root at this path was attached again above.
            if (!rootsMoved)
                removeWatchesAtOrBelow(path);
            if ((mask & (IN_CREATE | IN_MOVED_TO)) && !name.startsWith(QLatin1Char('.')) && !degraded) {
                addTree(path);
                record(path, false);
            }
        }
    }

    void pathVanished(const QString &path)
    {
        if (!reattachRootsAtOrBelow(path))
            removeWatchesAtOrBelow(path);
    }

    // The roots at or below `path` moved, vanished or appeared: reports them
    // as root-changed and watches whatever now sits at their paths. False
    // when no root lies there.
    bool reattachRootsAtOrBelow(const QString &path)
    {
        QStringList affected;
        for (const QString &root : std::as_const(roots)) {
            if (isAtOrBelow(root, path))
                affected.append(root);
        }
        if (affected.isEmpty())
            return false;
        removeWatchesAtOrBelow(path);
        for (const QString &root : std::as_const(affected)) {
            record(root, true);
            attachRoot(root);
            addTree(root);
        }
        return true;
    }

    void record(const QString &path, bool rootChanged) { outcome.reports.append(Event{path, rootChanged}); }

    bool isInsideTree(const QString &path) const
    {
        for (const QString &root : roots) {
            if (isAtOrBelow(path, root))
                return true;
        }
        return false;
    }

    // Watches the existing folders on the way to `root` and the root itself.
    void attachRoot(const QString &root)
    {
        for (const QString &ancestor : ancestorsOf(root)) {
            // Roots side by side share their way there: a folder on it that is
            // watched already was one, and a change since brings an event of
            // its own. A thousand roots looked at their ancestors a thousand times.
            if (wdByPath.contains(ancestor))
                continue;
            if (!isFolder(ancestor))
                return;
            watch(ancestor, Kind::Ancestor);
        }
        if (isFolder(root))
            watch(root, Kind::Tree);
    }

    // Watches `folder` and (unless degraded) every folder below it.
    void addTree(const QString &folder)
    {
        QStringList stack{folder};
        while (!stack.isEmpty()) {
            const QString current = stack.takeLast();
            if (!watch(current, Kind::Tree) || degraded)
                continue;
            DIR *dir = ::opendir(QFile::encodeName(current).constData());
            if (!dir)
                continue;
            while (const struct dirent *entry = ::readdir(dir)) {
                if (entry->d_name[0] == '.')
                    continue; // ".", ".." and hidden folders
                bool isDir = entry->d_type == DT_DIR;
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat st;
                    isDir = ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
                }
                if (isDir)
                    stack.append(childPath(current, QFile::decodeName(entry->d_name)));
            }
            ::closedir(dir);
        }
    }

    // addWatch() that falls back to the roots once the limit is reached.
    bool watch(const QString &folder, Kind kind)
    {
        AddResult result = addWatch(folder, kind);
        if (result == AddResult::LimitReached) {
            degrade();
            result = addWatch(folder, kind);
        }
        return result == AddResult::Added;
    }

    AddResult addWatch(const QString &folder, Kind kind)
    {
        if (fd < 0)
            return AddResult::Skipped;
        const auto existing = wdByPath.constFind(folder);
        const bool upgrade = existing != wdByPath.cend();
        if (upgrade && (kind == Kind::Ancestor || treeWds.contains(*existing)))
            return AddResult::Added;
        if (!upgrade && watchLimit > 0 && wdByPath.size() >= watchLimit)
            return AddResult::LimitReached;

        const quint32 mask = kind == Kind::Tree ? kTreeMask : kAncestorMask;
        const int wd = inotify_add_watch(fd, QFile::encodeName(folder).constData(), mask | (upgrade ? IN_MASK_ADD : 0));
        if (wd < 0)
            return errno == ENOSPC ? AddResult::LimitReached : AddResult::Skipped;

        // The same folder under another path (a bind mount): the newest path wins.
        const QString previous = pathByWd.value(wd);
        if (!previous.isEmpty() && previous != folder) {
            wdByPath.remove(previous);
            if (kind == Kind::Ancestor && treeWds.contains(wd))
                inotify_add_watch(fd, QFile::encodeName(folder).constData(), kTreeMask);
        }
        pathByWd.insert(wd, folder);
        wdByPath.insert(folder, wd);
        if (kind == Kind::Tree)
            treeWds.insert(wd);
        return AddResult::Added;
    }

    void removeWatchesAtOrBelow(const QString &path)
    {
        QList<int> removed;
        if (path == QLatin1String("/")) {
            removed = wdByPath.values();
            wdByPath.clear();
        } else {
            if (const auto it = wdByPath.find(path); it != wdByPath.end()) {
                removed.append(*it);
                wdByPath.erase(it);
            }
            const QString prefix = path + QLatin1Char('/');
            for (auto it = wdByPath.lowerBound(prefix); it != wdByPath.end() && it.key().startsWith(prefix);) {
                removed.append(*it);
                it = wdByPath.erase(it);
            }
        }
        dropWatches(removed);
    }

    // Removes the watches and forgets them.
    void dropWatches(const QList<int> &wds)
    {
        for (const int wd : wds) {
            inotify_rm_watch(fd, wd);
            pathByWd.remove(wd);
            treeWds.remove(wd);
        }
    }

    void degrade()
    {
        if (degraded)
            return;
        degraded = true;
        const int before = int(wdByPath.size());
        // Keep the roots and the folders on the way to them; drop every folder below a root.
        QList<int> dropped;
        for (auto it = wdByPath.begin(); it != wdByPath.end();) {
            bool keep = false;
            for (const QString &root : std::as_const(roots)) {
                if (isAtOrBelow(root, it.key())) {
                    keep = true;
                    break;
                }
            }
            if (keep) {
                ++it;
            } else {
                dropped.append(*it);
                it = wdByPath.erase(it);
            }
        }
        dropWatches(dropped);
        if (traceEnabled()) {
            std::fprintf(stderr, "WATCH limit reached after %d folders: watching only the %d roots, changes in subfolders go unseen\n",
                         before, int(roots.size()));
            std::fflush(stderr);
        }
        outcome.limitReached = true;
    }

    void resync()
    {
        needsResync = false;
        // Lost events may have moved folders: start again from the paths.
        removeWatchesAtOrBelow(QStringLiteral("/"));
        for (const QString &root : std::as_const(roots))
            attachRoot(root);
        for (const QString &root : std::as_const(roots))
            addTree(root);
    }

    // Something was mounted on or unmounted from `point`.
    void mountChanged(const QString &point)
    {
        if (fd < 0)
            return;
        // A root at or below it, or on its way there: the folder at the path is another one now.
        if (reattachRootsAtOrBelow(point) || !isInsideTree(point))
            return;
        // A folder inside a root's tree, unless hidden (never watched).
        QString inside;
        for (const QString &root : std::as_const(roots))
            if (isAtOrBelow(point, root) && root.size() > inside.size())
                inside = root;
        if (point.mid(inside.size()).contains(QLatin1String("/.")))
            return;
        removeWatchesAtOrBelow(point);
        if (!degraded && isFolder(point))
            addTree(point);
        record(point, false);
    }
};

// The watcher's thread takes the work the main thread hands it, one piece at
// a time, and hands back what it found; the tree is its own from its start.
// It ends, closing the inotify descriptor, once the watcher has stopped and
// the work in hand is done.
struct InotifyWatcher::Shared
{
    std::mutex mutex;
    std::condition_variable woken;
    // Null once the watcher has stopped: outcomes are then dropped.
    InotifyWatcher *owner = nullptr;
    bool stopped = false;
    std::deque<Work> work;
    Tree tree;
    // Read on the main thread while the tree is the other thread's.
    std::atomic<int> watchCount{0};
    std::atomic<bool> degraded{false};

    void takeOutcome(Outcome &outcome)
    {
        outcome = std::exchange(tree.outcome, Outcome());
        watchCount = int(tree.wdByPath.size());
        degraded = tree.degraded;
    }

    static void run(const std::shared_ptr<Shared> &shared)
    {
        for (;;) {
            Work next;
            {
                std::unique_lock lock(shared->mutex);
                shared->woken.wait(lock, [&] { return shared->stopped || !shared->work.empty(); });
                if (shared->stopped)
                    break;
                next = std::move(shared->work.front());
                shared->work.pop_front();
            }
            shared->tree.handle(next);
            Outcome outcome;
            shared->takeOutcome(outcome);
            // Posted under the lock: the owner cannot be destroyed in
            // between, and its destruction drops what is still posted.
            std::lock_guard lock(shared->mutex);
            if (InotifyWatcher *owner = shared->owner)
                QMetaObject::invokeMethod(owner, [owner, outcome] { owner->workDone(outcome); }, Qt::QueuedConnection);
        }
        if (shared->tree.fd >= 0) {
            ::close(shared->tree.fd);
            shared->tree.fd = -1;
        }
    }
};

InotifyWatcher::InotifyWatcher(const QStringList &roots, Options options, Callback callback)
    : m_options(options)
    , m_callback(std::move(callback))
    , m_shared(std::make_shared<Shared>())
{
    for (const QString &root : roots) {
        if (!root.startsWith(QLatin1Char('/')))
            continue;
        const QString clean = normalisedRoot(root);
        if (!m_roots.contains(clean))
            m_roots.append(clean);
    }

    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;

    // Read before the roots are attached: a mount made meanwhile is one
    // more change, never one missed.
    m_mountsFd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    m_mounts = readMounts();

    Tree &tree = m_shared->tree;
    tree.roots = m_roots;
    tree.watchLimit = m_options.watchLimit;
    tree.fd = m_fd;
    // Every root and its way there first, so that a watch limit reached while
    // walking the trees still leaves all the roots watched.
    for (const QString &root : std::as_const(m_roots))
        tree.attachRoot(root);
    for (const QString &root : std::as_const(m_roots))
        tree.addTree(root);
    Outcome attached;
    m_shared->takeOutcome(attached);
    if (attached.limitReached && m_options.limitReached)
        m_options.limitReached();

    m_shared->owner = this;
    try {
        std::thread(&Shared::run, m_shared).detach();
    } catch (const std::system_error &) {
        // No thread to be had: the watcher cannot answer its events.
        ::close(m_fd);
        m_fd = -1;
        m_shared->tree.fd = -1;
        m_shared->owner = nullptr;
        return;
    }

    // Events that happen before the notifier exists wait in the kernel's queue.
    QThread *mainThread = QCoreApplication::instance() ? QCoreApplication::instance()->thread() : thread();
    if (mainThread == QThread::currentThread()) {
        startReading();
    } else {
        moveToThread(mainThread);
        QMetaObject::invokeMethod(this, &InotifyWatcher::startReading, Qt::QueuedConnection);
    }
}

InotifyWatcher::~InotifyWatcher()
{
    stop();
}

bool InotifyWatcher::isDegraded() const
{
    return m_shared->degraded;
}

int InotifyWatcher::watchCount() const
{
    return m_shared->watchCount;
}

void InotifyWatcher::startReading()
{
    if (m_fd < 0 || m_notifier)
        return;
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &InotifyWatcher::deliver);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &InotifyWatcher::readEvents);
    if (m_mountsFd >= 0) {
        m_mountsNotifier = new QSocketNotifier(m_mountsFd, QSocketNotifier::Exception, this);
        connect(m_mountsNotifier, &QSocketNotifier::activated, this, &InotifyWatcher::mountsChanged);
    }
}

void InotifyWatcher::stop()
{
    m_pending.clear();
    m_pendingKeys.clear();
    m_heldPoints.clear();
    if (m_timer)
        m_timer->stop();
    // Notifiers are deleted later (stop() may run inside their delivery),
    // except as the application frees its undelivered events: a deletion
    // posted then waits for ever. They go with this object then.
    const bool ending = QCoreApplication::closingDown() || !QCoreApplication::instance();
    for (QSocketNotifier **notifier : {&m_notifier, &m_mountsNotifier}) {
        if (!*notifier)
            continue;
        (*notifier)->setEnabled(false);
        if (!ending)
            (*notifier)->deleteLater();
        *notifier = nullptr;
    }
    if (m_mountsFd >= 0) {
        ::close(m_mountsFd);
        m_mountsFd = -1;
    }
    // The inotify descriptor is the watcher's thread's to close: it may be
    // adding a watch with it right now, and a number closed here could be
    // another file's by the time it adds the next.
    m_fd = -1;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        m_shared->stopped = true;
        m_shared->work.clear();
    }
    m_shared->woken.notify_all();
}

void InotifyWatcher::readEvents()
{
    if (m_busy)
        return;
    Work work;
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (m_fd >= 0) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        ssize_t offset = 0;
        while (offset + ssize_t(sizeof(struct inotify_event)) <= length) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            const ssize_t size = ssize_t(sizeof(struct inotify_event)) + event->len;
            if (offset + size > length)
                break;
            RawEvent raw{event->wd, event->mask, {}};
            if (event->len > 0)
                raw.name = QFile::decodeName(QByteArray(event->name, qstrnlen(event->name, event->len)));
            work.events.append(std::move(raw));
            offset += size;
        }
    }
    if (!work.events.isEmpty())
        handOver(std::move(work));
}

void InotifyWatcher::handOver(Work work)
{
    if (m_fd < 0)
        return;
    m_busy = true;
    // Until the work is done, the events wait in the kernel's queue.
    if (m_notifier)
        m_notifier->setEnabled(false);
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->work.push_back(std::move(work));
    }
    m_shared->woken.notify_one();
}

void InotifyWatcher::workDone(const Outcome &outcome)
{
    if (m_fd < 0)
        return;
    for (const Event &event : outcome.reports)
        record(event.path, event.rootChanged);
    m_busy = false;
    if (!m_heldPoints.isEmpty()) {
        handOver(Work{{}, std::exchange(m_heldPoints, {})});
    } else if (m_notifier) {
        m_notifier->setEnabled(true);
        // Events that came meanwhile are read at once.
        readEvents();
    }
    // Last: the owner may stop or drop this watcher in it.
    if (outcome.limitReached && m_options.limitReached)
        m_options.limitReached();
}

void InotifyWatcher::record(const QString &path, bool rootChanged)
{
    if (m_fd < 0)
        return;
    // The key tells a root change from a change inside the same folder.
    const QString key = (rootChanged ? QLatin1Char('R') : QLatin1Char('C')) + path;
    if (!m_pendingKeys.contains(key)) {
        m_pendingKeys.insert(key);
        m_pending.append(Event{path, rootChanged});
    }
    if (m_timer && !m_timer->isActive())
        m_timer->start(qMax(0, m_options.latencyMs));
}

void InotifyWatcher::deliver()
{
    if (m_fd < 0 || m_pending.isEmpty())
        return;
    const QList<Event> events = std::exchange(m_pending, {});
    m_pendingKeys.clear();
    // A copy: the callback may stop or destroy this watcher.
    const Callback callback = m_callback;
    if (callback)
        callback(events);
}

QSet<QString> InotifyWatcher::readMounts()
{
    QSet<QString> mounts;
    if (m_mountsFd < 0)
        return mounts;
    for (const MountTable::Mount &mount : MountTable::read(m_mountsFd))
        mounts.insert(mount.id + QLatin1Char(' ') + mount.point);
    return mounts;
}

void InotifyWatcher::mountsChanged()
{
    // Read here, whatever the watcher's thread is doing: reading the table
    // touches no mounted file system, and clears its signal.
    const QSet<QString> mounts = readMounts();
    QSet<QString> changed = mounts;
    changed.unite(m_mounts);
    changed.subtract(QSet<QString>(mounts).intersect(m_mounts));
    m_mounts = mounts;
    QSet<QString> points;
    for (const QString &mount : std::as_const(changed))
        points.insert(mount.mid(mount.indexOf(QLatin1Char(' ')) + 1));
    if (points.isEmpty() || m_fd < 0)
        return;
    if (m_busy) {
        m_heldPoints.unite(points);
        return;
    }
    handOver(Work{{}, points});
}
