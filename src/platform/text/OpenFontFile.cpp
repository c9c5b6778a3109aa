#include "platform/text/OpenFontFile.h"

#include "platform/Later.h"
#include "platform/Tasks.h"
#include "platform/text/WebFont.h"

#include <QFile>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

constexpr qint64 s_maxWebFontBytes = qint64(256) << 20;
constexpr std::chrono::milliseconds s_sweepEvery {1000};

qint64 now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

OpenFontFile::Version versionOf(const struct stat &st)
{
    return {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

// Non-blocking, so that a file swapped for a FIFO after the caller looked at
// it does not hang the open until something writes to it; the kind of file
// is then told by the descriptor itself. On a share that hangs the open
// waits all the same: the application's end does not wait for it.
int openDescriptor(const QString &path, int *error)
{
    const Tasks::FileCall call;
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0 || errno != EINTR) {
            *error = fd < 0 ? errno : 0;
            return fd;
        }
    }
}

std::function<void(const QString &)> &lostListener()
{
    static auto *listener = new std::function<void(const QString &)>; // read as the process ends
    return *listener;
}

std::mutex &lostListenerMutex()
{
    static auto *mutex = new std::mutex;
    return *mutex;
}

} // namespace

// The open files that hold a descriptor. Never destroyed: files may be read
// as the process ends. Lock order: a file's own lock, then the pool's, then
// (only tried, never waited for) other files' locks.
class DescriptorPool
{
public:
    static DescriptorPool &instance()
    {
        static DescriptorPool *pool = new DescriptorPool;
        return *pool;
    }

    int budget() const { return m_budget; }

    int held()
    {
        const std::lock_guard lock(m_mutex);
        return int(m_open.size());
    }

    // `file` has just opened its descriptor: the least recently read others
    // are closed while the budget is passed.
    void opened(const OpenFontFile *file)
    {
        const std::lock_guard lock(m_mutex);
        m_open.push_back(file);
        if (m_open.size() > size_t(m_budget)) {
            // Readers store their times while this runs (they hold only
            // their file's shared lock): each is read once, so that the
            // order sorted by is one order.
            std::vector<std::pair<qint64, const OpenFontFile *>> oldest;
            oldest.reserve(m_open.size());
            for (const OpenFontFile *open : m_open)
                oldest.emplace_back(open->m_lastRead.load(std::memory_order_relaxed), open);
            std::sort(oldest.begin(), oldest.end());
            for (const auto &[lastRead, victim] : oldest) {
                if (m_open.size() <= size_t(m_budget))
                    break;
                if (victim != file && victim->letGo())
                    std::erase(m_open, victim);
            }
        }
        if (!m_sweeping) {
            m_sweeping = true;
            Later::call(s_sweepEvery, [this] { sweep(); });
        }
    }

    // `file` has closed its descriptor, or is going.
    void closed(const OpenFontFile *file)
    {
        const std::lock_guard lock(m_mutex);
        std::erase(m_open, file);
    }

private:
    DescriptorPool()
    {
        // A quarter of the limit the process was given, whatever it is: the
        // rest is for everything else (Qt, GLib, watches, the scans' own
        // reads), and for the programs it starts, which inherit the limit.
        struct rlimit limit {};
        rlim_t soft = 1024;
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
            soft = limit.rlim_cur;
        m_budget = int(std::clamp<rlim_t>(soft / 4, 4, 256));
    }

    // Closes the descriptors not read for a while.
    void sweep()
    {
        const qint64 idleSince = now() - std::chrono::nanoseconds(OpenFontFile::IdleAfter).count();
        const std::lock_guard lock(m_mutex);
        std::erase_if(m_open, [idleSince](const OpenFontFile *file) {
            return file->m_lastRead.load(std::memory_order_relaxed) <= idleSince && file->letGo();
        });
        m_sweeping = !m_open.empty();
        if (m_sweeping)
            Later::call(s_sweepEvery, [this] { sweep(); });
    }

    std::mutex m_mutex;
    std::vector<const OpenFontFile *> m_open;
    int m_budget = 256;
    bool m_sweeping = false;
};

OpenFontFile::Ptr OpenFontFile::open(const QString &path, QString *error, bool *passing)
{
    auto fail = [error, passing](const QString &why, bool passes = false) {
        if (error)
            *error = why;
        if (passing)
            *passing = passes;
        return Ptr();
    };
    int cause = 0;
    const int fd = openDescriptor(path, &cause);
    if (fd < 0 && cause == ENOENT)
        return fail(QStringLiteral("no such file"));
    if (fd < 0)
        return fail(QStringLiteral("cannot open file: %1").arg(QString::fromLocal8Bit(strerror(cause))),
                    isPassing(cause));
    std::shared_ptr<OpenFontFile> file(new OpenFontFile);
    file->m_path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    if (st.st_size <= 0) {
        ::close(fd);
        return fail(QStringLiteral("empty file"));
    }
    file->m_version = versionOf(st);
    file->m_fd = fd;
    file->m_lastRead = now();
    DescriptorPool::instance().opened(file.get());
    char magic[4] = {};
    file->m_format = file->read(0, magic, 4) == 4 ? FontFormats::sniff(QByteArrayView(magic, 4)) : FontFormat::Unknown;
    if (file->m_format == FontFormat::Unknown)
        return fail(QStringLiteral("not an SFNT font file"), file->hadPassingFailure());
    return file;
}

OpenFontFile::~OpenFontFile()
{
    DescriptorPool::instance().closed(this);
    if (m_fd >= 0)
        ::close(m_fd);
}

