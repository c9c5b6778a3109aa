#include "fontfiles/FontScanner.h"

#include "fontfiles/FontFamily.h"
#include "platform/DataPaths.h"
#include "platform/text/FontLoader.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <functional>
#include <memory>
#include <iterator>
#include <latch>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

// How a scan runs. The walk and the coordination run on one thread of the
// scanner's own (ScanThreads: threads are kept a while and reused); it then
// has up to width() readers read the files, on threads of their own (for a
// small folder no more than it has files to read), and when the cache
// stands for every file it hands them out itself. Readers take chunks from
// a shared queue (ChunkQueue), each checking for cancellation before it
// takes one and before each file, and put each finished chunk into the
// stream, so batches come in the order the chunks finish. The last step,
// after every reader has stopped, ends the stream, also when the walk found
// nothing, the scan was cancelled or a reader threw.
//
// Keeping every reader busy to the end: the files to read are taken largest
// first, and chunks shrink as the work runs out (ChunkQueue), so no reader
// is left with a folder of slow files while the others wait.

namespace FontScanner {

namespace {

// Whether this thread is one of a scan's own, and whether it has gone below
// the window yet. Only those may lower their priority: a scan without a
// thread of its own runs on its caller's, which may be a pool thread.
enum class ThreadPriority { Other, Own, OwnLowered };
thread_local ThreadPriority t_priority = ThreadPriority::Other;

// The threads scans run on: the scan's own, the walk's helpers and the
// readers. A thread whose work is done waits a while for more before it
// ends: a start over a thousand small folders runs a thousand scans one
// after another, and making and ending threads for each was most of what
// such a start cost beyond its files. A thread that read files has gone
// below the window's priority for good, so it serves only as a reader
// again; the walk and the reuse of cached entries, which a start waits for,
// take threads at the window's priority.
//
// Quitting cancels every scan and joins every thread before the process
// tears down anything they use: on the application's aboutToQuit, and in
// programs without an application (or scans started after it quit) from an
// exit handler, made at the first scan. Exit handlers run in reverse order
// of creation, so objects created after that first scan are gone by the
// time the handler joins: what readers use is never destroyed (see
// supportedExtensions()). The threads' own bookkeeping is never destroyed
// either, so a thread that ends during the exit still finds it.
class ScanThreads
{
public:
    static ScanThreads &instance()
    {
        static ScanThreads *threads = new ScanThreads;
        return *threads;
    }

    // Opened once the work given to run() has returned and let go of what
    // it held.
    class Done
    {
    public:
        void wait() const { m_done.wait(false); }

    private:
        friend class ScanThreads;
        void open()
        {
            m_done.store(true);
            m_done.notify_all();
        }
        std::atomic<bool> m_done{false};
    };

    // Runs `work` on a thread of the scanner's own: an idle one that fits,
    // else a new one. `atWindowPriority`: only a thread that never went
    // below the window's priority will do. `cancellation`, when given, is
    // cancelled when the process quits. Throws std::system_error when no
    // thread can be had.
    std::shared_ptr<Done> run(std::function<void()> work, bool atWindowPriority,
                              std::optional<CancellationToken> cancellation = std::nullopt)
    {
        static const ExitGuard guard;
        stopWhenTheApplicationQuits();
        auto done = std::make_shared<Done>();
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(m_mutex);
            ended.swap(m_ended);
            // A reader takes a thread that went below the window first: it
            // is of no use to anything else.
            auto fits = m_idle.end();
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
                if ((*it)->lowered == atWindowPriority)
                    continue;
                fits = it;
                break;
            }
            if (fits == m_idle.end() && !atWindowPriority && !m_idle.empty())
                fits = m_idle.begin();
            std::shared_ptr<Worker> worker;
            if (fits != m_idle.end()) {
                worker = *fits;
                m_idle.erase(fits);
            } else {
                worker = std::make_shared<Worker>();
                m_workers.push_back(worker);
                try {
                    worker->thread = std::thread([this, worker] { serve(worker); });
                } catch (...) {
                    m_workers.pop_back();
                    throw;
                }
            }
            worker->work = std::move(work);
            worker->done = done;
            worker->cancellation = std::move(cancellation);
            worker->wake.notify_one();
        }
        // Threads that ended for want of work are joined here, so they do not pile up.
        for (std::thread &thread : ended)
            thread.join();
        return done;
    }

