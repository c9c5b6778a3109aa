#include "platform/text/FontLoader.h"

#include "platform/Later.h"
#include "platform/MountTable.h"
#include "platform/text/OpenFontFile.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How often a load that waits for room among the copies of files on shares
// asks again for the copies kept only in case: views let theirs go as they
// scroll, and the caches take new ones meanwhile.
constexpr std::chrono::milliseconds s_askForRoomEvery {500};

// While it lives, the calling loader thread takes no turn: it is about to
// wait on its file, which on a share that hangs may never answer, and the
// loads of other files go on meanwhile.
class TurnGiven
{
public:
    explicit TurnGiven(QThreadPool *threads) : m_threads(threads) { m_threads->releaseThread(); }
    ~TurnGiven() { m_threads->reserveThread(); }
    TurnGiven(const TurnGiven &) = delete;
    TurnGiven &operator=(const TurnGiven &) = delete;

private:
    QThreadPool *m_threads;
};

} // namespace

FontLoader &FontLoader::instance()
{
    static FontLoader *loader = new FontLoader;
    return *loader;
}

FontLoader::FontLoader() : m_threads(new QThreadPool)
{
    // Never destroyed and never waited for: a thread blocked on a file that
    // does not answer is left to the kernel, also as the process ends.
    m_threads->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    m_threads->setExpiryTimeout(10000);
    // A file read in place that is no longer the one opened (replaced, gone,
    // or no descriptor to be had for it) is read anew, as a changed file is.
    // Told off the reading thread, which may be drawing inside a font's lock.
    OpenFontFile::setLostListener([this](const QString &path) {
        m_threads->start([this, path] { fileChanged(path); });
    });
}