template <typename Use>
bool OpenFontFile::withDescriptor(Use use) const
{
    for (;;) {
        if (m_lost.load(std::memory_order_relaxed))
            return false;
        {
            const std::shared_lock lock(m_lock);
            if (m_fd >= 0) {
                m_lastRead.store(now(), std::memory_order_relaxed);
                use(m_fd);
                return true;
            }
        }
        // Let go since: opened again, then read under the shared lock (the
        // pool may close it again in between, when it is short of room).
        if (!reopen())
            return false;
    }
}

bool OpenFontFile::reopen() const
{
    {
        const std::unique_lock lock(m_lock);
        if (m_fd >= 0)
            return true;
        if (m_lost.load(std::memory_order_relaxed))
            return false;
        int cause = 0;
        const int fd = openDescriptor(m_path, &cause);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && versionOf(st) == m_version) {
            m_fd = fd;
            m_lastRead.store(now(), std::memory_order_relaxed);
            DescriptorPool::instance().opened(this);
            return true;
        }
        if (fd >= 0)
            ::close(fd);
        if (isPassing(cause))
            m_passingFailure.store(true, std::memory_order_relaxed);
    }
    lose();
    return false;
}

void OpenFontFile::lose() const
{
    if (m_lost.exchange(true))
        return;
    std::function<void(const QString &)> listener;
    {
        const std::lock_guard lock(lostListenerMutex());
        listener = lostListener();
    }
    if (listener)
        listener(m_path);
}

bool OpenFontFile::letGo() const
{
    std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock() || m_fd < 0)
        return false;
    ::close(m_fd);
    m_fd = -1;
    return true;
}

void OpenFontFile::setLostListener(std::function<void(const QString &)> listener)
{
    const std::lock_guard lock(lostListenerMutex());
    lostListener() = std::move(listener);
}

int OpenFontFile::descriptorBudget()
{
    return DescriptorPool::instance().budget();
}

int OpenFontFile::descriptorsHeld()
{
    return DescriptorPool::instance().held();
}

bool OpenFontFile::mayHang() const
{
    bool hangs = false;
    withDescriptor([&hangs](int fd) {
        struct statfs fs {};
        hangs = ::fstatfs(fd, &fs) == 0 && mayHang(long(fs.f_type));
    });
    return hangs;
}

qint64 OpenFontFile::read(qint64 offset, void *buffer, qint64 count) const
{
    const Tasks::FileCall call;
    qint64 done = 0;
    withDescriptor([&](int fd) {
        while (done < count) {
            const ssize_t n =
                ::pread(fd, static_cast<char *>(buffer) + done, size_t(count - done), off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && isPassing(errno)) {
                // What was drawn from this read is not the file: whoever
                // drew it reads the file anew.
                m_passingFailure.store(true, std::memory_order_relaxed);
                lose();
            }
            if (n <= 0)
                break;
            done += n;
        }
    });
    return done;
}

QByteArray OpenFontFile::readAll(QString *error) const
{
    if (isWebFont() && size() > s_maxWebFontBytes) {
        if (error)
            *error = QStringLiteral("web font file too large");
        return {};
    }
    QByteArray bytes(qsizetype(size()), Qt::Uninitialized);
    if (read(0, bytes.data(), size()) != size()) {
        if (error)
            *error = QStringLiteral("cannot read file");
        return {};
    }
    return isWebFont() ? WebFont::decode(bytes, error) : bytes;
}

bool OpenFontFile::isPassing(int error)
{
    switch (error) {
    case EMFILE:
    case ENFILE:
    case ENOMEM:
    case ENOBUFS:
    case EINTR:
    case EAGAIN:
        return true;
    default:
        return false;
    }
}

bool OpenFontFile::mayHang(long fileSystemType)
{
    // Network and cluster file systems wait for their servers; FUSE (sshfs,
    // virtiofs, a cloud drive) for a process of its own.
    switch (static_cast<unsigned long>(fileSystemType) & 0xffffffffUL) {
    case 0x6969:     // NFS
    case 0x517b:     // SMB
    case 0xff534d42: // CIFS
    case 0xfe534d42: // SMB2
    case 0x564c:     // NCP
    case 0x65735546: // FUSE
    case 0x01021997: // 9P
    case 0x00c36400: // Ceph
    case 0x5346414f: // AFS
    case 0x6b414653: // kAFS
    case 0x73757245: // Coda
    case 0x0bd00bd0: // Lustre
    case 0x47504653: // GPFS
    case 0x01161970: // GFS2
    case 0x7461636f: // OCFS2
    case 0x20030528: // OrangeFS
        return true;
    default:
        return false;
    }
}

bool OpenFontFile::typeMayHang(const QString &typeName)
{
    static const QStringList hanging = {
        QStringLiteral("nfs"),    QStringLiteral("nfs4"),   QStringLiteral("smbfs"),   QStringLiteral("smb3"),
        QStringLiteral("cifs"),   QStringLiteral("ncpfs"),  QStringLiteral("ncp"),     QStringLiteral("fuse"),
        QStringLiteral("fuseblk"), QStringLiteral("9p"),    QStringLiteral("ceph"),    QStringLiteral("afs"),
        QStringLiteral("coda"),   QStringLiteral("lustre"), QStringLiteral("gpfs"),    QStringLiteral("gfs2"),
        QStringLiteral("ocfs2"),  QStringLiteral("orangefs"), QStringLiteral("pvfs2"), QStringLiteral("autofs"),
    };
    return hanging.contains(typeName) || typeName.startsWith(QLatin1String("fuse."));
}