    // A scan that runs on its caller's thread for as long as this lives;
    // quitting cancels it like the scans on threads of the scanner's own.
    class Here
    {
    public:
        explicit Here(const CancellationToken &cancellation) : m_cancellation(cancellation)
        {
            instance().stopWhenTheApplicationQuits();
            std::lock_guard lock(instance().m_mutex);
            instance().m_here.push_back(m_cancellation);
        }
        ~Here()
        {
            std::lock_guard lock(instance().m_mutex);
            std::vector<CancellationToken> &here = instance().m_here;
            here.erase(std::find(here.begin(), here.end(), m_cancellation));
        }
        Here(const Here &) = delete;
        Here &operator=(const Here &) = delete;

    private:
        CancellationToken m_cancellation;
    };

    // Cancels every scan and waits for every thread to end.
    void stopAll()
    {
        std::vector<std::shared_ptr<Worker>> workers;
        std::vector<std::thread> ended;
        {
            std::lock_guard lock(m_mutex);
            for (const CancellationToken &cancellation : m_here)
                cancellation.cancel();
            workers.swap(m_workers);
            ended.swap(m_ended);
            m_idle.clear();
            for (const std::shared_ptr<Worker> &worker : workers) {
                worker->retiring = true;
                if (worker->cancellation)
                    worker->cancellation->cancel();
                worker->wake.notify_one();
            }
        }
        for (const std::shared_ptr<Worker> &worker : workers) {
            if (worker->thread.get_id() != std::this_thread::get_id())
                worker->thread.join();
            else
                worker->thread.detach();
        }
        for (std::thread &thread : ended)
            thread.join();
    }

private:
    // How long a thread without work waits for more before it ends.
    static constexpr std::chrono::seconds s_keepAlive{3};

    struct Worker
    {
        std::thread thread;
        std::condition_variable wake;
        // The work to run next; empty while idle.
        std::function<void()> work;
        std::shared_ptr<Done> done;
        std::optional<CancellationToken> cancellation;
        // The thread went below the window's priority.
        bool lowered = false;
        // Ends once its work is done: stopAll() joins it.
        bool retiring = false;
    };

    struct ExitGuard
    {
        ~ExitGuard() { instance().stopAll(); }
    };

    void serve(const std::shared_ptr<Worker> &worker)
    {
        t_priority = ThreadPriority::Own;
        std::unique_lock lock(m_mutex);
        for (;;) {
            if (!worker->work) {
                if (worker->retiring)
                    return;
                if (worker->wake.wait_for(lock, s_keepAlive, [&] { return worker->work || worker->retiring; }))
                    continue;
                // No work came: the thread ends, and the next run() or stopAll() joins it.
                std::erase(m_workers, worker);
                std::erase(m_idle, worker);
                m_ended.push_back(std::move(worker->thread));
                return;
            }
            std::function<void()> work = std::move(worker->work);
            worker->work = nullptr;
            const std::shared_ptr<Done> done = std::move(worker->done);
            lock.unlock();
            work();
            // What the work holds goes before anyone is told it is done.
            work = nullptr;
            done->open();
            lock.lock();
            worker->cancellation.reset();
            worker->lowered = t_priority == ThreadPriority::OwnLowered;
            if (!worker->retiring)
                m_idle.push_back(worker);
        }
    }

    void stopWhenTheApplicationQuits()
    {
        QCoreApplication *app = QCoreApplication::instance();
        std::lock_guard lock(m_mutex);
        if (!app || m_watchedApplication == app)
            return;
        m_watchedApplication = app;
        // Direct: aboutToQuit comes on the application's thread, which
        // waits here until the scans have ended.
        QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { instance().stopAll(); },
                         Qt::DirectConnection);
    }

    std::mutex m_mutex;
    // Every thread not yet told to end, busy or idle.
    std::vector<std::shared_ptr<Worker>> m_workers;
    // Those waiting for work, the longest waiting first.
    std::vector<std::shared_ptr<Worker>> m_idle;
    // Threads that ended for want of work, not joined yet.
    std::vector<std::thread> m_ended;
    // The scans running on their callers' threads (Here).
    std::vector<CancellationToken> m_here;
    QPointer<QCoreApplication> m_watchedApplication;
};