FontLoader::Stamp FontLoader::Stamp::of(const QString &path)
{
    Stamp stamp;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changed = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

FontLoader::File FontLoader::outcome(const Slot &slot)
{
    if (slot.loading)
        return nullptr;
    return slot.failed ? slot.failed : slot.file.lock();
}

FontLoader::File FontLoader::startLocked(const QString &path)
{
    Slot &slot = m_slots[path];
    const auto now = Clock::now();
    slot.askedAt = now;
    if (slot.loading)
        return nullptr;
    if (File ended = outcome(slot)) {
        if (slot.failed && !slot.looking) {
            if (slot.failed->failedInPassing() && now - slot.lookedAt >= RetryAfter) {
                slot.looking = true;
                startInPlaceLocked(path, [this, path] { readAgain(path); });
            } else if (!slot.failed->failedInPassing() && now - slot.lookedAt >= LookAgainAfter) {
                slot.looking = true;
                startInPlaceLocked(path, [this, path] { lookAgain(path); });
            }
        }
        return ended;
    }
    slot.loading = true;
    startInPlaceLocked(path, [this, path] { load(path); });
    return nullptr;
}

void FontLoader::startInPlaceLocked(const QString &path, std::function<void()> work)
{
    const std::shared_ptr<const Mounts> mounts = mountsLocked();
    const QString named = MountTable::pointOf(path, mounts->points);
    startInTurnLocked(m_looks, {named, MountThreads}, [this, path, mounts, work = std::move(work)]() mutable {
        LoadTurns::Turn load;
        {
            // Links are read where they lie, which answers unless a file
            // system that may hang was taken for one that does not.
            const TurnGiven turn(m_threads);
            load = placeOf(path, *mounts);
        }
        const std::lock_guard lock(m_mutex);
        startInTurnLocked(m_loads, load, std::move(work));
    });
}

void FontLoader::startInTurnLocked(LoadTurns &turns, const LoadTurns::Turn &turn, std::function<void()> work)
{
    auto run = [this, &turns, turn, work = std::move(work)] {
        work();
        endTurn(turns, turn);
    };
    if (turns.take(turn))
        m_threads->start(std::move(run));
    else
        turns.wait(turn, std::move(run));
}

void FontLoader::endTurn(LoadTurns &turns, const LoadTurns::Turn &turn)
{
    std::function<void()> next;
    {
        const std::lock_guard lock(m_mutex);
        next = turns.release(turn);
    }
    if (next)
        m_threads->start(std::move(next));
}

LoadTurns::Turn FontLoader::placeOf(const QString &path, const Mounts &mounts)
{
    // The path with its links followed, component by component, up to the
    // mount of a file system that may hang: nothing of that is looked at
    // (the rest of the path is taken as it is written).
    QStringList rest = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString real; // "" is the root
    QString hangingPoint;
    for (int links = 0; !rest.isEmpty();) {
        const QString part = rest.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            real.truncate(std::max<qsizetype>(0, real.lastIndexOf(QLatin1Char('/'))));
            continue;
        }
        const QString next = real + QLatin1Char('/') + part;
        const QString point = MountTable::pointOf(next, mounts.points);
        if (mounts.hanging.contains(point)) {
            hangingPoint = point;
            real = next;
            break;
        }
        struct stat st {};
        const QByteArray name = QFile::encodeName(next);
        if (links >= 40 || ::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            real = next;
            continue;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (length <= 0) {
            real = next;
            continue;
        }
        ++links;
        const QString to = QFile::decodeName(target.left(length));
        rest = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + rest;
        if (to.startsWith(QLatin1Char('/')))
            real.clear();
    }
    if (!hangingPoint.isEmpty())
        return {hangingPoint, MountThreads};
    if (real.isEmpty())
        real = QStringLiteral("/");
    const QString folder = real.left(std::max<qsizetype>(1, real.lastIndexOf(QLatin1Char('/'))));
    return {MountTable::pointOf(real, mounts.points), LocalThreads, folder, MountThreads};
}

std::shared_ptr<const FontLoader::Mounts> FontLoader::mountsLocked()
{
    // The table is read again only when the kernel says it has changed
    // (a mount or an unmount), not at every load.
    bool changed = !m_mounts;
    if (m_mountTable < 0) {
        m_mountTable = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        changed = true;
    }
    if (m_mountTable >= 0) {
        pollfd table {m_mountTable, POLLPRI, 0};
        if (::poll(&table, 1, 0) > 0 && (table.revents & (POLLPRI | POLLERR)))
            changed = true;
    }
    if (changed) {
        auto mounts = std::make_shared<Mounts>();
        // Of mounts stacked at one point, the last listed is the one seen.
        QHash<QString, QString> types;
        for (const MountTable::Mount &mount : MountTable::read(m_mountTable)) {
            mounts->points.append(mount.point);
            types.insert(mount.point, mount.type);
        }
        for (auto type = types.cbegin(); type != types.cend(); ++type) {
            if (OpenFontFile::typeMayHang(type.value()))
                mounts->hanging.insert(type.key());
        }
        m_mounts = std::move(mounts);
    }
    return m_mounts;
}

FontLoader::File FontLoader::request(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    return startLocked(path);
}

FontLoader::File FontLoader::await(const QString &path, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(m_mutex);
    // A load that ended with a file gone already (newer loads pushed it out
    // of the recent ones before this thread woke) is started again, and
    // waited for within what is left of the time.
    for (;;) {
        if (File ended = startLocked(path))
            return ended;
        if (!m_ended.wait_until(lock, deadline, [&] { return !m_slots[path].loading; }))
            return nullptr;
    }
}

void FontLoader::whenEnded(const QString &path, std::function<void()> done)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto slot = m_slots.find(path);
        if (slot != m_slots.end() && slot->loading) {
            slot->waiters.push_back(std::move(done));
            return;
        }
    }
    done();
}

void FontLoader::fileChanged(const QString &path)
{
    bool answered = false;
    {
        const std::lock_guard lock(m_mutex);
        const auto slot = m_slots.find(path);
        // A load under way reads the file as it is now.
        if (slot != m_slots.end() && !slot->loading) {
            answered = slot->failed || !slot->file.expired();
            m_slots.erase(slot);
            const auto held =
                std::find_if(m_recent.begin(), m_recent.end(), [&](const File &f) { return f->path() == path; });
            if (held != m_recent.end()) {
                m_recentBytes -= (*held)->bytesHeld();
                m_recent.erase(held);
            }
        }
    }
    // Whatever is left of the file's older versions goes, also when nothing
    // holds them now: nothing will ask for them again.
    notify(m_forgetListeners, path);
    if (answered)
        notify(m_changeListeners, path);
}

