// The faces of one font file, read where it lies (nothing is registered,
// copied or installed). Only SFNT faces count: TrueType, OpenType, collections,
// dfonts, WOFF and WOFF2. Stateless reader; safe on many threads at once, each
// call opening the file with the calling thread's FreeType library.
//
// read() reads a WOFF or WOFF2 file, and any SFNT file of at most a few MB,
// whole (decoding a web font once), and the FontFile keeps those bytes so
// that openFont() opens each of its faces and named instances from them,
// without reading or decoding the file again. They are dropped with the
// FontFile and the fonts opened from it.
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
    // Never throws or crashes on a damaged file: what cannot be read is left
    // out and error() says why the first failure happened.
    static FontFile read(const QString &path);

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
    Font openFont(const FontDescriptor &descriptor, double size) const;

private:
    std::shared_ptr<const QByteArray> m_bytes; // the file (decoded) in memory; null when read table by table
    QString m_path;
    FontFormat m_format = FontFormat::Unknown;
    QList<FontDescriptor> m_descriptors;
    QString m_error;
};
