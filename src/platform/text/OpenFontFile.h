// A font file held open: one descriptor, opened without blocking and
// checked to be a non-empty regular file of a font format, read with pread
// by any number of faces on any thread, and closed with its last holder.
//
// The descriptor keeps the file that was opened: a file renamed over it
// later (an editor's save, a FIFO swapped in) is not what it reads. A file
// cut short or written over in place reads short or changed, never kills
// the process (nothing is mapped).
//
// It also tells whether the file lies where a read may wait for as long as
// someone else likes (a network share, a FUSE file system): whatever has to
// answer at once (the window's drawing) must not read such a file in place.
//
// Immutable once opened; every member is safe on any thread.
#pragma once

#include "platform/text/FontFormat.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/types.h>

class OpenFontFile
{
public:
    using Ptr = std::shared_ptr<const OpenFontFile>;

    // The file at `path`, or null with `error` set ("no such file", "not a
    // regular file", "empty file", "not an SFNT font file", the system's
    // reason). On a share that hangs the open waits with it.
    static Ptr open(const QString &path, QString *error);

    ~OpenFontFile();
    OpenFontFile(const OpenFontFile &) = delete;
    OpenFontFile &operator=(const OpenFontFile &) = delete;

    const QString &path() const { return m_path; }
    FontFormat format() const { return m_format; }
    bool isWebFont() const { return m_format == FontFormat::Woff || m_format == FontFormat::Woff2; }
    // The size when opened.
    qint64 size() const { return m_size; }
    dev_t device() const { return m_device; }
    ino_t inode() const { return m_inode; }
    // On a file system whose reads may wait on another machine or process
    // (asked of the file system each time: most openers never need it).
    bool mayHang() const;

    // Up to `count` bytes at `offset`; how many were read (fewer at the end
    // of the file or on an error).
    qint64 read(qint64 offset, void *buffer, qint64 count) const;
    // The whole file (of the size it had when opened), a web font decoded;
    // empty with `error` set when it cannot be read whole or decoded.
    QByteArray readAll(QString *error) const;

    // Whether file systems of this type (statfs's f_type) may keep a read
    // waiting indefinitely.
    static bool mayHang(long fileSystemType);

private:
    OpenFontFile() = default;

    QString m_path;
    int m_fd = -1;
    qint64 m_size = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    FontFormat m_format = FontFormat::Unknown;
};
