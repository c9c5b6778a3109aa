// FontCache: the metadata cache. Remembers, per font file path, the file's
// modification date and size and the faces read from it, so that a scan
// reuses the faces of unchanged files instead of reading them again. Kept
// in "font-metadata-v18.json" in the data folder, loaded at first use (which
// also deletes files of older cache and substyle versions there), and
// written one second after the last change.
//
// One shared instance (shared()) for the process; tests make their own over
// a folder of their choice. It serialises its own state: every member may be
// called from any thread and they never run at the same time. The delayed
// write runs on a thread of the cache's own. Nothing is written at quit: a
// change made less than the delay before the process ends is lost, and the
// files concerned are read again next time.
#pragma once

#include "fontfiles/CachedFile.h"
#include "fontfiles/ScannedFile.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/WriteBehind.h"

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <set>

class FontCache
{
public:
    // The process's cache, over AppFiles::directory(); made on first use.
    static FontCache &shared();

    // A cache over the file fileName() in `directory` (created when the
    // file is written), writing `writeDelay` after the last change.
    explicit FontCache(const QString &directory,
                       std::chrono::milliseconds writeDelay = std::chrono::seconds(1));
    // Drops a pending write; waits for a write that is under way.
    ~FontCache();
    FontCache(const FontCache &) = delete;
    FontCache &operator=(const FontCache &) = delete;

    // "font-metadata-v18.json"
    static QString fileName();
    QString filePath() const;

    // Every entry, by file path (a value copy that shares its data until
    // either side changes). Loads the file first if it has not been loaded.
    QHash<QString, CachedFile> snapshot();
    // Whether the file has been loaded: snapshot() then returns at once.
    bool isLoaded();

    // Takes back the files one scan produced. When the scan was `complete`,
    // every entry below any of `roots` (whole path components) goes first, so
    // files that have gone from those folders leave the cache; then the
    // scanned entries replace or join the others. Schedules the write when
    // that changed anything (or the file could not be read or written).
    void commit(const QHash<QString, CachedFile> &scanned, const QStringList &roots, bool complete);
    // The same for a scan's files as it reported them, in batches, no path
    // twice. `snapshot` is the snapshot() whose entries the scan reused
    // (ScannedFile::wasCached): while the cache has not changed since, those
    // files need no look-up.
    void commit(const QList<QList<ScannedFile>> &batches, const QHash<QString, CachedFile> &snapshot,
                const QStringList &roots, bool complete);

    // The file format: a JSON object from file path to {"modified": seconds
    // since 2001-01-01 00:00:00 UTC with fraction, "size": bytes, "records":
    // the faces' JSON form}. Written compactly.
    static QByteArray encode(const QHash<QString, CachedFile> &entries);
    // std::nullopt when the bytes are not such an object, or when any entry
    // or record in it cannot be read: the whole file then counts as empty.
    static std::optional<QHash<QString, CachedFile>> decode(const QByteArray &bytes);

private:
    // A scanned entry that replaces or joins the cache's.
    struct Change
    {
        const QString *path;
        const CachedFile *entry;
    };
    void loadLocked();
    // "root/" for each root, cleaned; none below another.
    static QStringList prefixesOf(const QStringList &roots);
    static bool isBelow(const QString &path, const QStringList &prefixes);
    // Calls `visit` with the path of every entry below `prefixes` (from
    // prefixesOf()), in order.
    void forEachBelowLocked(const QStringList &prefixes, const std::function<void(const QString &)> &visit);
    // The entries below `prefixes` that the scan did not report.
    QStringList goneLocked(const QStringList &prefixes, const std::function<bool(const QString &)> &reported);
    void applyLocked(const QStringList &gone, const QList<Change> &changed, qsizetype reported, bool complete);
    // The delayed write, on the writer's thread.
    void write();
    static void sweepStaleFiles(const QString &directory);

    const QString m_directory;

    std::mutex m_mutex;
    // Absent until the file has been loaded; present (maybe empty) afterwards.
    std::optional<QHash<QString, CachedFile>> m_entries;
    // The entries' paths in order, so that those below a folder are one
    // range: a commit looks at its own folders' entries only. Made when a
    // commit first needs it, then kept in step with the entries. A pass over
    // every entry at each commit cost a start of a thousand folders the
    // square of its files.
    std::optional<std::set<QString>> m_paths;
    // The entries differ from what the file holds (or what it will hold once
    // the write under way lands).
    bool m_dirty = false;
    // Last, so that it stops before the entries it writes go.
    WriteBehind m_writer;
};