struct Candidate
{
    QString path;
    QDateTime modified;
    qint64 size = 0;
    // The cache's entry for the file when it stands for the file unchanged;
    // the cache outlives every use of the candidate.
    const CachedFile *reused = nullptr;
};

QDateTime fileDate(const struct timespec &time)
{
    const qint64 msecs = qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

bool hasFontExtension(const char *name)
{
    const char *dot = std::strrchr(name, '.');
    if (!dot || dot == name)
        return false;
    // Lower-cased in place of the name: a walk tests tens of thousands of
    // names, and making texts of each cost more than listing the folder.
    char extension[6] = {};
    size_t length = 0;
    for (const char *c = dot + 1; *c; ++c) {
        if (length == sizeof extension - 1)
            return false;
        extension[length++] = (*c >= 'A' && *c <= 'Z') ? char(*c - 'A' + 'a') : *c;
    }
    if (length == 0)
        return false;
    // supportedExtensions(), as bytes.
    static constexpr std::string_view extensions[] = {"ttf", "otf", "ttc", "otc", "dfont", "woff", "woff2"};
    const std::string_view text(extension, length);
    return std::find(std::begin(extensions), std::end(extensions), text) != std::end(extensions);
}

bool isAscii(const char *name)
{
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; ++c)
        if (*c >= 0x80)
            return false;
    return true;
}

// Readable text for a trace line: bytes that are not UTF-8 as \xNN.
QString printable(const QByteArray &nativePath)
{
    QString text;
    for (qsizetype i = 0; i < nativePath.size();) {
        // The longest valid UTF-8 sequence starting here, if any.
        qsizetype taken = 0;
        for (qsizetype length = 1; length <= 4 && i + length <= nativePath.size(); ++length) {
            const QByteArray piece = nativePath.mid(i, length);
            if (QString::fromUtf8(piece).toUtf8() == piece) {
                taken = length;
                break;
            }
        }
        if (taken > 0) {
            text += QString::fromUtf8(nativePath.mid(i, taken));
            i += taken;
        } else {
            const QString hex = QString::number(uchar(nativePath.at(i)), 16).toUpper();
            text += QStringLiteral("\\x") + hex.rightJustified(2, QLatin1Char('0'));
            ++i;
        }
    }
    return text;
}

void traceSkipped(const QByteArray &nativePath)
{
    if (!qEnvironmentVariableIsSet("FL_SCAN_LOG"))
        return;
    const QByteArray line = "SCAN skip name not UTF-8: " + printable(nativePath).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

struct Folder
{
    QByteArray nativePath;
    QString path;
};

// One folder of a walk: its font files and its subfolders, each in
// listing order.
struct WalkedFolder
{
    Folder folder;
    std::vector<Candidate> files;
    std::vector<std::unique_ptr<WalkedFolder>> subfolders;
};

// The folders every walker has entered, by device and inode: a folder
// reached twice (a bind mount) is listed once.
class EnteredFolders
{
public:
    bool enter(const struct stat &st)
    {
        std::lock_guard lock(m_mutex);
        return m_entered.insert({st.st_dev, st.st_ino}).second;
    }

private:
    std::mutex m_mutex;
    std::set<std::pair<dev_t, ino_t>> m_entered;
};

// Lists one folder into `walked`. The root may be reached through a link
// (the user chose it); below it, a folder that turned into a link since it
// was listed is not entered.
void listFolder(WalkedFolder &walked, bool isRoot, EnteredFolders &entered, const FileWaits &waits)
{
    const FileWaits::Call call(waits);
    const Folder &folder = walked.folder;
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isRoot ? 0 : O_NOFOLLOW);
    const int fd = ::open(folder.nativePath.constData(), flags);
    if (fd < 0)
        return;
    struct stat folderStat;
    if (::fstat(fd, &folderStat) != 0 || !entered.enter(folderStat)) {
        ::close(fd);
        return;
    }

    const QByteArray prefix = folder.nativePath.endsWith('/') ? folder.nativePath : folder.nativePath + '/';
    const QString textPrefix = folder.path.endsWith(QLatin1Char('/')) ? folder.path : folder.path + QLatin1Char('/');
    // Listed straight into a buffer on the stack: opendir() makes one on the
    // heap for every folder, and at a thousand small folders that was a
    // good part of the walk.
    alignas(struct dirent64) char buffer[16 * 1024];
    for (;;) {
        const ssize_t length = ::getdents64(fd, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const struct dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            const char *name = entry->d_name;
            // Hidden items, and "." and "..".
            if (name[0] == '.')
                continue;
            const unsigned char type = entry->d_type;
            if (type != DT_REG && type != DT_DIR && type != DT_UNKNOWN)
                continue; // links, devices, sockets, pipes
            if (type == DT_REG && !hasFontExtension(name))
                continue;

            struct stat st;
            if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since it was listed
            const bool isFile = S_ISREG(st.st_mode);
            if (!isFile && !S_ISDIR(st.st_mode))
                continue;
            if (isFile && !hasFontExtension(name))
                continue;

            const bool ascii = isAscii(name);
            if (!ascii) {
                const QByteArray nativePath = prefix + name;
                if (!FontRecord::isRepresentablePath(nativePath)) {
                    traceSkipped(nativePath);
                    continue;
                }
            }
            const QString path = ascii ? textPrefix + QLatin1String(name) : textPrefix + QString::fromUtf8(name);
            if (isFile)
                walked.files.push_back({path, fileDate(st.st_mtim), qint64(st.st_size)});
            else
                walked.subfolders.push_back(
                    std::make_unique<WalkedFolder>(WalkedFolder{{prefix + name, path}, {}, {}}));
        }
    }
    ::close(fd);
}

