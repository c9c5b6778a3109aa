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

#include "platform/MountTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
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

InotifyWatcher::InotifyWatcher(const QStringList &roots, Options options, Callback callback)
    : m_options(options)
    , m_callback(std::move(callback))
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

    // Every root and its way there first, so that a watch limit reached while
    // walking the trees still leaves all the roots watched.
    for (const QString &root : std::as_const(m_roots))
        attachRoot(root);
    for (const QString &root : std::as_const(m_roots))
        addTree(root);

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
    if (m_timer)
        m_timer->stop();
    // Notifiers are deleted later (stop() may run inside their delivery),
    // except as the application frees its undelivered events: a deletion
    // posted then waits for ever. They go with this object then.
    const bool ending = QCoreApplication::closingDown() || !QCoreApplication::instance();
    if (m_notifier) {
        m_notifier->setEnabled(false);
        if (!ending)
            m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_mountsNotifier) {
        m_mountsNotifier->setEnabled(false);
        if (!ending)
            m_mountsNotifier->deleteLater();
        m_mountsNotifier = nullptr;
    }
    if (m_mountsFd >= 0) {
        ::close(m_mountsFd);
        m_mountsFd = -1;
    }
    m_pathByWd.clear();
    m_wdByPath.clear();
    m_treeWds.clear();
}

void InotifyWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[64 * 1024];
    while (m_fd >= 0) {
        const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        ssize_t offset = 0;
        while (m_fd >= 0 && offset + ssize_t(sizeof(struct inotify_event)) <= length) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            const ssize_t size = ssize_t(sizeof(struct inotify_event)) + event->len;
            if (offset + size > length)
                break;
            QString name;
            if (event->len > 0)
                name = QFile::decodeName(QByteArray(event->name, qstrnlen(event->name, event->len)));
            handleEvent(event->wd, event->mask, name);
            offset += size;
        }
    }
    if (m_needsResync && m_fd >= 0)
        resync();
}

void InotifyWatcher::handleEvent(int wd, quint32 mask, const QString &name)
{
    if (mask & IN_Q_OVERFLOW) {
        // Some events are lost: every root may have changed, and new folders may be unwatched.
        for (const QString &root : std::as_const(m_roots))
            record(root, false);
        m_needsResync = true;
        return;
    }

    const auto found = m_pathByWd.constFind(wd);
    if (found == m_pathByWd.cend())
        return; // a watch dropped earlier; its last events no longer matter
    const QString folder = *found;

    if (mask & IN_IGNORED) {
        m_pathByWd.remove(wd);
        m_treeWds.remove(wd);
        if (m_wdByPath.value(folder, -1) == wd)
            m_wdByPath.remove(folder);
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
        if ((mask & (IN_CREATE | IN_MOVED_TO)) && !name.startsWith(QLatin1Char('.')) && !m_degraded) {
            addTree(path);
            record(path, false);
        }
    }
}

void InotifyWatcher::pathVanished(const QString &path)
{
    if (!reattachRootsAtOrBelow(path))
        removeWatchesAtOrBelow(path);
}

