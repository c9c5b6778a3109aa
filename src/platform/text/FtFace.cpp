// Faces are read through an FT_Stream of our own that reads with pread:
// FreeType then touches only the tables a task needs, and a file truncated
// while we read gives a read error instead of the SIGBUS a mapped file would.
// WOFF and WOFF2 files are read and decoded whole instead (WebFont), and so
// are small files whose faces are all about to be read (FontFile): every
// face of the file then shares the bytes in memory.
#include "platform/text/FtFace.h"

#include "platform/Tasks.h"
#include "platform/text/FontFormat.h"
#include "platform/text/TextEngine.h"
#include "platform/text/WebFont.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

// The read side of our stream. Two costs are kept down here:
// - system calls: FreeType reads many fields one by one, so small requests
//   are served from one cached block instead of a pread each;
// - file descriptors: fonts may be kept open for the life of the process (a
//   drawing cache holds hundreds), so at most s_openLimit descriptors stay
//   open; a stream whose descriptor was closed reopens its file on the next
//   read, and only if it is still the same file (device and inode).
struct FtStreamState
{
    // Small: glyph loads jump around large glyf tables, and every miss copies
    // a whole block (8 KB read faces a third faster than 64 KB).
    static constexpr unsigned long s_blockSize = 8 * 1024;

    std::mutex mutex;  // guards fd and the block; the pool closes fd under it
    QByteArray path;   // encoded, for reopening
    dev_t device = 0;
    ino_t inode = 0;
    int fd = -1;
    bool closed = false; // FreeType closed the stream for good
    unsigned long size = 0;
    std::vector<unsigned char> block;
    unsigned long blockOffset = 0;
    unsigned long blockLength = 0; // valid bytes in `block`

