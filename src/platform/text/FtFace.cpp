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
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

// The read side of our stream: FreeType reads many fields one by one, so
// small requests are served from one cached block instead of a pread each.
// The file's descriptor is the OpenFontFile's to hold and let go.
struct FtStreamState
{
    // Small: glyph loads jump around large glyf tables, and every miss copies
    // a whole block (8 KB read faces a third faster than 64 KB).
    static constexpr unsigned long s_blockSize = 8 * 1024;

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
};

unsigned long FtStreamState::read(unsigned long offset, unsigned char *buffer, unsigned long count)
{
    // Reads of one stream never overlap: its face serves one caller at a time.
    if (!file || offset >= size)
        return 0;
    count = std::min(count, size - offset);
    if (offset >= blockOffset && offset + count <= blockOffset + blockLength) {
        std::memcpy(buffer, block.data() + (offset - blockOffset), count);
        return count;
    }
    if (count >= s_blockSize)
        return readDirect(offset, buffer, count);
    block.resize(s_blockSize);
    blockOffset = offset & ~4095ul;
    blockLength = readDirect(blockOffset, block.data(), std::min(s_blockSize, size - blockOffset));
    if (offset + count > blockOffset + blockLength) {
        // Straddles the block end (or the file shrank): read it as asked.
        return readDirect(offset, buffer, count);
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
    static_cast<FtStreamState *>(stream->descriptor.pointer)->file.reset();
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
        if (face) {
            face->m_format = file->format();
            face->m_version = file->version();
        }
        return face;
    }
    return open(file, faceIndex, error);
}

std::unique_ptr<FtFace> FtFace::open(const FaceSource &source, const QString &path, long faceIndex, QString *error)
{
    std::unique_ptr<FtFace> face = source.bytes ? open(source.bytes, faceIndex, error)
                                   : source.file ? open(source.file, faceIndex, error)
                                                 : open(path, faceIndex, error);
    if (face) {
        face->m_owner = source.owner;
        if (source.bytes)
            face->m_version = source.version;
    }
    return face;
}

std::unique_ptr<FtFace> FtFace::open(const OpenFontFile::Ptr &file, long faceIndex, QString *error)
{
    if (file->isWebFont()) {
        if (error)
            *error = QStringLiteral("a web font is read whole");
        return nullptr;
    }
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
    state.size = static_cast<unsigned long>(file->size());
    state.file = file;
    result->m_file = file;
    result->m_version = file->version();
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