// The font files below `root`, in the order the folders list them, depth
// first; the walk stops early when the scan is cancelled. Folders are
// listed by several threads at once: a start waits for the walk of every
// folder of the library, thousands of them, before it can show anything
// the cache does not already know.
std::vector<Candidate> fontFiles(const QString &root, const CancellationToken &cancellation, const FileWaits &waits)
{
    WalkedFolder top{{QFile::encodeName(root), root}, {}, {}};
    EnteredFolders entered;
    std::mutex mutex;
    std::condition_variable changed;
    // Folders waiting to be listed, and how many are being listed.
    std::vector<WalkedFolder *> pending{&top};
    int listing = 0;
    // Helpers start only once folders wait to be listed: a folder without
    // subfolders is walked by the scan's own thread alone. Starting three
    // helpers for every scan was most of the cost of a folder of one font.
    constexpr size_t walkers = 4;
    std::vector<std::shared_ptr<ScanThreads::Done>> helpers;
    // No more helpers: none could be had, or the walk is over.
    bool noMoreHelpers = false;
    std::function<void()> walk;
    walk = [&] {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return !pending.empty() || listing == 0 || cancellation.isCancelled(); });
            if (pending.empty() || cancellation.isCancelled()) {
                changed.notify_all();
                return;
            }
            WalkedFolder *folder = pending.back();
            pending.pop_back();
            ++listing;
            lock.unlock();
            listFolder(*folder, folder == &top, entered, waits);
            lock.lock();
            --listing;
            for (auto it = folder->subfolders.rbegin(); it != folder->subfolders.rend(); ++it)
                pending.push_back(it->get());
            // One folder waiting is this thread's next; more are work for a helper.
            if (pending.size() > 1 && helpers.size() + 1 < walkers && !noMoreHelpers) {
                try {
                    helpers.push_back(ScanThreads::instance().run(walk, true));
                } catch (const std::system_error &) {
                    noMoreHelpers = true; // no more threads to be had: walk with fewer
                }
            }
            changed.notify_all();
        }
    };
    walk();
    // A cancelled walk ends while helpers may still be listing: none starts
    // after this.
    std::vector<std::shared_ptr<ScanThreads::Done>> started;
    {
        std::lock_guard lock(mutex);
        noMoreHelpers = true;
        started.swap(helpers);
    }
    for (const std::shared_ptr<ScanThreads::Done> &helper : started)
        helper->wait();

    std::vector<Candidate> result;
    std::vector<WalkedFolder *> order{&top};
    while (!order.empty()) {
        WalkedFolder *folder = order.back();
        order.pop_back();
        std::move(folder->files.begin(), folder->files.end(), std::back_inserter(result));
        for (auto it = folder->subfolders.rbegin(); it != folder->subfolders.rend(); ++it)
            order.push_back(it->get());
    }
    return result;
}

