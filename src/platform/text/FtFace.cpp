// Faces are read through an FT_Stream of our own that reads with pread:
// FreeType then touches only the tables a task needs, and a file truncated
// while we read gives a read error instead of the SIGBUS a mapped file would.
// WOFF and WOFF2 files are read and decoded whole instead (WebFont), and so
// are small files whose faces are all about to be read (FontFile), and
// files that whatever draws must not read in place (FontLoader): every face
// of the file then shares the bytes in memory.
#include "platform/text/FtFace.h"

#include "platform/text/TextEngine.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

// The read side of our stream. Two costs are kept down here:
// - system calls: FreeType reads many fields one by one, so small requests
//   are served from one cached block instead of a pread each;
// - file descriptors: faces opened by path may be kept open for long (a
//   reader's cache), so at most s_openLimit of their descriptors stay open;
//   such a stream whose file was let go opens it again on the next read, and
//   only if it is still the same file (device and inode). A face read in
//   place from a file held open for it never lets it go.
struct FtStreamState
{
    // Small: glyph loads jump around large glyf tables, and every miss copies
    // a whole block (8 KB read faces a third faster than 64 KB).
    static constexpr unsigned long s_blockSize = 8 * 1024;

    std::mutex mutex;   // guards `file` (the pool lets a pooled one go under it) and the block
    QString path;       // for opening again
    dev_t device = 0;
    ino_t inode = 0;
    bool pooled = false; // `file` is let go by the pool and opened again by path
    bool closed = false; // FreeType closed the stream for good
    OpenFontFile::Ptr file;
    unsigned long size = 0;
    std::vector<unsigned char> block;
    unsigned long blockOffset = 0;
    unsigned long blockLength = 0; // valid bytes in `block`

    unsigned long readDirect(unsigned long offset, unsigned char *buffer, unsigned long count) const
    {
        return static_cast<unsigned long>(file->read(qint64(offset), buffer, qint64(count)));
    }

    unsigned long read(unsigned long offset, unsigned char *buffer, unsigned long count);
    bool reopen();
};

namespace {

// The pooled streams that hold their file open, oldest first.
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

    // `state` just opened its file (the caller may hold state->mutex).
    void opened(FtStreamState *state)
    {
        std::lock_guard lock(m_mutex);
        m_open.push_back(state);
        for (auto it = m_open.begin(); m_open.size() > s_openLimit && it != m_open.end();) {
            FtStreamState *victim = *it;
            // try_lock: a stream busy reading (or the caller itself) is skipped.
            if (victim != state && victim->mutex.try_lock()) {
                victim->file.reset();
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
    if (closed || !pooled)
        return false;
    OpenFontFile::Ptr again = OpenFontFile::open(path, nullptr);
    if (!again || again->device() != device || again->inode() != inode)
        return false; // gone, or replaced meanwhile: not the file this face was read from
    file = std::move(again);
    DescriptorPool::instance().opened(this);
    return true;
}

unsigned long FtStreamState::read(unsigned long offset, unsigned char *buffer, unsigned long count)
{
    // Reads of one stream never overlap (its face serves one caller at a
    // time); the mutex only keeps the descriptor pool off `file`. A hit in
    // the block does not touch `file`, so it goes without the lock: FreeType
    // reads tables field by field, and a lock per field cost a sixth of reading.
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
    if (!cached && !file && !reopen())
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
    if (state->pooled)
        DescriptorPool::instance().forget(state);
    std::lock_guard lock(state->mutex);
    state->file.reset();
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
    const OpenFontFile::Ptr file = OpenFontFile::open(path, error);
    if (!file)
        return nullptr;
    // A web font is read whole and decoded once; an SFNT file is read whole
    // when the caller allows its size. Its faces then read the bytes in
    // memory (and a file cut short later cannot matter).
    if (file->isWebFont() || file->size() <= wholeUpTo) {
        QByteArray bytes = file->readAll(error);
        if (bytes.isEmpty())
            return nullptr;
        std::unique_ptr<FtFace> face = open(std::make_shared<const QByteArray>(std::move(bytes)), faceIndex, error);
        if (face)
            face->m_format = file->format();
        return face;
    }
    return open(file, faceIndex, error, true);
}

std::unique_ptr<FtFace> FtFace::open(const FaceSource &source, const QString &path, long faceIndex, QString *error)
{
    std::unique_ptr<FtFace> face = source.bytes ? open(source.bytes, faceIndex, error)
                                   : source.file ? open(source.file, faceIndex, error)
                                                 : open(path, faceIndex, error);
    if (face)
        face->m_owner = source.owner;
    return face;
}

std::unique_ptr<FtFace> FtFace::open(const OpenFontFile::Ptr &file, long faceIndex, QString *error)
{
    if (file->isWebFont()) {
        if (error)
            *error = QStringLiteral("a web font is read whole");
        return nullptr;
    }
    return open(file, faceIndex, error, false);
}

std::unique_ptr<FtFace> FtFace::open(const OpenFontFile::Ptr &file, long faceIndex, QString *error, bool pooled)
{
    std::unique_ptr<FtFace> result(new FtFace);
    result->m_library = FtLibrary::forThisThread();
    if (!result->m_library->handle()) {
        if (error)
            *error = QStringLiteral("FreeType could not start");
        return nullptr;
    }
    result->m_format = file->format();
    result->m_state = std::make_unique<FtStreamState>();
    FtStreamState &state = *result->m_state;
    state.path = file->path();
    state.device = file->device();
    state.inode = file->inode();
    state.size = static_cast<unsigned long>(file->size());
    state.pooled = pooled;
    state.file = file;
    if (pooled)
        DescriptorPool::instance().opened(&state);
    else
        result->m_file = file;
    result->m_stream = std::make_unique<FT_StreamRec_>();
    FT_Stream stream = result->m_stream.get();
    *stream = FT_StreamRec_{};
    stream->size = state.size;
    stream->descriptor.pointer = &state;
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
        if (error)
            *error = TextEngine::freeTypeErrorString(status);
        return nullptr;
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
    if (m_state && !m_state->closed && m_state->pooled) {
        // FreeType never took the stream (or failed before closing it).
        DescriptorPool::instance().forget(m_state.get());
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