    unsigned long readDirect(unsigned long offset, unsigned char *buffer, unsigned long count) const
    {
        const Tasks::FileCall call;
        unsigned long done = 0;
        while (done < count) {
            const ssize_t n = ::pread(fd, buffer + done, count - done, off_t(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<unsigned long>(n);
        }
        return done;
    }

    unsigned long read(unsigned long offset, unsigned char *buffer, unsigned long count);
    bool reopen();
};

namespace {

constexpr off_t s_maxWebFontBytes = 256 * 1024 * 1024;

// The streams that hold an open descriptor, oldest first.
class DescriptorPool
{
public:
    static constexpr size_t s_openLimit = 256;

    static DescriptorPool &instance()
    {
        // Never destroyed: a scan's reader may still open a file while the
        // process exits.
        static DescriptorPool *pool = new DescriptorPool;
        return *pool;
    }

    // `state` just opened its descriptor (the caller may hold state->mutex).
    void opened(FtStreamState *state)
    {
        std::lock_guard lock(m_mutex);
        m_open.push_back(state);
        for (auto it = m_open.begin(); m_open.size() > s_openLimit && it != m_open.end();) {
            FtStreamState *victim = *it;
            // try_lock: a stream busy reading (or the caller itself) is skipped.
            if (victim != state && victim->mutex.try_lock()) {
                if (victim->fd >= 0)
                    ::close(victim->fd);
                victim->fd = -1;
                victim->mutex.unlock();
                it = m_open.erase(it);
            } else {
                ++it;
            }
        }
    }

    void forget(FtStreamState *state)
    {
        std::lock_guard lock(m_mutex);
        m_open.remove(state);
    }

private:
    std::mutex m_mutex;
    std::list<FtStreamState *> m_open;
};

} // namespace

bool FtStreamState::reopen()
{
    if (closed)
        return false;
    const Tasks::FileCall call;
    const int again = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (again < 0)
        return false;
    struct stat st {};
    if (::fstat(again, &st) != 0 || st.st_dev != device || st.st_ino != inode) {
        ::close(again);
        return false; // replaced meanwhile: not the file this face was read from
    }
    fd = again;
    DescriptorPool::instance().opened(this);
    return true;
}

unsigned long FtStreamState::read(unsigned long offset, unsigned char *buffer, unsigned long count)
{
    // Reads of one stream never overlap (its face serves one caller at a
    // time); the mutex only keeps the descriptor pool off `fd`. A hit in the
    // block does not touch `fd`, so it goes without the lock: FreeType reads
    // tables field by field, and a lock per field cost a sixth of reading.
    if (offset < size) {
        const unsigned long wanted = std::min(count, size - offset);
        if (wanted < s_blockSize && offset >= blockOffset && offset + wanted <= blockOffset + blockLength) {
            std::memcpy(buffer, block.data() + (offset - blockOffset), wanted);
            return wanted;
        }
    }
    std::lock_guard lock(mutex);
    if (offset >= size)
        return 0;
    count = std::min(count, size - offset);
    const bool cached = offset >= blockOffset && offset + count <= blockOffset + blockLength;
    if (!cached && fd < 0 && !reopen())
        return 0;
    if (count >= s_blockSize)
        return readDirect(offset, buffer, count);
    if (!cached) {
        block.resize(s_blockSize);
        blockOffset = offset & ~4095ul;
        blockLength = readDirect(blockOffset, block.data(), std::min(s_blockSize, size - blockOffset));
        if (offset + count > blockOffset + blockLength) {
            // Straddles the block end (or the file shrank): read it as asked.
            return readDirect(offset, buffer, count);
        }
    }
    std::memcpy(buffer, block.data() + (offset - blockOffset), count);
    return count;
}

namespace {

unsigned long streamRead(FT_Stream stream, unsigned long offset, unsigned char *buffer, unsigned long count)
{
    auto *state = static_cast<FtStreamState *>(stream->descriptor.pointer);
    if (count == 0) // a seek: FreeType wants 0 for success
        return offset <= stream->size ? 0 : 1;
    return state->read(offset, buffer, count);
}

void streamClose(FT_Stream stream)
{
    auto *state = static_cast<FtStreamState *>(stream->descriptor.pointer);
    DescriptorPool::instance().forget(state);
    std::lock_guard lock(state->mutex);
    if (state->fd >= 0)
        ::close(state->fd);
    state->fd = -1;
    state->closed = true;
}

} // namespace

std::unique_ptr<FtFace> FtFace::open(const Bytes &bytes, long faceIndex, QString *error)
{
    std::unique_ptr<FtFace> result(new FtFace);
    result->m_library = FtLibrary::forThisThread();
    FT_Error status = FT_Err_Invalid_Library_Handle;
    if (result->m_library->handle() && bytes) {
        result->m_bytes = bytes;
        FT_Open_Args args {};
        args.flags = FT_OPEN_MEMORY;
        args.memory_base = reinterpret_cast<const FT_Byte *>(bytes->constData());
        args.memory_size = FT_Long(bytes->size());
        FT_Face face = nullptr;
        {
            std::lock_guard lock(result->m_library->mutex());
            status = FT_Open_Face(result->m_library->handle(), &args, faceIndex, &face);
        }
        result->m_face = status == 0 ? face : nullptr;
    }
    if (!result->m_face) {
        if (error)
            *error = TextEngine::freeTypeErrorString(status);
        return nullptr;
    }
    return result;
}

std::unique_ptr<FtFace> FtFace::open(const QString &path, long faceIndex, QString *error, qint64 wholeUpTo)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return std::unique_ptr<FtFace>();
    };

    std::unique_ptr<FtFace> result(new FtFace);
    result->m_library = FtLibrary::forThisThread();
    if (!result->m_library->handle())
        return fail(QStringLiteral("FreeType could not start"));

