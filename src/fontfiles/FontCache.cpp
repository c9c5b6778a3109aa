#include "fontfiles/FontCache.h"

#include "fontfiles/AppFiles.h"
#include "fontfiles/FontCacheCodec.h"
#include "platform/FreedMemory.h"
#include "platform/JsonFile.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeLine(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

// The file's name carries it. A new version is made whenever reading would
// give a file's records otherwise (version 18: free licences of no class are
// unknown, no longer proprietary), so that no record read before is reused;
// the older files are deleted, never read.
constexpr int formatVersion = 18;

QString versionedName(int version)
{
    return QStringLiteral("font-metadata-v%1.json").arg(version);
}

bool tracing()
{
    return qEnvironmentVariableIsSet("FL_SCAN_LOG");
}

// Removes a file, link or folder; failures are ignored.
void removeItem(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st;
    if (::lstat(native.constData(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode))
        QDir(path).removeRecursively();
    else
        ::unlink(native.constData());
}

// The usual case, a regular file within the limit, read in pieces on
// several threads while they are decoded, and never whole in memory: the
// decoded entries, or std::nullopt inside when it cannot be decoded.
// std::nullopt outside when it is anything else (missing, empty, too large,
// not a regular file, not to be opened): the general path then decides.
std::optional<std::optional<QHash<QString, CachedFile>>> decodeRegularFile(const QString &path, qint64 limit)
{
    // O_NONBLOCK: a FIFO in the file's place must not wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 || st.st_size > limit) {
        ::close(fd);
        return std::nullopt;
    }
    std::optional<QHash<QString, CachedFile>> decoded =
        FontCacheCodec::decode(qint64(st.st_size), [fd](qint64 offset, char *into, qint64 count) {
            while (count > 0) {
                const ssize_t n = ::pread(fd, into, size_t(count), off_t(offset));
                if (n < 0 && errno == EINTR)
                    continue;
                // A file cut short meanwhile reads as damaged, and is written again.
                if (n <= 0)
                    return false;
                into += n;
                offset += n;
                count -= n;
            }
            return true;
        });
    ::close(fd);
    return std::optional<std::optional<QHash<QString, CachedFile>>>(std::in_place, std::move(decoded));
}

} // namespace

FontCache &FontCache::shared()
{
    static FontCache cache(AppFiles::directory());
    return cache;
}

FontCache::FontCache(const QString &directory, std::chrono::milliseconds writeDelay)
    : m_directory(directory), m_writer(writeDelay, [this] {
          // A failed write marks the cache dirty for the next commit itself.
          write();
          return true;
      })
{
}

FontCache::~FontCache()
{
    // Nothing is written at the end (see the header).
    m_writer.discard();
}

QString FontCache::fileName()
{
    return versionedName(formatVersion);
}

QString FontCache::filePath() const
{
    return m_directory + QLatin1Char('/') + fileName();
}

QHash<QString, CachedFile> FontCache::snapshot()
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    return *m_entries;
}

bool FontCache::isLoaded()
{
    std::lock_guard lock(m_mutex);
    return m_entries.has_value();
}

void FontCache::commit(const QHash<QString, CachedFile> &scanned, const QStringList &roots, bool complete)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    const QHash<QString, CachedFile> &entries = *m_entries;

    // Snapshots share the entries; they are only looked at (never detached)
    // until something really changes. Reused entries share their faces with
    // ours, so telling them equal costs a pointer comparison.
    QList<Change> changed;
    qsizetype known = 0;
    for (auto it = scanned.cbegin(); it != scanned.cend(); ++it) {
        const auto existing = entries.constFind(it.key());
        if (existing != entries.cend())
            ++known;
        if (existing == entries.cend() || *existing != it.value())
            changed.append({&it.key(), &it.value()});
    }
    QStringList gone;
    // When every entry was found again (a start over unchanged folders),
    // none can have gone, and the pass over every entry is spared.
    if (complete && !roots.isEmpty() && known < entries.size())
        gone = goneLocked(prefixesOf(roots), [&scanned](const QString &path) { return scanned.contains(path); });
    applyLocked(gone, changed, scanned.size(), complete);
}

