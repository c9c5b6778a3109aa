// A font file opened for reading: checked once to be a non-empty regular
// file of a font format, then read with pread by any number of faces on any
// thread, and let go with its last holder.
//
// Its descriptor is held only while the file is read. The descriptors of all
// open files together stay within a budget well inside the process's limit
// (descriptorBudget()): the least recently read one is closed when another
// is opened past it, and one not read for IdleAfter is closed anyway, so
// that a file nothing draws any longer is not held open (its drive can be
// unmounted, its space freed once it is deleted). The next read opens the
// file again by path, without blocking, and only if it is still the file
// that was opened (device, inode, size, modification and change time);
// otherwise
// the file is lost: it reads nothing more, and the lost listener is told
// once, so that whoever drew from it reads the file anew. So is a file a
// read of which fails for a cause that may pass (out of memory). A file renamed
// over it later (an editor's save, a FIFO swapped in) is thus never read
// as if it were the one opened. A file cut short or written over in place
// while held reads short or changed, never kills the process (nothing is
// mapped).
//
// It also tells whether the file lies where a read may wait for as long as
// someone else likes (a network share, a FUSE file system): whatever has to
// answer at once (the window's drawing) must not read such a file in place.
//
// Every member is safe on any thread.
#pragma once

#include "platform/text/FontFormat.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <shared_mutex>

#include <sys/types.h>

class OpenFontFile
{
public:
    using Ptr = std::shared_ptr<const OpenFontFile>;

    // What tells this file, as opened, from another at its path or a later
    // version of it. The change time is the one no program can set: a file
    // of the same size put in place of a deleted one (which may get its
    // inode) with its modification time set back is still told apart.
    struct Version
    {
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        bool operator==(const Version &) const = default;
    };

    // How long a descriptor no read has used stays open.
    static constexpr std::chrono::milliseconds IdleAfter {2000};

    // The file at `path`, or null with `error` set ("no such file", "not a
    // regular file", "empty file", "not an SFNT font file", the system's
    // reason) and `passing` telling whether the cause may pass by itself
    // (too many files open, no memory, interrupted): then the file is not
    // to be judged by it. On a share that hangs the open waits with it.
    static Ptr open(const QString &path, QString *error, bool *passing = nullptr);

    ~OpenFontFile();
    OpenFontFile(const OpenFontFile &) = delete;
    OpenFontFile &operator=(const OpenFontFile &) = delete;

    const QString &path() const { return m_path; }
    FontFormat format() const { return m_format; }
    bool isWebFont() const { return m_format == FontFormat::Woff || m_format == FontFormat::Woff2; }
    // The file as opened: its size, identity and times.
    const Version &version() const { return m_version; }
    qint64 size() const { return m_version.size; }
    // On a file system whose reads may wait on another machine or process
    // (asked of the file system each time: most openers never need it).
    bool mayHang() const;

    // Up to `count` bytes at `offset`; how many were read (fewer at the end
    // of the file, on an error, or once the file is lost).
    qint64 read(qint64 offset, void *buffer, qint64 count) const;
    // The whole file (of the size it had when opened), a web font decoded;
    // empty with `error` set when it cannot be read whole or decoded.
    QByteArray readAll(QString *error) const;

    // Whether a read came short for a cause that may pass by itself (no
    // descriptor or memory to be had): what was read is not the file's fault.
    bool hadPassingFailure() const { return m_passingFailure.load(std::memory_order_relaxed); }
    // Whether it could not be opened again (replaced, gone, or no
    // descriptor to be had), or a read failed for a passing cause: it reads
    // nothing more.
    bool isLost() const { return m_lost.load(std::memory_order_relaxed); }

    // Called once for each file that is lost, on the thread that found it
    // (inside a read: keep it short, take no lock a reader may hold). One
    // listener for the process.
    static void setLostListener(std::function<void(const QString &path)> listener);

    // The most descriptors open files hold at once, not counting those a
    // read is using at that very moment: a quarter of the process's limit
    // as it was first asked, at most 256.
    static int descriptorBudget();
    // The descriptors open files hold now (tests, benchmarks).
    static int descriptorsHeld();

    // Whether file systems of this type (statfs's f_type) may keep a read
    // waiting indefinitely.
    static bool mayHang(long fileSystemType);
    // The same of a type as the mount table names it ("nfs4", "fuse.sshfs"),
    // and of an automounter's mount point, whose look-up waits for the
    // share it mounts.
    static bool typeMayHang(const QString &typeName);
    // Whether a failure of this errno may pass by itself.
    static bool isPassing(int error);

private:
    friend class DescriptorPool;
    OpenFontFile() = default;

    // Calls `use(fd)` with the descriptor open, opening the file again when
    // it was let go; false, without calling it, when the file is lost.
    template <typename Use>
    bool withDescriptor(Use use) const;
    // Opens the file again by path; false (and the file lost) when it is no
    // longer the one opened or cannot be opened.
    bool reopen() const;
    // Reads nothing more from now on; the lost listener is told once.
    void lose() const;
    // Closes the descriptor unless a read is using it; for the pool.
    bool letGo() const;

    QString m_path;
    Version m_version;
    FontFormat m_format = FontFormat::Unknown;

    // Shared by reads, exclusive to open or close the descriptor.
    mutable std::shared_mutex m_lock;
    mutable int m_fd = -1;
    mutable std::atomic<qint64> m_lastRead {0}; // steady clock, ns
    mutable std::atomic<bool> m_lost {false};
    mutable std::atomic<bool> m_passingFailure {false};
};