// Notes each candidate's reusable cache entry, so the readers need not
// look again. Every reader takes a part before it reads: over tens of
// thousands of files the look-ups kept one thread busy for tens of
// milliseconds of a start.
class ReuseCheck
{
public:
    ReuseCheck(std::vector<Candidate> &candidates, const QHash<QString, CachedFile> &cache)
        : m_candidates(candidates)
        , m_cache(cache)
        , m_slices((candidates.size() + sliceSize - 1) / sliceSize)
        , m_unchecked(std::ptrdiff_t(m_slices))
    {
    }

    // Checks slices until none is left to take.
    void work()
    {
        for (size_t slice; (slice = m_next.fetch_add(1)) < m_slices;) {
            const size_t end = std::min(m_candidates.size(), (slice + 1) * sliceSize);
            for (size_t i = slice * sliceSize; i < end; ++i) {
                Candidate &candidate = m_candidates[i];
                const auto cached = m_cache.constFind(candidate.path);
                if (cached != m_cache.constEnd() && canReuse(*cached, candidate.modified, candidate.size))
                    candidate.reused = &*cached;
            }
            m_unchecked.count_down();
        }
    }

    // Blocks until every candidate has been checked.
    void wait() { m_unchecked.wait(); }

    // Candidates checked by one work() call at a time.
    static constexpr size_t sliceSize = 256;

private:
    std::vector<Candidate> &m_candidates;
    const QHash<QString, CachedFile> &m_cache;
    const size_t m_slices;
    std::atomic<size_t> m_next = 0;
    std::latch m_unchecked;
};

// Puts the files that must be read first, largest first, and the ones the
// cache stands for last: a large file taken up late would keep one reader
// busy after the others are done. Files of equal size keep the walk's order,
// and so do the reused ones.
void orderForReading(std::vector<Candidate> &candidates)
{
    std::vector<size_t> toRead;
    for (size_t i = 0; i < candidates.size(); ++i)
        if (!candidates[i].reused)
            toRead.push_back(i);
    if (toRead.empty())
        return;
    std::stable_sort(toRead.begin(), toRead.end(),
                     [&](size_t a, size_t b) { return candidates[a].size > candidates[b].size; });
    std::vector<Candidate> ordered;
    ordered.reserve(candidates.size());
    for (const size_t i : toRead)
        ordered.push_back(std::move(candidates[i]));
    for (Candidate &candidate : candidates)
        if (candidate.reused)
            ordered.push_back(std::move(candidate));
    candidates = std::move(ordered);
}

// Hands out the candidates in chunks, in order: each chunk holds about a
// (2 x readers)-th of what is left, at most chunkSize files and at least
// one, so chunks shrink as the work runs out and the readers finish
// together. The sizes depend only on the count and the readers, not on
// which reader takes which chunk.
class ChunkQueue
{
public:
    ChunkQueue(size_t count, size_t readers)
        : m_count(count)
        , m_share(2 * std::max<size_t>(1, readers))
    {
    }

    // [begin, end) of the next chunk; empty when none is left.
    std::pair<size_t, size_t> take()
    {
        std::lock_guard lock(m_mutex);
        const size_t left = m_count - m_next;
        const size_t size = std::clamp<size_t>((left + m_share - 1) / m_share, std::min<size_t>(1, left),
                                               size_t(chunkSize));
        const size_t begin = m_next;
        m_next += size;
        return {begin, m_next};
    }

private:
    std::mutex m_mutex;
    const size_t m_count;
    const size_t m_share;
    size_t m_next = 0;
};

QList<FontRecord> readSafely(const Reader &reader, const QString &path)
{
    try {
        return reader(path);
    } catch (...) {
        // A reader must not throw; if one does, the file has no faces.
        return {};
    }
}

QList<ScannedFile> scanChunk(const std::vector<Candidate> &candidates, size_t begin, size_t end, const Reader &reader,
                             const CancellationToken &cancellation, const FileWaits &waits)
{
    QList<ScannedFile> files;
    files.reserve(qsizetype(end - begin));
    for (size_t i = begin; i < end; ++i) {
        // Checked per file, so a cancelled scan (one the process waits for
        // when it quits) ends after the file being read, not after a chunk
        // that may take many seconds; the part read is dropped by the stream.
        if (cancellation.isCancelled())
            break;
        const Candidate &candidate = candidates[i];
        if (candidate.reused) {
            files.append({candidate.path, *candidate.reused, true});
            continue;
        }
        CachedFile entry{FontFamily::distantPast(), candidate.size, {}};
        if (reader) {
            // Reading files goes below the window: on one or two cores,
            // readers at the window's priority would take turns with it and
            // freeze it for as long as a scan reads. The walk and the reuse of
            // cached entries, brief, are what a start waits for, and stay at
            // the window's priority.
            if (t_priority == ThreadPriority::Own) {
                Tasks::lowerThreadPriority();
                t_priority = ThreadPriority::OwnLowered;
            }
            entry.modified = candidate.modified;
            const FileWaits::Call call(waits);
            entry.records = readSafely(reader, candidate.path);
            // Read because it changed (or was never read): what is drawn of
            // it is read again too.
            FontLoader::instance().fileChanged(candidate.path);
        }
        files.append({candidate.path, std::move(entry), false});
    }
    return files;
}