void FontCache::commit(const QList<QList<ScannedFile>> &batches, const QHash<QString, CachedFile> &snapshot,
                       const QStringList &roots, bool complete)
{
    std::lock_guard lock(m_mutex);
    loadLocked();
    const QHash<QString, CachedFile> &entries = *m_entries;

    // While the entries are still the snapshot's, an entry the scan reused
    // from it is ours unchanged: at a start over unchanged folders no file
    // needs a look-up.
    const bool unchangedSinceSnapshot = entries.isSharedWith(snapshot);
    const auto isKnown = [&](const ScannedFile &file) {
        return (unchangedSinceSnapshot && file.wasCached) || entries.contains(file.path);
    };
    QList<Change> changed;
    qsizetype known = 0;
    qsizetype reported = 0;
    for (const QList<ScannedFile> &batch : batches) {
        reported += batch.size();
        for (const ScannedFile &file : batch) {
            if (unchangedSinceSnapshot && file.wasCached) {
                ++known;
                continue;
            }
            const auto existing = entries.constFind(file.path);
            if (existing != entries.cend())
                ++known;
            if (existing == entries.cend() || *existing != file.entry)
                changed.append({&file.path, &file.entry});
        }
    }
    QStringList gone;
    if (complete && !roots.isEmpty() && known < entries.size()) {
        const QStringList prefixes = prefixesOf(roots);
        // When as many entries below the roots were found again as there
        // are, none has gone, and no set of the scan's paths is made.
        qsizetype below = 0;
        forEachBelowLocked(prefixes, [&below](const QString &) { ++below; });
        qsizetype knownBelow = 0;
        for (const QList<ScannedFile> &batch : batches)
            for (const ScannedFile &file : batch)
                knownBelow += isBelow(file.path, prefixes) && isKnown(file);
        if (knownBelow != below) {
            QSet<QString> paths;
            paths.reserve(reported);
            for (const QList<ScannedFile> &batch : batches)
                for (const ScannedFile &file : batch)
                    paths.insert(file.path);
            gone = goneLocked(prefixes, [&paths](const QString &path) { return paths.contains(path); });
        }
    }
    applyLocked(gone, changed, reported, complete);
}

