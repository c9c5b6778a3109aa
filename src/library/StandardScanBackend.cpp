#include "library/StandardScanBackend.h"

#include "fontfiles/CachedFile.h"
#include "fontfiles/FontCache.h"
#include "fontfiles/ScanStream.h"
#include "platform/DataPaths.h"

#include <QDir>
#include <QHash>

#include <memory>
#include <mutex>
#include <optional>

namespace {

class StandardScanSession : public ScanSession
{
public:
    StandardScanSession(FontCache &cache, const FontScanner::Reader &reader) : m_cache(cache), m_reader(reader) {}

    void prepareBatches(BatchWork work) override
    {
        if (!work) {
            m_batchWork = {};
            return;
        }
        // The files as the task sees them are made there too.
        m_batchWork = [work = std::move(work)](const QList<ScannedFile> &scanned) -> std::any {
            Prepared prepared;
            prepared.files.reserve(scanned.size());
            for (const ScannedFile &file : scanned)
                prepared.files.append(File{file.path, file.entry.modified, file.entry.records});
            prepared.work = work(prepared.files);
            return prepared;
        };
    }

    void countWaits(const FileWaits &waits) override { m_waits = waits; }

    void beginRoot(const QString &root, const CancellationToken &) override
    {
        // As the scan cleans it: the paths it reports begin with it.
        const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
        for (const QString &begun : std::as_const(m_roots))
            if (cleanRoot == begun || DataPaths::isUnder(cleanRoot, begun) || DataPaths::isUnder(begun, cleanRoot))
                m_mayRepeatPaths = true;
        m_roots.append(cleanRoot);
        // A token of the root's own: dropping a stream cancels its token, and
        // that must not read as a cancellation of the whole scan. The scan
        // task ends the root (endRoot()) when its own token is cancelled.
        // The task only waits for the stream: the walk runs here, and a
        // folder the cache knows whole needs no thread of the scanner's.
        if (!m_snapshot && m_cache.isLoaded())
            m_snapshot = m_cache.snapshot();
        if (m_snapshot) {
            m_stream.emplace(FontScanner::scanHere(root, *m_snapshot, CancellationToken(), m_reader, m_batchWork, m_waits));
            return;
        }
        // At a start the cache is a file of tens of megabytes: this thread
        // loads it while the scan's own thread walks the first root. Whoever
        // asks first loads it, the other waits (a scan without a thread of
        // its own runs right here, and asks first).
        struct Loading
        {
            std::once_flag once;
            QHash<QString, CachedFile> snapshot;
        };
        auto loading = std::make_shared<Loading>();
        FontCache *const cache = &m_cache;
        const auto snapshot = [loading, cache] {
            std::call_once(loading->once, [&] { loading->snapshot = cache->snapshot(); });
            return loading->snapshot;
        };
        m_stream.emplace(FontScanner::scanWhileLoading(root, snapshot, CancellationToken(), m_reader, m_batchWork, m_waits));
        // Once this returns, the scan no longer needs the cache itself.
        m_snapshot = snapshot();
    }

    std::optional<Event> next() override
    {
        if (!m_stream)
            return std::nullopt;
        std::optional<ScanEvent> event = m_stream->next();
        if (!event) {
            // The root's own token is cancelled only by a quit (the scanner
            // stops every scan as the application ends): its stream then
            // ends as if the root had been read to its end, and the files
            // never reached would be taken for gone.
            if (m_stream->cancellation().isCancelled())
                m_cutShort = true;
            return std::nullopt;
        }
        Event result;
        if (event->isTotal()) {
            result.isTotal = true;
            result.total = event->total;
            return result;
        }
        result.first = event->first;
        // Kept as the batches came, for the commit; no set of the files is
        // made here, where the readers' batches would wait for it.
        m_batches.append(event->files);
        if (Prepared *prepared = std::any_cast<Prepared>(&event->prepared)) {
            result.files = std::move(prepared->files);
            result.prepared = std::move(prepared->work);
            return result;
        }
        result.files.reserve(event->files.size());
        for (const ScannedFile &file : std::as_const(event->files))
            result.files.append(File{file.path, file.entry.modified, file.entry.records});
        return result;
    }

    void endRoot() override
    {
        // Dropping the stream stops a scan that still runs.
        m_stream.reset();
    }

    int scannedCount() const override { return int(scanned().size()); }

    void commit(const QStringList &roots, bool complete) override
    {
        complete = complete && !m_cutShort;
        if (m_snapshot && !m_mayRepeatPaths)
            m_cache.commit(m_batches, *m_snapshot, roots, complete);
        else
            m_cache.commit(scanned(), roots, complete);
    }

private:
    struct Prepared
    {
        QList<File> files;
        std::any work;
    };

    FontCache &m_cache;
    const FontScanner::Reader m_reader;
    FontScanner::BatchWork m_batchWork;
    FileWaits m_waits;
    // Taken as the first root's scan starts.
    std::optional<QHash<QString, CachedFile>> m_snapshot;
    std::optional<ScanStream> m_stream;
    // The cleaned roots begun so far; two of them, one at or below the
    // other, may both report a file.
    QStringList m_roots;
    bool m_mayRepeatPaths = false;
    // A root's scan was stopped from outside before its end.
    bool m_cutShort = false;
    // Every file of every root so far, by path; a file reached through two
    // roots counts once, its later report winning.
    const QHash<QString, CachedFile> &scanned() const
    {
        if (m_inScanned < m_batches.size()) {
            qsizetype count = m_scanned.size();
            for (qsizetype i = m_inScanned; i < m_batches.size(); ++i)
                count += m_batches.at(i).size();
            m_scanned.reserve(count);
            for (; m_inScanned < m_batches.size(); ++m_inScanned)
                for (const ScannedFile &file : m_batches.at(m_inScanned))
                    m_scanned.insert(file.path, file.entry);
        }
        return m_scanned;
    }

    // Every batch, in the order they came.
    QList<QList<ScannedFile>> m_batches;
    // Made only when needed: the first m_inScanned batches by path.
    mutable QHash<QString, CachedFile> m_scanned;
    mutable qsizetype m_inScanned = 0;
};

} // namespace

StandardScanBackend::StandardScanBackend(FontCache &cache, FontScanner::Reader reader)
    : m_cache(cache), m_reader(std::move(reader))
{
}

std::shared_ptr<ScanBackend> StandardScanBackend::shared()
{
    static const std::shared_ptr<ScanBackend> backend = std::make_shared<StandardScanBackend>(FontCache::shared());
    return backend;
}

bool StandardScanBackend::isReadable(const QString &folder) const
{
    return FontScanner::isReadable(folder);
}

std::unique_ptr<ScanSession> StandardScanBackend::openSession()
{
    return std::make_unique<StandardScanSession>(m_cache, m_reader);
}