// The files the walk found: their total, then their look-ups and reading.
void readFound(const std::shared_ptr<ScanStream::State> &state, std::vector<Candidate> candidates,
               const CacheSource &cacheSource, const Reader &reader, const BatchWork &batchWork)
{
    // A walk cut short by cancellation gives a total the stream drops.
    state->put(ScanEvent::makeTotal(int(candidates.size())));
    if (state->cancellation().isCancelled())
        return;
    const QHash<QString, CachedFile> cache = cacheSource();
    ReuseCheck reuseCheck(candidates, cache);
    // Opened once the candidates are in their reading order.
    std::latch ordered(1);

    size_t readers = std::min(size_t(width()), candidates.size());
    // Whether any file may have to be read; a large folder's look-ups are
    // shared among the readers, so it may until they are done.
    bool mayRead = true;
    // The look-ups of a small folder are one slice, done here first, and
    // only files to be read get a reader: a folder the cache knows needs
    // none. A thousand small folders started threads for nothing at a start.
    if (candidates.size() <= ReuseCheck::sliceSize) {
        reuseCheck.work();
        const auto toRead = std::count_if(candidates.cbegin(), candidates.cend(),
                                          [](const Candidate &candidate) { return !candidate.reused; });
        readers = std::min(readers, std::max<size_t>(1, size_t(toRead)));
        mayRead = toRead > 0;
    }
    ChunkQueue queue(candidates.size(), readers);
    auto readChunks = [&] {
        for (;;) {
            if (state->cancellation().isCancelled())
                return;
            const auto [begin, end] = queue.take();
            if (begin == end)
                return;
            QList<ScannedFile> files = scanChunk(candidates, begin, end, reader, state->cancellation(), state->fileWaits());
            std::any prepared;
            if (batchWork && !state->cancellation().isCancelled()) {
                try {
                    prepared = batchWork(files);
                } catch (...) {
                    // Like a reader's: the consumer then does the work itself.
                }
            }
            state->put(ScanEvent::makeBatch(std::move(files), std::move(prepared), qsizetype(begin)));
        }
    };

    // Reading takes a thread below the window's priority for good: the
    // scan's own thread, kept at the window's for the next scan's walk,
    // leaves the files to read to readers of their own. It reads only what
    // the cache stands for, and on a thread that is not the scan's own.
    bool readsHere = !mayRead || t_priority == ThreadPriority::Other;
    std::vector<std::shared_ptr<ScanThreads::Done>> helpers;
    for (size_t i = readsHere ? 1 : 0; i < readers; ++i) {
        try {
            helpers.push_back(ScanThreads::instance().run(
                [&] {
                    reuseCheck.work();
                    ordered.wait();
                    readChunks();
                },
                false));
        } catch (const std::system_error &) {
            break; // no more threads to be had: read with fewer
        }
    }
    if (helpers.empty())
        readsHere = true;
    reuseCheck.work();
    reuseCheck.wait();
    orderForReading(candidates);
    ordered.count_down();
    if (readsHere)
        readChunks();
    for (const std::shared_ptr<ScanThreads::Done> &helper : helpers)
        helper->wait();
}

void runScan(const std::shared_ptr<ScanStream::State> &state, const QString &root, const CacheSource &cacheSource,
             const Reader &reader, const BatchWork &batchWork)
{
    readFound(state, fontFiles(root, state->cancellation(), state->fileWaits()), cacheSource, reader, batchWork);
}

} // namespace

