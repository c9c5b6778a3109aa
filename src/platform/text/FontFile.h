// The faces of one font file, read where it lies (nothing is registered,
// copied or installed). Only SFNT faces count: TrueType, OpenType, collections,
// dfonts, WOFF and WOFF2. Stateless reader; safe on many threads at once, each
// call opening the file with the calling thread's FreeType library.
//
// read() reads a WOFF or WOFF2 file, and any SFNT file of at most a few MB
// (or as many as the caller allows), whole (decoding a web font once), and
// the FontFile keeps those bytes so that openFont() opens each of its faces
// and named instances from them, without reading or decoding the file
// again: its fonts never touch the file. They are dropped with the FontFile
// and the fonts opened from it.
#pragma once

#include "platform/text/Font.h"
#include "platform/text/FontDescriptor.h"
#include "platform/text/FontFormat.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class FontFile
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

    const QString &path() const { return m_path; }
    FontFormat format() const { return m_format; }
    // One per face in file order; a variable face with named instances gives
    // one per instance (in fvar order), without instances one for its default.
    const QList<FontDescriptor> &descriptors() const { return m_descriptors; }
    // Empty when every face was read.
    const QString &error() const { return m_error; }
    bool isOk() const { return m_error.isEmpty(); }

    // One of descriptors() at `size` points, as Font::open opens it, but
    // from the bytes read() holds when it holds them.
    Font openFont(const FontDescriptor &descriptor, double size, const VariationSettings &variations = {},
                  const FeatureSettings &features = {}) const;
    // The bytes of the file held in memory (0 when read table by table).
    qint64 bytesHeld() const { return m_bytes ? m_bytes->size() : 0; }

private:
    std::shared_ptr<const QByteArray> m_bytes; // the file (decoded) in memory; null when read table by table
    QString m_path;
    FontFormat m_format = FontFormat::Unknown;
    QList<FontDescriptor> m_descriptors;
    QString m_error;
};