int FontLoader::addChangeListener(std::function<void(const QString &)> listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_changeListeners.emplace_back(++m_lastListener, std::move(listener));
    return m_lastListener;
}

int FontLoader::addRoomListener(std::function<void()> listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_roomListeners.emplace_back(++m_lastListener, std::move(listener));
    return m_lastListener;
}

int FontLoader::addForgetListener(std::function<void(const QString &)> listener)
{
    const std::lock_guard lock(m_listenerMutex);
    m_forgetListeners.emplace_back(++m_lastListener, std::move(listener));
    return m_lastListener;
}

void FontLoader::removeListener(int id)
{
    const std::lock_guard lock(m_listenerMutex);
    std::erase_if(m_changeListeners, [id](const auto &listener) { return listener.first == id; });
    std::erase_if(m_roomListeners, [id](const auto &listener) { return listener.first == id; });
    std::erase_if(m_forgetListeners, [id](const auto &listener) { return listener.first == id; });
}

void FontLoader::notify(const PathListeners &listeners, const QString &path)
{
    std::vector<std::function<void(const QString &)>> copies;
    {
        const std::lock_guard lock(m_listenerMutex);
        for (const auto &listener : listeners)
            copies.push_back(listener.second);
    }
    for (const auto &listener : copies)
        listener(path);
}

void FontLoader::askForRoom()
{
    {
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_recent, [](const File &held) { return held->bytesHeld() > 0; });
        m_recentBytes = 0; // only copies count
    }
    std::vector<std::function<void()>> listeners;
    {
        const std::lock_guard lock(m_listenerMutex);
        for (const auto &listener : m_roomListeners)
            listeners.push_back(listener.second);
    }
    for (const auto &listener : listeners)
        listener();
}

qint64 FontLoader::shareBytes() const
{
    const std::lock_guard lock(m_shareMutex);
    return m_shareBytes;
}

bool FontLoader::hasRoomLocked(qint64 bytes) const
{
    return m_shareBytes == 0 || m_shareBytes + bytes <= ShareBytes;
}

FontFile FontLoader::read(const QString &path, Stamp *stamp)
{
    QString error;
    bool passing = false;
    OpenFontFile::Ptr opened;
    std::shared_ptr<const QByteArray> bytes;
    {
        const TurnGiven turn(m_threads);
        // Before the file is read: a file that fails and then changes
        // before its look is read again.
        *stamp = Stamp::of(path);
        opened = OpenFontFile::open(path, &error, &passing);
        if (opened && opened->mayHang()) {
            bytes = readShared(*opened, &error);
            if (!bytes)
                return FontFile::failed(path, error, opened->hadPassingFailure());
        }
    }
    if (!opened)
        return FontFile::failed(path, error, passing);
    if (!bytes && opened->isWebFont()) {
        // Decoded whole wherever it lies: it cannot be read in place.
        QByteArray decoded = opened->readAll(&error);
        if (decoded.isEmpty())
            return FontFile::failed(path, error, opened->hadPassingFailure());
        bytes = std::make_shared<const QByteArray>(std::move(decoded));
    }
    if (bytes)
        return FontFile::readBytes(path, opened->format(), bytes, opened->version());
    // The faces are listed here, on a loader thread: a file on a local disk
    // is read in place (it answers).
    FontFile file = FontFile::readInPlace(opened);
    if (opened->isLost()) {
        // Replaced while it was listed, or a read failed for a passing
        // cause: what was listed may not be the file.
        return FontFile::failed(path, QStringLiteral("changed while it was read"), opened->hadPassingFailure());
    }
    return file;
}