const QSet<QString> &supportedExtensions()
{
    // Never destroyed, like everything readers use: scan threads may still
    // look at it while the process ends (see ScanThreads).
    static const QSet<QString> *extensions = new QSet<QString>{
        QStringLiteral("ttf"), QStringLiteral("otf"),  QStringLiteral("ttc"),  QStringLiteral("otc"),
        QStringLiteral("dfont"), QStringLiteral("woff"), QStringLiteral("woff2")};
    return *extensions;
}

int width()
{
    return std::max(2, QThread::idealThreadCount());
}

ScanStream scan(const QString &root, const QHash<QString, CachedFile> &cache, const CancellationToken &cancellation,
                const Reader &reader, const BatchWork &batchWork, const FileWaits &waits)
{
    return scanWhileLoading(root, [cache] { return cache; }, cancellation, reader, batchWork, waits);
}

ScanStream scanWhileLoading(const QString &root, CacheSource cache, const CancellationToken &cancellation,
                            const Reader &reader, const BatchWork &batchWork, const FileWaits &waits)
{
    auto state = std::make_shared<ScanStream::State>(cancellation, waits);
    // Paths are absolute: they are the keys of the metadata cache.
    const QString cleanRoot = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
    Reader effectiveReader = reader ? reader : defaultReader();
    auto work = [state, cleanRoot, cache, effectiveReader, batchWork] {
        if (!cleanRoot.isEmpty())
            runScan(state, cleanRoot, cache, effectiveReader, batchWork);
        else
            state->put(ScanEvent::makeTotal(0));
        state->finish();
    };
    try {
        ScanThreads::instance().run(work, true, cancellation);
    } catch (const std::system_error &) {
        // No thread to be had: scan on the caller's thread rather than never end.
        work();
    }
    return ScanStream(state);
}

ScanStream scanHere(const QString &root, const QHash<QString, CachedFile> &cache, const CancellationToken &cancellation,
                    const Reader &reader, const BatchWork &batchWork, const FileWaits &waits)
{
    auto state = std::make_shared<ScanStream::State>(cancellation, waits);
    const QString cleanRoot = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
    Reader effectiveReader = reader ? reader : defaultReader();
    std::vector<Candidate> candidates;
    bool toRead = false;
    {
        const ScanThreads::Here here(cancellation);
        if (!cleanRoot.isEmpty())
            candidates = fontFiles(cleanRoot, cancellation, state->fileWaits());
        // A large folder's look-ups are shared among its readers.
        toRead = candidates.size() > ReuseCheck::sliceSize
            || std::any_of(candidates.cbegin(), candidates.cend(), [&](const Candidate &candidate) {
                   const auto cached = cache.constFind(candidate.path);
                   return cached == cache.cend() || !canReuse(*cached, candidate.modified, candidate.size);
               });
    }
    std::function<void()> work = [state, candidates = std::move(candidates), cache, effectiveReader,
                                  batchWork]() mutable {
        readFound(state, std::move(candidates), [&cache] { return cache; }, effectiveReader, batchWork);
        state->finish();
    };
    if (toRead) {
        try {
            ScanThreads::instance().run(work, true, cancellation);
            return ScanStream(state);
        } catch (const std::system_error &) {
            // No thread to be had: read here rather than never end.
        }
    }
    const ScanThreads::Here here(cancellation);
    work();
    return ScanStream(state);
}

bool canReuse(const CachedFile &cached, const QDateTime &modified, qint64 size)
{
    if (cached.size != size)
        return false;
    // Integer division truncates toward zero, as the comparison wants:
    // -0.5 s and 0.4 s are both second 0.
    return cached.modified.toMSecsSinceEpoch() / 1000 == modified.toMSecsSinceEpoch() / 1000;
}

bool isReadable(const QString &folder)
{
    if (qEnvironmentVariableIsSet("FL_FAKE_BLOCKED")) {
        const QString blocked = qEnvironmentVariable("FL_FAKE_BLOCKED");
        if (blocked.isEmpty())
            return false;
        const QString cleanFolder = QDir::cleanPath(folder);
        if (cleanFolder == QDir::cleanPath(blocked) || DataPaths::isUnder(cleanFolder, QDir::cleanPath(blocked)))
            return false;
    }
    // Opened as a folder, not for listing: a thousand folders are asked
    // about at a start, and opendir() makes a buffer for each.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno != EACCES && errno != EPERM;
}

Reader defaultReader()
{
    return &FontRecord::read;
}

} // namespace FontScanner