    const QByteArray encoded = QFile::encodeName(path);
    // Non-blocking, and the kind of file told by the descriptor itself: a
    // file swapped for a FIFO after the caller looked at it would otherwise
    // hang the open until something writes to it. On a share that hangs the
    // open and every read wait all the same: the application's end does not
    // wait for them.
    const Tasks::FileCall call;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return fail(QStringLiteral("no such file"));
    if (fd < 0)
        return fail(QStringLiteral("cannot open file: %1").arg(QString::fromLocal8Bit(strerror(errno))));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(QStringLiteral("not a regular file"));
    }
    if (st.st_size <= 0) {
        ::close(fd);
        return fail(QStringLiteral("empty file"));
    }

    // A web font is read whole and decoded once; an SFNT file is read whole
    // when the caller allows its size. Its faces then read the bytes in memory (and a file
    // cut short later cannot matter).
    char magic[4] = {};
    const FontFormat format = ::pread(fd, magic, 4, 0) == 4 ? FontFormats::sniff(QByteArrayView(magic, 4))
                                                            : FontFormat::Unknown;
    if (format == FontFormat::Unknown) {
        ::close(fd);
        return fail(QStringLiteral("not an SFNT font file"));
    }
    const bool web = format == FontFormat::Woff || format == FontFormat::Woff2;
    const bool sfnt = format == FontFormat::TrueType || format == FontFormat::OpenTypeCff
                      || format == FontFormat::AppleTrueType || format == FontFormat::Collection
                      || format == FontFormat::DFont;
    if (web || (sfnt && st.st_size <= wholeUpTo)) {
        if (st.st_size > s_maxWebFontBytes) {
            ::close(fd);
            return fail(QStringLiteral("web font file too large"));
        }
        QByteArray file(qsizetype(st.st_size), Qt::Uninitialized);
        FtStreamState reader;
        reader.fd = fd;
        const unsigned long got = reader.readDirect(0, reinterpret_cast<unsigned char *>(file.data()),
                                                    static_cast<unsigned long>(st.st_size));
        ::close(fd);
        if (got != static_cast<unsigned long>(st.st_size))
            return fail(QStringLiteral("cannot read file"));
        if (web) {
            QString why;
            file = WebFont::decode(file, &why);
            if (file.isEmpty())
                return fail(why);
        }
        std::unique_ptr<FtFace> face = open(std::make_shared<const QByteArray>(std::move(file)), faceIndex, error);
        if (face)
            face->m_format = format;
        return face;
    }

    result->m_format = format;
    result->m_state = std::make_unique<FtStreamState>();
    result->m_state->path = encoded;
    result->m_state->device = st.st_dev;
    result->m_state->inode = st.st_ino;
    result->m_state->fd = fd;
    result->m_state->size = static_cast<unsigned long>(st.st_size);
    DescriptorPool::instance().opened(result->m_state.get());
    result->m_stream = std::make_unique<FT_StreamRec_>();
    FT_Stream stream = result->m_stream.get();
    *stream = FT_StreamRec_{};
    stream->size = static_cast<unsigned long>(st.st_size);
    stream->descriptor.pointer = result->m_state.get();
    stream->read = streamRead;
    stream->close = streamClose;

    FT_Open_Args args {};
    args.flags = FT_OPEN_STREAM;
    args.stream = stream;

    FT_Face face = nullptr;
    FT_Error status;
    {
        std::lock_guard lock(result->m_library->mutex());
        status = FT_Open_Face(result->m_library->handle(), &args, faceIndex, &face);
    }
    if (status != 0 || !face) {
        // FreeType closed the stream on failure.
        return fail(TextEngine::freeTypeErrorString(status));
    }
    result->m_face = face;
    return result;
}

FtFace::~FtFace()
{
    if (m_hbFace)
        hb_face_destroy(m_hbFace); // drops its reference on the FT_Face, never the last one
    if (m_face) {
        std::lock_guard lock(m_library->mutex());
        FT_Done_Face(m_face);
    }
    if (m_state && !m_state->closed) {
        // FreeType never took the stream (or failed before closing it).
        DescriptorPool::instance().forget(m_state.get());
        if (m_state->fd >= 0)
            ::close(m_state->fd);
    }
}

hb_face_t *FtFace::hbFace()
{
    if (m_hbFace || !m_face)
        return m_hbFace;
    if (m_bytes) {
        // The blob holds its own reference to the bytes, so HarfBuzz's face
        // may outlive ours (a font keeps its face alive).
        auto *owner = new Bytes(m_bytes);
        hb_blob_t *blob = hb_blob_create(m_bytes->constData(), unsigned(m_bytes->size()), HB_MEMORY_MODE_READONLY,
                                         owner, [](void *data) { delete static_cast<Bytes *>(data); });
        m_hbFace = hb_face_create(blob, unsigned(m_face->face_index & 0xFFFF));
        hb_blob_destroy(blob);
    } else {
        m_hbFace = hb_ft_face_create_referenced(m_face);
    }
    return m_hbFace;
}
