// Font files read whole for drawing, off the asking thread. Every load runs
// on a thread of the loader's own, so a file that never answers (on a share
// that hangs, an open without blocking waits in the kernel all the same, and
// so does every read) holds that thread alone: other files load beside it,
// whoever asked waits for it only as long as they choose (await()), and the
// process ends without waiting for it. A file is read whole (an SFNT file of
// at most FileCap bytes; a web font is decoded), checked by our own reader,
// so the fonts opened from it (FontFile::openFont) never touch the file.
//
// A loaded file lives as long as whoever holds it, or a font of it, does;
// the loader itself holds the files it read last (RecentBytes of them, at
// least the last), so that whoever asked for one finds it when told that
// its load has ended. Once a file's bytes are gone, the next request reads
// it again. A file that could not be read, that has no face, or whose faces
// could only be read table by table (larger than FileCap) is not read again
// by this process: that outcome is kept and answered at once.
//
// One process-wide instance, never destroyed (loads may still run as the
// process ends); every member is safe on any thread.
#pragma once

#include "platform/text/FontFile.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

class FontLoader
{
public:
    using File = std::shared_ptr<const FontFile>;

    // The largest SFNT file read whole. The live text of a card needs every
    // glyph's outline at once, on the thread that paints, where no read of
    // the file may wait: a larger file is not drawn. The largest fonts in
    // common use (CJK collections of 20-30 MB) fit.
    static constexpr qint64 FileCap = qint64(64) << 20;
    // The files just read that the loader holds itself.
    static constexpr qint64 RecentBytes = qint64(16) << 20;
    // Loads that read at once; more wait for one of them to end. Only a
    // share that hangs for that many files at once makes later ones wait.
    static constexpr int ThreadLimit = 256;

    static FontLoader &instance();

    // The file when its load has ended (drawable when it holds bytes; see
    // FontFile::bytesHeld), else null: a load of it is under way, started
    // now unless one was already.
    File request(const QString &path);
    // request(), then a wait of at most `timeout` for the load to end.
    File await(const QString &path, std::chrono::milliseconds timeout);
    // Calls `done` once no load of `path` is under way: at once on the
    // calling thread when none is, else on the loader's thread as the load
    // ends (keep it short; it must not wait for the caller's thread).
    void whenEnded(const QString &path, std::function<void()> done);

    FontLoader(const FontLoader &) = delete;
    FontLoader &operator=(const FontLoader &) = delete;

private:
    FontLoader();

    struct Slot
    {
        bool loading = false;
        File kept;                          // an outcome that stays for good (no bytes)
        std::weak_ptr<const FontFile> file; // a file read whole, while anyone holds it
        std::vector<std::function<void()>> waiters;
    };

    // Under m_mutex: the ended outcome of `slot`, else null.
    static File outcome(const Slot &slot);
    // Under m_mutex: the outcome, else a load started (or under way) and null.
    File startLocked(const QString &path);
    // On a loader thread.
    void load(const QString &path);

    std::mutex m_mutex;
    std::condition_variable m_ended;
    QHash<QString, Slot> m_slots;
    std::deque<File> m_recent; // oldest first
    qint64 m_recentBytes = 0;
    QThreadPool *m_threads = nullptr;
};
