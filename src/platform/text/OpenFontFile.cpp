#include "platform/text/OpenFontFile.h"

#include "platform/Tasks.h"
#include "platform/text/WebFont.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {
constexpr qint64 s_maxWebFontBytes = qint64(256) << 20;
} // namespace

OpenFontFile::Ptr OpenFontFile::open(const QString &path, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return Ptr();
    };
    // Non-blocking, and the kind of file told by the descriptor itself: a
    // file swapped for a FIFO after the caller looked at it would otherwise
    // hang the open until something writes to it. On a share that hangs the
    // open waits all the same: the application's end does not wait for it.
    const Tasks::FileCall call;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return fail(QStringLiteral("no such file"));
    if (fd < 0)
        return fail(QStringLiteral("cannot open file: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    std::shared_ptr<OpenFontFile> file(new OpenFontFile);
    file->m_fd = fd;
    file->m_path = path;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return fail(QStringLiteral("not a regular file"));
    if (st.st_size <= 0)
        return fail(QStringLiteral("empty file"));
    file->m_size = st.st_size;
    file->m_device = st.st_dev;
    file->m_inode = st.st_ino;
    char magic[4] = {};
    file->m_format = file->read(0, magic, 4) == 4 ? FontFormats::sniff(QByteArrayView(magic, 4)) : FontFormat::Unknown;
    if (file->m_format == FontFormat::Unknown)
        return fail(QStringLiteral("not an SFNT font file"));
    return file;
}

OpenFontFile::~OpenFontFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool OpenFontFile::mayHang() const
{
    struct statfs fs {};
    return ::fstatfs(m_fd, &fs) == 0 && mayHang(long(fs.f_type));
}

qint64 OpenFontFile::read(qint64 offset, void *buffer, qint64 count) const
{
    const Tasks::FileCall call;
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, static_cast<char *>(buffer) + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

QByteArray OpenFontFile::readAll(QString *error) const
{
    if (isWebFont() && m_size > s_maxWebFontBytes) {
        if (error)
            *error = QStringLiteral("web font file too large");
        return {};
    }
    QByteArray bytes(qsizetype(m_size), Qt::Uninitialized);
    if (read(0, bytes.data(), m_size) != m_size) {
        if (error)
            *error = QStringLiteral("cannot read file");
        return {};
    }
    return isWebFont() ? WebFont::decode(bytes, error) : bytes;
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
