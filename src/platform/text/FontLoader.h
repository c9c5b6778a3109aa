// Font files opened for drawing, off the asking thread. A load opens the
// file on a thread of the loader's own and lists its faces; the fonts opened
// from what it read (FontFile::openFont) never open another file by that
// path:
// - a file on a local disk is read in place, lazily, as FreeType and
//   HarfBuzz ask for its tables and glyphs (a local disk answers). Its
//   descriptor is held only while it is read (OpenFontFile): a file nothing
//   reads for a moment is closed, and opened again when read next, only if
//   it is still the file that was opened; one that is not is read anew, as
//   a changed file is (below);
// - a file where a read may wait for ever (a network share, FUSE) is read
//   whole here (an SFNT file of at most FileCap bytes), so that whoever
//   draws from it never touches the file; a web font is decoded whole
//   wherever it lies.
//
// A file that never answers (on a share that hangs, an open without
// blocking waits in the kernel all the same, and so does every read) holds
// its load's thread alone: a load waiting on its file takes no turn from
// the others, whoever asked waits for it only as long as they choose
// (await()), and the process ends without waiting for it. Loads of files of
// one place hold at most MountThreads threads at once: a place is a file
// system that may hang (a share, FUSE), or a folder of one that answers,
// whose loads together hold at most LocalThreads. The others wait, without a
// thread, until one of them ends (the newest request first: the files a
// person looks at now), so a share that hangs holds a few threads however
// many of its files are asked for, and files elsewhere never wait behind
// them. Where a file lies is where its path leads, links followed: a link in
// a local folder, or a folder added through a link, leads to the share,
// whose own files are never looked at for it (the links are followed on the
// local side only, up to the share's mount).
//
// Whole copies of files on shares are bounded where they live, not only
// where they are cached: all of them together, whoever holds them (a view's
// font, a cache), take at most ShareBytes; a load that would pass it waits
// until copies are let go, asking the room listeners (whoever keeps copies
// only in case) again and again meanwhile, so that a copy is let go as soon
// as no view shows it.
//
// A loaded file lives as long as whoever holds it, or a font of it, does;
// the loader itself holds the files it read last (RecentFiles of them, of
// at most RecentBytes in memory, and at least the last), so that whoever
// asked for one finds it when told that its load has ended. Once a file is
// gone, the next request reads it again. A file that could not be read (or
// has no face, or lies on a share and is larger than FileCap) is answered
// at once with that outcome, and read again once it has changed: a request
// made a while after the last look has its file looked at again, and
// fileChanged() says a reader has found it changed. A file that could not
// be read for a cause that may pass by itself (too many files open, no
// memory) is answered with that failure too, but tried again: by the loader
// itself, a while later, for as long as it is asked for, and the change
// listeners are told once it has been read.
//
// One process-wide instance, never destroyed (loads may still run as the
// process ends); every member is safe on any thread.
#pragma once

#include "platform/text/FontFile.h"
#include "platform/text/LoadTurns.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/types.h>

class QThreadPool;

class FontLoader
{
public:
    using File = std::shared_ptr<const FontFile>;

    // The largest file on a share read whole. The live text of a card needs
    // every glyph's outline at once, on the thread that paints, where no
    // read of such a file may wait: a larger one is not drawn. The largest
    // fonts in common use (CJK collections of 20-30 MB) fit.
    static constexpr qint64 FileCap = qint64(64) << 20;
    // All whole copies of files on shares alive at once.
    static constexpr qint64 ShareBytes = qint64(256) << 20;
    // The files just read that the loader holds itself.
    static constexpr int RecentFiles = 64;
    static constexpr qint64 RecentBytes = qint64(16) << 20;
    // How long after a look at a file that could not be read a request may
    // have it looked at again.
    static constexpr std::chrono::milliseconds LookAgainAfter {1000};
    // How long after a failure for a passing cause the file is tried again
    // (then twice as long each time, at most MaxRetryAfter), and for how
    // long after the last request for it the loader goes on trying by itself.
    static constexpr std::chrono::milliseconds RetryAfter {250};
    static constexpr std::chrono::milliseconds MaxRetryAfter {8000};
    static constexpr std::chrono::milliseconds RetryWhileAskedWithin {60000};
    // The threads the loads of one place may hold at once, and those of all
    // the folders of one file system that answers.
    static constexpr int MountThreads = 16;
    static constexpr int LocalThreads = 4 * MountThreads;

    static FontLoader &instance();

    // The file when its load has ended (drawable when holdsItsFile()), else
    // null: a load of it is under way, started now unless one was already.
    File request(const QString &path);
    // request(), then a wait of at most `timeout` for the load to end.
    File await(const QString &path, std::chrono::milliseconds timeout);
    // Calls `done` once no load of `path` is under way: at once on the
    // calling thread when none is, else on the loader's thread as the load
    // ends (keep it short; it must not wait for the caller's thread).
    void whenEnded(const QString &path, std::function<void()> done);

    // A reader found the file changed since it was last read (or read it for
    // the first time): what was loaded of it is forgotten, so the next
    // request reads it again, and the forget listeners are told.
    void fileChanged(const QString &path);