QStringList FontCache::prefixesOf(const QStringList &roots)
{
    QStringList prefixes;
    for (const QString &root : roots) {
        const QString path = QDir::cleanPath(root);
        prefixes.append(path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/'));
    }
    // A root below another adds nothing, and would visit its entries twice.
    prefixes.sort();
    prefixes.erase(std::unique(prefixes.begin(), prefixes.end()), prefixes.end());
    QStringList outermost;
    for (const QString &prefix : std::as_const(prefixes))
        if (outermost.isEmpty() || !prefix.startsWith(outermost.constLast()))
            outermost.append(prefix);
    return outermost;
}

bool FontCache::isBelow(const QString &path, const QStringList &prefixes)
{
    return std::any_of(prefixes.cbegin(), prefixes.cend(), [&](const QString &prefix) { return path.startsWith(prefix); });
}

void FontCache::forEachBelowLocked(const QStringList &prefixes, const std::function<void(const QString &)> &visit)
{
    if (!m_paths) {
        QStringList paths = m_entries->keys();
        std::sort(paths.begin(), paths.end());
        m_paths.emplace(paths.cbegin(), paths.cend());
    }
    // The paths that begin with a prefix follow one another in this order.
    for (const QString &prefix : prefixes)
        for (auto it = m_paths->lower_bound(prefix); it != m_paths->end() && it->startsWith(prefix); ++it)
            visit(*it);
}

QStringList FontCache::goneLocked(const QStringList &prefixes, const std::function<bool(const QString &)> &reported)
{
    QStringList gone;
    forEachBelowLocked(prefixes, [&](const QString &path) {
        if (!reported(path))
            gone.append(path);
    });
    return gone;
}

void FontCache::applyLocked(const QStringList &gone, const QList<Change> &changed, qsizetype reported, bool complete)
{
    // What the scan found again is replaced below; only what it no longer
    // found goes.
    QHash<QString, CachedFile> &entries = *m_entries;
    for (const QString &key : gone) {
        entries.remove(key);
        if (m_paths)
            m_paths->erase(key);
    }
    m_dirty = m_dirty || !gone.isEmpty();
    for (const Change &change : changed) {
        entries.insert(*change.path, *change.entry);
        if (m_paths)
            m_paths->insert(*change.path);
    }
    m_dirty = m_dirty || !changed.isEmpty();

    if (tracing())
        writeLine("CACHE commit +" + QByteArray::number(reported) + " complete="
                  + (complete ? "true" : "false") + " total=" + QByteArray::number(entries.size()) + '\n');
    // A later commit moves the write on, so a burst of commits gives one
    // write. A commit that changed nothing writes nothing: the file already
    // holds what it would write.
    if (m_dirty)
        m_writer.schedule();
}

void FontCache::loadLocked()
{
    if (m_entries)
        return;
    m_paths.reset();
    sweepStaleFiles(m_directory);
    // A face is under a kilobyte here: room for a million of them.
    constexpr qint64 limit = qint64(1) << 30;
    if (std::optional<std::optional<QHash<QString, CachedFile>>> decoded = decodeRegularFile(filePath(), limit)) {
        m_dirty = !*decoded;
        m_entries = *decoded ? std::move(**decoded) : QHash<QString, CachedFile>();
        return;
    }
    JsonFile::BytesResult read = JsonFile::readBytes(filePath(), limit);
    // What cannot be read at all goes out of the way, so that the next write
    // can put a file there.
    if (read.status == JsonFile::ReadStatus::Corrupt || read.status == JsonFile::ReadStatus::TooLarge)
        JsonFile::setAside(filePath());
    if (!read.ok()) {
        m_entries.emplace();
        // Something that is not a readable cache file is replaced at the
        // next commit, even one that brings nothing new.
        m_dirty = read.status != JsonFile::ReadStatus::Missing;
        return;
    }
    std::optional<QHash<QString, CachedFile>> decoded = FontCacheCodec::decode(std::move(read.bytes));
    m_dirty = !decoded;
    m_entries = decoded ? std::move(*decoded) : QHash<QString, CachedFile>();
}

void FontCache::write()
{
    // Encoding and writing work on a copy, so snapshots and commits need not
    // wait for the disk.
    QHash<QString, CachedFile> entries;
    {
        std::lock_guard lock(m_mutex);
        entries = *m_entries;
        m_dirty = false;
    }
    if (tracing())
        writeLine("CACHE flush entries=" + QByteArray::number(entries.size()) + '\n');
    // Creates the folder first; the file is replaced in one step or not at
    // all, so a full disk or a killed process leaves the old file whole.
    // The text goes out as it is made: at tens of megabytes, holding it
    // whole was most of the process's peak memory.
    const QString error = JsonFile::writeProduced(filePath(), [&entries](const JsonFile::Put &put) {
        FontCacheCodec::encode(entries, put);
    });
    FreedMemory::releaseSoon();
    if (!error.isEmpty()) {
        writeLine("Font cache could not be saved: " + error.toUtf8() + '\n');
        // The next commit tries again, changed or not.
        std::lock_guard lock(m_mutex);
        m_dirty = true;
    }
}

void FontCache::sweepStaleFiles(const QString &directory)
{
    const QString folder = directory + QLatin1Char('/');
    removeItem(folder + QStringLiteral("font-metadata.json"));
    for (int version = 2; version < formatVersion; ++version)
        removeItem(folder + versionedName(version));
    removeItem(folder + QStringLiteral("measured-substyles.json"));
    for (int version = 2; version <= 21; ++version)
        removeItem(folder + QStringLiteral("measured-substyles-v%1.json").arg(version));

    // Leftovers of interrupted writes of this file and of the version before
    // it, by the name only our own temporary files have. Nothing else here
    // is known to be ours: a name with ".sb-" in it, say, was never made by
    // a write of ours, and may be a person's own file or folder.
    JsonFile::removeLeftovers(folder + fileName());
    JsonFile::removeLeftovers(folder + versionedName(formatVersion - 1));
}

QByteArray FontCache::encode(const QHash<QString, CachedFile> &entries)
{
    return FontCacheCodec::encode(entries);
}

std::optional<QHash<QString, CachedFile>> FontCache::decode(const QByteArray &bytes)
{
    return FontCacheCodec::decode(bytes);
}