std::shared_ptr<const QByteArray> FontLoader::readShared(const OpenFontFile &file, QString *error)
{
    if (file.size() > FileCap) {
        *error = QStringLiteral("too large to draw from a network share");
        return nullptr;
    }
    std::unique_lock room(m_shareMutex);
    while (!hasRoomLocked(file.size())) {
        // Whoever keeps copies only in case is asked to let them go; the
        // copies views draw from go as the views do.
        room.unlock();
        askForRoom();
        room.lock();
        m_shareRoom.wait_for(room, s_askForRoomEvery, [&] { return hasRoomLocked(file.size()); });
    }
    m_shareBytes += file.size();
    room.unlock();
    QByteArray bytes = file.readAll(error);
    const qint64 kept = bytes.size();
    {
        const std::lock_guard lock(m_shareMutex);
        m_shareBytes += kept - file.size();
    }
    m_shareRoom.notify_all();
    if (bytes.isEmpty())
        return nullptr;
    return std::shared_ptr<const QByteArray>(new QByteArray(std::move(bytes)), [this, kept](const QByteArray *gone) {
        delete gone;
        {
            const std::lock_guard lock(m_shareMutex);
            m_shareBytes -= kept;
        }
        m_shareRoom.notify_all();
    });
}

void FontLoader::remember(const File &file)
{
    m_recent.push_back(file);
    m_recentBytes += file->bytesHeld();
    while (m_recent.size() > 1 && (m_recent.size() > size_t(RecentFiles) || m_recentBytes > RecentBytes)) {
        m_recentBytes -= m_recent.front()->bytesHeld();
        m_recent.pop_front();
    }
}

void FontLoader::load(const QString &path)
{
    Stamp stamp;
    const File file = std::make_shared<const FontFile>(read(path, &stamp));
    settle(path, file, stamp);
}

void FontLoader::lookAgain(const QString &path)
{
    Stamp stamp;
    {
        const TurnGiven turn(m_threads);
        stamp = Stamp::of(path);
    }
    {
        const std::lock_guard lock(m_mutex);
        Slot &slot = m_slots[path];
        if (!slot.failed || stamp == slot.failedStamp) {
            slot.looking = false;
            slot.lookedAt = Clock::now();
            return;
        }
    }
    readAgain(path);
}

void FontLoader::readAgain(const QString &path)
{
    // Requests still get the failure meanwhile (nothing waits for this
    // read), and are told once it has ended otherwise.
    Stamp stamp;
    const File file = std::make_shared<const FontFile>(read(path, &stamp));
    settle(path, file, stamp);
    if (!file->failedInPassing())
        notify(m_changeListeners, path);
}

void FontLoader::retry(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    const auto slot = m_slots.find(path);
    if (slot == m_slots.end() || slot->loading || slot->looking || !slot->failed || !slot->failed->failedInPassing())
        return;
    // Not asked for in a long while: the next request tries again.
    if (Clock::now() - slot->askedAt > RetryWhileAskedWithin)
        return;
    slot->looking = true;
    startInPlaceLocked(path, [this, path] { readAgain(path); });
}

void FontLoader::settle(const QString &path, const File &file, const Stamp &stamp)
{
    const bool drawable = file->holdsItsFile() && !file->descriptors().isEmpty();
    std::vector<std::function<void()>> waiters;
    {
        const std::lock_guard lock(m_mutex);
        Slot &slot = m_slots[path];
        slot.loading = false;
        slot.looking = false;
        if (drawable) {
            slot.failed.reset();
            slot.retries = 0;
            slot.file = file;
            remember(file);
        } else {
            slot.failed = file;
            slot.failedStamp = stamp;
            slot.lookedAt = Clock::now();
            if (file->failedInPassing()) {
                const auto after = std::min<std::chrono::milliseconds>(
                    MaxRetryAfter, RetryAfter * (1 << std::min(slot.retries, 8)));
                ++slot.retries;
                Later::call(after, [this, path] { retry(path); });
            } else {
                slot.retries = 0;
            }
        }
        waiters.swap(slot.waiters);
    }
    m_ended.notify_all();
    for (const auto &done : waiters)
        done();
}
