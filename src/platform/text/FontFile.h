// The faces of one font file, read where it lies (nothing is registered,
// copied or installed). Only SFNT faces count: TrueType, OpenType, collections,
// dfonts, WOFF and WOFF2. Stateless reader; safe on many threads at once, each
// call opening the file with the calling thread's FreeType library.
//
// read() reads a WOFF or WOFF2 file, and any SFNT file of at most a few MB
// (or as many as the caller allows), whole (decoding a web font once), and
// the FontFile keeps those bytes so that openFont() opens each of its faces
// and named instances from them, without reading or decoding the file
// again. A larger file is read table by table through the file it opened
// (OpenFontFile), which its fonts read too. Whoever must never open another
// file by that path (drawing) reads it as readInPlace() or readBytes() do
// instead: the FontFile then reads the file opened, or holds its bytes,
// and its fonts read only those. Either is dropped with the FontFile and
// the fonts opened from it.
#pragma once

#include "platform/text/Font.h"
#include "platform/text/FontDescriptor.h"
#include "platform/text/FontFormat.h"
#include "platform/text/FtFace.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class FontFile : public std::enable_shared_from_this<FontFile>
{
public:
    // SFNT files up to this size are read whole by default. Larger files
    // are mostly tables a reading never touches (large CJK collections):
    // reading them whole would cost more than it saves.
    static constexpr qint64 SmallFileBytes = qint64(4) << 20;

    // Never throws or crashes on a damaged file: what cannot be read is left
    // out and error() says why the first failure happened. An SFNT file of
    // at most `wholeUpTo` bytes is read whole, a larger one table by table.
    static FontFile read(const QString &path, qint64 wholeUpTo = SmallFileBytes);
    // The faces of a file opened already (not a web font), read in place:
    // the FontFile and its fonts read it through that descriptor only.
    static FontFile readInPlace(const OpenFontFile::Ptr &file);
    // The faces of a file's bytes read already (a web font decoded), from
    // the file of that version.
    static FontFile readBytes(const QString &path, FontFormat format, const std::shared_ptr<const QByteArray> &bytes,
                              const OpenFontFile::Version &version);
    // A file that could not be opened, and why; `passing`: for a cause that
    // may pass by itself (too many files open, no memory), not the file's.
    static FontFile failed(const QString &path, const QString &error, bool passing = false);

    const QString &path() const { return m_path; }
    FontFormat format() const { return m_format; }
    // One per face in file order; a variable face with named instances gives
    // one per instance (in fvar order), without instances one for its default.
    const QList<FontDescriptor> &descriptors() const { return m_descriptors; }
    // Empty when every face was read.
    const QString &error() const { return m_error; }
    bool isOk() const { return m_error.isEmpty(); }
    // Failed for a cause that may pass by itself: try again later.
    bool failedInPassing() const { return m_passing; }

    // One of descriptors() at `size` points, as Font::open opens it, but
    // from the bytes or the open file the FontFile holds when it holds them.
    // A FontFile held by a shared pointer lives as long as its fonts do.
    Font openFont(const FontDescriptor &descriptor, double size, const VariationSettings &variations = {},
                  const FeatureSettings &features = {}) const;
    // Whether its fonts read only what it holds (its bytes, or the file
    // opened), never another file by that path.
    bool holdsItsFile() const { return m_source.bytes || m_source.file; }
    // The bytes of the file held in memory (0 when read in place or table by table).
    qint64 bytesHeld() const { return m_source.bytes ? m_source.bytes->size() : 0; }

private:
    // Lists the faces, the first of them opened already; `open` opens the others.
    template <typename Open>
    static FontFile describe(const QString &path, FontFormat format, std::unique_ptr<FtFace> first,
                             const QString &error, Open open);

    FaceSource m_source;
    QString m_path;
    FontFormat m_format = FontFormat::Unknown;
    QList<FontDescriptor> m_descriptors;
    QString m_error;
    bool m_passing = false;
};