bool InotifyWatcher::reattachRootsAtOrBelow(const QString &path)
{
    QStringList affected;
    for (const QString &root : std::as_const(m_roots)) {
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

bool InotifyWatcher::isInsideTree(const QString &path) const
{
    for (const QString &root : m_roots) {
        if (isAtOrBelow(path, root))
            return true;
    }
    return false;
}

void InotifyWatcher::attachRoot(const QString &root)
{
    for (const QString &ancestor : ancestorsOf(root)) {
        // Roots side by side share their way there: a folder on it that is
        // watched already was one, and a change since brings an event of
        // its own. A thousand roots looked at their ancestors a thousand times.
        if (m_wdByPath.contains(ancestor))
            continue;
        if (!isFolder(ancestor))
            return;
        watch(ancestor, Kind::Ancestor);
    }
    if (isFolder(root))
        watch(root, Kind::Tree);
}

void InotifyWatcher::addTree(const QString &folder)
{
    QStringList stack{folder};
    while (!stack.isEmpty()) {
        const QString current = stack.takeLast();
        if (!watch(current, Kind::Tree) || m_degraded)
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

bool InotifyWatcher::watch(const QString &folder, Kind kind)
{
    AddResult result = addWatch(folder, kind);
    if (result == AddResult::LimitReached) {
        degrade();
        result = addWatch(folder, kind);
    }
    return result == AddResult::Added;
}

InotifyWatcher::AddResult InotifyWatcher::addWatch(const QString &folder, Kind kind)
{
    if (m_fd < 0)
        return AddResult::Skipped;
    const auto existing = m_wdByPath.constFind(folder);
    const bool upgrade = existing != m_wdByPath.cend();
    if (upgrade && (kind == Kind::Ancestor || m_treeWds.contains(*existing)))
        return AddResult::Added;
    if (!upgrade && m_options.watchLimit > 0 && m_wdByPath.size() >= m_options.watchLimit)
        return AddResult::LimitReached;

    const quint32 mask = kind == Kind::Tree ? kTreeMask : kAncestorMask;
    const int wd = inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask | (upgrade ? IN_MASK_ADD : 0));
    if (wd < 0)
        return errno == ENOSPC ? AddResult::LimitReached : AddResult::Skipped;

    // The same folder under another path (a bind mount): the newest path wins.
    const QString previous = m_pathByWd.value(wd);
    if (!previous.isEmpty() && previous != folder) {
        m_wdByPath.remove(previous);
        if (kind == Kind::Ancestor && m_treeWds.contains(wd))
            inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), kTreeMask);
    }
    m_pathByWd.insert(wd, folder);
    m_wdByPath.insert(folder, wd);
    if (kind == Kind::Tree)
        m_treeWds.insert(wd);
    return AddResult::Added;
}

void InotifyWatcher::removeWatchesAtOrBelow(const QString &path)
{
    QList<int> removed;
    if (path == QLatin1String("/")) {
        removed = m_wdByPath.values();
        m_wdByPath.clear();
    } else {
        if (const auto it = m_wdByPath.find(path); it != m_wdByPath.end()) {
            removed.append(*it);
            m_wdByPath.erase(it);
        }
        const QString prefix = path + QLatin1Char('/');
        for (auto it = m_wdByPath.lowerBound(prefix); it != m_wdByPath.end() && it.key().startsWith(prefix);) {
            removed.append(*it);
            it = m_wdByPath.erase(it);
        }
    }
    dropWatches(removed);
}

void InotifyWatcher::dropWatches(const QList<int> &wds)
{
    for (const int wd : wds) {
        inotify_rm_watch(m_fd, wd);
        m_pathByWd.remove(wd);
        m_treeWds.remove(wd);
    }
}

void InotifyWatcher::degrade()
{
    if (m_degraded)
        return;
    m_degraded = true;
    const int before = watchCount();
    // Keep the roots and the folders on the way to them; drop every folder below a root.
    QList<int> dropped;
    for (auto it = m_wdByPath.begin(); it != m_wdByPath.end();) {
        bool keep = false;
        for (const QString &root : std::as_const(m_roots)) {
            if (isAtOrBelow(root, it.key())) {
                keep = true;
                break;
            }
        }
        if (keep) {
            ++it;
        } else {
            dropped.append(*it);
            it = m_wdByPath.erase(it);
        }
    }
    dropWatches(dropped);
    if (traceEnabled()) {
        std::fprintf(stderr, "WATCH limit reached after %d folders: watching only the %d roots, changes in subfolders go unseen\n",
                     before, int(m_roots.size()));
        std::fflush(stderr);
    }
    if (m_options.limitReached)
        m_options.limitReached();
}

void InotifyWatcher::resync()
{
    m_needsResync = false;
    // Lost events may have moved folders: start again from the paths.
    removeWatchesAtOrBelow(QStringLiteral("/"));
    for (const QString &root : std::as_const(m_roots))
        attachRoot(root);
    for (const QString &root : std::as_const(m_roots))
        addTree(root);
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
    const QSet<QString> mounts = readMounts();
    QSet<QString> changed = mounts;
    changed.unite(m_mounts);
    changed.subtract(QSet<QString>(mounts).intersect(m_mounts));
    m_mounts = mounts;
    QSet<QString> points;
    for (const QString &mount : std::as_const(changed))
        points.insert(mount.mid(mount.indexOf(QLatin1Char(' ')) + 1));
    for (const QString &point : std::as_const(points)) {
        if (m_fd < 0)
            return;
        // A root at or below it, or on its way there: the folder at the path is another one now.
        if (reattachRootsAtOrBelow(point) || !isInsideTree(point))
            continue;
        // A folder inside a root's tree, unless hidden (never watched).
        QString inside;
        for (const QString &root : std::as_const(m_roots))
            if (isAtOrBelow(point, root) && root.size() > inside.size())
                inside = root;
        if (point.mid(inside.size()).contains(QLatin1String("/.")))
            continue;
        removeWatchesAtOrBelow(point);
        if (!m_degraded && isFolder(point))
            addTree(point);
        record(point, false);
    }
}
