// Internal to the text engine: one opened FreeType face read through our own
// pread stream, with its HarfBuzz face. Not thread-safe: its owner serialises
// every call (FontFile uses one on its own thread, Font behind its mutex).
#pragma once

#include "platform/text/FontFormat.h"
#include "platform/text/FtLibrary.h"
#include "platform/text/OpenFontFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct FT_FaceRec_;
struct FT_StreamRec_;
struct hb_face_t;
struct FtStreamState;

// What a face reads besides its path: the file's bytes in memory, or the
// file opened (OpenFontFile). Neither: the face opens its file by path.
struct FaceSource
{
    // A font file's bytes in memory, as FreeType reads them: a web font's
    // decoded SFNT, or a file read whole. Read-only and shared by every face
    // opened from them (on any thread); they live as long as the last one.
    std::shared_ptr<const QByteArray> bytes;
    OpenFontFile::Ptr file;
    // The version of the file the bytes were read from (a file's own when
    // `file` is set).
    OpenFontFile::Version version;
    // Kept alive by every face opened from the source (the FontFile that
    // read it, so that whoever finds that file finds the faces' source).
    std::shared_ptr<const void> owner;
};

class FtFace
{
public:
    using Bytes = std::shared_ptr<const QByteArray>;

    // The face `faceIndex` of `path` on the calling thread's library; null with
    // `error` set when it cannot be opened ("no such file", "not a regular
    // file", "not an SFNT font file", FreeType's error...). A WOFF or WOFF2 file is always
    // read and decoded whole, an SFNT file of at most `wholeUpTo` bytes too
    // (0: FreeType reads the tables it needs through our stream). Read whole
    // when many faces of the file will be opened one after the other
    // (passing bytes() on to open() below): one read then serves them all,
    // and their tables are read in place instead of being copied out of the
    // file for every face; and when the faces must never touch the file again.
    static std::unique_ptr<FtFace> open(const QString &path, long faceIndex, QString *error, qint64 wholeUpTo = 0);
    // The face `faceIndex` of bytes() of an earlier face.
    static std::unique_ptr<FtFace> open(const Bytes &bytes, long faceIndex, QString *error);
    // The face `faceIndex` of a file opened, read in place through it (never
    // a file put in its place) for as long as the face lives. Not for a web
    // font, which is read whole.
    static std::unique_ptr<FtFace> open(const OpenFontFile::Ptr &file, long faceIndex, QString *error);
    // From the source, else by path.
    static std::unique_ptr<FtFace> open(const FaceSource &source, const QString &path, long faceIndex,
                                        QString *error);

    ~FtFace();
    FtFace(const FtFace &) = delete;
    FtFace &operator=(const FtFace &) = delete;

    FT_FaceRec_ *face() const { return m_face; }
    // What this face reads in memory; null for a face read from its file
    // through our stream.
    const Bytes &bytes() const { return m_bytes; }
    // What another face of the same file may read to leave the file as this
    // one does: its bytes, or the file this face reads.
    FaceSource source() const { return {m_bytes, m_file, m_version, m_owner}; }
    // The version of the file the face was read from (as it was opened);
    // zero for bytes of unknown origin.
    const OpenFontFile::Version &version() const { return m_version; }
    // Whether the file this face reads in place was lost since it was
    // opened (OpenFontFile::isLost()): what the face gives may have been
    // read short. Never for a face read from bytes in memory.
    bool fileLost() const { return m_file && m_file->isLost(); }
    // The file's container format, from its first bytes; Unknown for a face
    // opened from bytes (a decoded web font is no longer what the file is).
    FontFormat format() const { return m_format; }
    FtLibrary &library() const { return *m_library; }
    // Made on first use: over bytes() when the face has them (HarfBuzz then
    // reads tables in place), else with hb_ft_face_create_referenced, which
    // copies each table HarfBuzz asks for out of FreeType's stream.
    hb_face_t *hbFace();

private:
    FtFace() = default;

    std::shared_ptr<FtLibrary> m_library;
    std::unique_ptr<FtStreamState> m_state; // the file and read cache behind m_stream
    Bytes m_bytes;                          // the file (decoded) in memory, or null
    OpenFontFile::Ptr m_file;               // the file read through m_stream, or null
    OpenFontFile::Version m_version;
    std::shared_ptr<const void> m_owner;    // FaceSource::owner
    FontFormat m_format = FontFormat::Unknown;
    std::unique_ptr<FT_StreamRec_> m_stream;
    FT_FaceRec_ *m_face = nullptr;
    hb_face_t *m_hbFace = nullptr;
};
