// The character sets of faces, shared by every opening of one face of one
// unchanged file. Collecting a face's set walks its whole cmap, read from
// the file when the face reads in place, and a face is opened again and
// again (each size or setting the activator's cache has let go of): each
// opening collecting a set of its own read the cmap over and over.
//
// A face read from its file is known by the file as it was opened: path,
// device, inode, size and modification time, so a file written in place or
// another one put in its place gets a set of its own. A face read from bytes
// in memory is known by those bytes, which nobody changes while a face reads
// them; their sets are never found again once the bytes are gone.
//
// Holds sets of at most ByteBudget bytes together, the least recently used
// going first. Never destroyed (a pool thread may still ask as the process
// ends). Safe on any thread.
#pragma once

#include "platform/text/CharacterSet.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <sys/types.h>

class CharacterSetCache
{
public:
    static constexpr qint64 ByteBudget = qint64(8) << 20;

    // Which face's set: one face of a file, or of bytes in memory.
    class Key
    {
    public:
        // Face `faceIndex` of the file now at `path`; none when the path
        // cannot be looked at.
        static std::optional<Key> ofFile(const QString &path, int faceIndex);
        // Face `faceIndex` of `bytes` (never null).
        static Key ofBytes(const std::shared_ptr<const QByteArray> &bytes, int faceIndex);

        const QString &path() const { return m_path; }
        dev_t device() const { return m_device; }
        ino_t inode() const { return m_inode; }
        qint64 size() const { return m_size; }
        // Of bytes that no longer live (others may lie at their address now).
        bool isGone() const { return m_bytes && m_held.expired(); }

        // Alike in everything that tells a file (or bytes) and face apart.
        bool operator==(const Key &other) const;
        friend size_t qHash(const Key &key, size_t seed) noexcept;

    private:
        QString m_path;
        dev_t m_device = 0;
        ino_t m_inode = 0;
        qint64 m_size = 0;
        qint64 m_modified = 0; // nanoseconds since the epoch
        // The bytes' address, for bytes in memory (the fields above empty).
        const void *m_bytes = nullptr;
        // Whether they live yet: while they do, nothing else has their address.
        std::weak_ptr<const QByteArray> m_held;
        int m_faceIndex = 0;
    };

    // The set of `key`'s face, made by `collect` when none is kept; without
    // a key, always made (and kept by nobody here).
    static CharacterSet get(const std::optional<Key> &key, const std::function<CharacterSet()> &collect);

    // How many sets `collect` has made, in this process (tests).
    static int collections();
};
