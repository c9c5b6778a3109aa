#include "platform/text/FontLoader.h"

#include "platform/text/OpenFontFile.h"

#include <QFile>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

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
    // Every file drawn from stays open while anything draws it: a detail
    // page of a hundred styles, the caches and the readers of scans hold
    // hundreds at once, near the usual soft limit of 1,024 descriptors.
    struct rlimit limit {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 65536);
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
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
    if (slot.loading)
        return nullptr;
    if (File ended = outcome(slot)) {
        const auto now = std::chrono::steady_clock::now();
        if (slot.failed && !slot.looking && now - slot.lookedAt >= LookAgainAfter) {
            slot.looking = true;
            m_threads->start([this, path] { lookAgain(path); });
        }
        return ended;
    }
    slot.loading = true;
    m_threads->start([this, path] { load(path); });
    return nullptr;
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
    {
        const std::lock_guard lock(m_mutex);
        const auto slot = m_slots.find(path);
        // A load under way reads the file as it is now.
        if (slot == m_slots.end() || slot->loading)
            return;
        const bool answered = slot->failed || !slot->file.expired();
        m_slots.erase(slot);
        const auto held = std::find_if(m_recent.begin(), m_recent.end(), [&](const File &f) { return f->path() == path; });
        if (held != m_recent.end()) {
            m_recentBytes -= (*held)->bytesHeld();
            m_recent.erase(held);
        }
        if (!answered)
            return;
    }
    notifyChanged(path);
}

void FontLoader::setChangeListener(std::function<void(const QString &)> listener)
{
    const std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

void FontLoader::notifyChanged(const QString &path)
{
    std::function<void(const QString &)> listener;
    {
        const std::lock_guard lock(m_mutex);
        listener = m_listener;
    }
    if (listener)
        listener(path);
}

void FontLoader::setRoomListener(std::function<void()> listener)
{
    const std::lock_guard lock(m_mutex);
    m_roomListener = std::move(listener);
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
    OpenFontFile::Ptr opened;
    std::shared_ptr<const QByteArray> bytes;
    {
        const TurnGiven turn(m_threads);
        // Before the file is read: a file that fails and then changes
        // before its look is read again.
        *stamp = Stamp::of(path);
        opened = OpenFontFile::open(path, &error);
        if (opened && opened->mayHang()) {
            bytes = readShared(*opened, &error);
            if (!bytes)
                return FontFile::failed(path, error);
        }
    }
    if (!opened)
        return FontFile::failed(path, error);
    if (!bytes && opened->isWebFont()) {
        // Decoded whole wherever it lies: it cannot be read in place.
        QByteArray decoded = opened->readAll(&error);
        if (decoded.isEmpty())
            return FontFile::failed(path, error);
        bytes = std::make_shared<const QByteArray>(std::move(decoded));
    }
    // The faces are listed here, on a loader thread: a file on a local disk
    // is read in place (it answers), the others from their bytes.
    return bytes ? FontFile::readBytes(path, opened->format(), bytes) : FontFile::readInPlace(opened);
}

std::shared_ptr<const QByteArray> FontLoader::readShared(const OpenFontFile &file, QString *error)
{
    if (file.size() > FileCap) {
        *error = QStringLiteral("too large to draw from a network share");
        return nullptr;
    }
    std::unique_lock room(m_shareMutex);
    if (!hasRoomLocked(file.size())) {
        room.unlock();
        // Whoever keeps copies only in case is asked to let them go; the
        // copies views draw from go as the views do.
        std::function<void()> listener;
        {
            const std::lock_guard lock(m_mutex);
            std::erase_if(m_recent, [](const File &held) { return held->bytesHeld() > 0; });
            m_recentBytes = 0; // only copies count
            listener = m_roomListener;
        }
        if (listener)
            listener();
        room.lock();
        m_shareRoom.wait(room, [&] { return hasRoomLocked(file.size()); });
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
            slot.lookedAt = std::chrono::steady_clock::now();
            return;
        }
    }
    // Changed since it failed: read again, while requests still get the
    // failure (nothing waits for this read), and told once it has ended.
    const File file = std::make_shared<const FontFile>(read(path, &stamp));
    settle(path, file, stamp);
    notifyChanged(path);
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
            slot.file = file;
            remember(file);
        } else {
            slot.failed = file;
            slot.failedStamp = stamp;
            slot.lookedAt = std::chrono::steady_clock::now();
        }
        waiters.swap(slot.waiters);
    }
    m_ended.notify_all();
    for (const auto &done : waiters)
        done();
}