    // Change listeners are called, on whichever thread learns it, when a
    // file answered before may now answer otherwise (a file that could not
    // be read has changed or been read at last, or fileChanged(), or a file
    // read in place is no longer the one opened): ask for it again. Room
    // listeners are called, on a loader thread, while a file on a share
    // waits for room among the copies alive: let go of those kept only in
    // case. Keep both short. Each returns an id for removeListener().
    int addChangeListener(std::function<void(const QString &path)> listener);
    int addRoomListener(std::function<void()> listener);
    // Forget listeners are called, on whichever thread learns it, each time
    // a file is to be read anew (fileChanged(), or a file read in place is
    // no longer the one opened), whether or not anything was answered of it
    // or a load of it is under way: the caches of what was drawn from its
    // older versions let it go. A file saved over and over is read anew at
    // each save: keep them short and cheap.
    int addForgetListener(std::function<void(const QString &path)> listener);
    void removeListener(int id);

    // The bytes of whole copies of files on shares alive now (tests, benchmarks).
    qint64 shareBytes() const;

    FontLoader(const FontLoader &) = delete;
    FontLoader &operator=(const FontLoader &) = delete;

private:
    FontLoader();

    using Clock = std::chrono::steady_clock;

    // What tells a file from the one that could not be read: it is there or
    // not, and its identity, size and times.
    struct Stamp
    {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        qint64 size = 0;
        qint64 modified = 0; // ns
        qint64 changed = 0;  // ns
        static Stamp of(const QString &path);
        bool operator==(const Stamp &) const = default;
    };

    struct Slot
    {
        bool loading = false;
        bool looking = false;               // a look at (or a read again of) a failed file is under way
        File failed;                        // an outcome without a font, until the file changes
        Stamp failedStamp;                  // the file as it was when it failed
        Clock::time_point lookedAt;
        int retries = 0;                    // failures for passing causes in a row
        Clock::time_point askedAt;          // the last request, while failed for a passing cause
        std::weak_ptr<const FontFile> file; // a file read, while anyone holds it
        std::vector<std::function<void()>> waiters;
    };

    // The mount table as last read: every mount point, and those of file
    // systems that may hang.
    struct Mounts
    {
        QStringList points;
        QSet<QString> hanging;
    };

    // Under m_mutex: the ended outcome of `slot`, else null.
    static File outcome(const Slot &slot);
    // Under m_mutex: the outcome, else a load started (or under way) and
    // null. A failed outcome may start a look at its file.
    File startLocked(const QString &path);
    // Under m_mutex: runs `work` on a loader thread once the loads of the
    // place where the file lies leave it a turn. Where it lies is found
    // first, on a loader thread, in a turn of the mount its path names (a
    // look-up there may wait as the file system does).
    void startInPlaceLocked(const QString &path, std::function<void()> work);
    // The turn of the loads of the place where `path` really lies.
    static LoadTurns::Turn placeOf(const QString &path, const Mounts &mounts);
    // Under m_mutex: runs `work` on a loader thread within `turn` of `turns`,
    // at once or once it can be taken.
    void startInTurnLocked(LoadTurns &turns, const LoadTurns::Turn &turn, std::function<void()> work);
    // On a loader thread: `turn` of `turns` has ended.
    void endTurn(LoadTurns &turns, const LoadTurns::Turn &turn);
    // Under m_mutex: the mount table as it is now (read again only when it
    // has changed).
    std::shared_ptr<const Mounts> mountsLocked();
    // On a loader thread.
    void load(const QString &path);
    void lookAgain(const QString &path);
    void readAgain(const QString &path);
    // A failure for a passing cause is tried again, unless no one has asked
    // for the file for long; on Later's thread.
    void retry(const QString &path);
    // Opens the file and reads what is to be drawn from it, `stamp` taken
    // first; on a loader thread, holding no turn while it waits on the file.
    FontFile read(const QString &path, Stamp *stamp);
    // The whole file on a share, once the copies alive leave room for it.
    std::shared_ptr<const QByteArray> readShared(const OpenFontFile &file, QString *error);
    // Under m_shareMutex: whether a copy of `bytes` fits among those alive
    // (one always does when none is).
    bool hasRoomLocked(qint64 bytes) const;
    // Lets go the copies kept only in case, the loader's own and the room
    // listeners'.
    void askForRoom();
    // The load of `path` has ended with `file`; waiters are told.
    void settle(const QString &path, const File &file, const Stamp &stamp);
    // Under m_mutex.
    void remember(const File &file);
    using PathListeners = std::vector<std::pair<int, std::function<void(const QString &path)>>>;
    // Calls each of `listeners` (of this loader's) with `path`, outside
    // their lock.
    void notify(const PathListeners &listeners, const QString &path);

    std::mutex m_mutex;
    std::condition_variable m_ended;
    QHash<QString, Slot> m_slots;
    std::deque<File> m_recent; // oldest first
    qint64 m_recentBytes = 0;
    QThreadPool *m_threads = nullptr;
    LoadTurns m_looks; // finding where files lie, by the mount their paths name
    LoadTurns m_loads; // loads, by the place where their files lie
    int m_mountTable = -1; // /proc/self/mountinfo, open: it tells when mounts change
    std::shared_ptr<const Mounts> m_mounts;

    // Listeners, by id, under their own mutex (a listener may ask the loader).
    std::mutex m_listenerMutex;
    int m_lastListener = 0;
    PathListeners m_changeListeners;
    std::vector<std::pair<int, std::function<void()>>> m_roomListeners;
    PathListeners m_forgetListeners;

    // Whole copies of files on shares: their bytes, and loads waiting for room.
    mutable std::mutex m_shareMutex;
    std::condition_variable m_shareRoom;
    qint64 m_shareBytes = 0;
};
