// A source of faces for the library's tests that needs no font files: each
// root holds a list of made-up files, delivered as one total and batches of
// chosen sizes. It records every root scanned and every commit, and can hold
// a scan at a gate until the test opens it.
#pragma once

#include "library/ScanBackend.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QThread>

#include <atomic>

class FakeScanBackend : public ScanBackend
{
public:
    struct Commit
    {
        QStringList roots;
        bool complete = false;
        int files = 0;
    };

    // root -> files
    QHash<QString, QList<ScanSession::File>> files;
    // Files per batch.
    int batchSize = 64;
    // Batches come last first, as readers side by side may finish them;
    // each says where it starts in the root's list.
    bool batchesOutOfOrder = false;
    QSet<QString> unreadable;
    // While closed, a scan waits before every batch of a root listed in
    // gatedRoots; each pass given lets one batch by.
    std::atomic<bool> gateOpen{true};
    std::atomic<int> gatePasses{0};
    QSet<QString> gatedRoots;

    mutable QMutex mutex;
    QStringList scannedRoots;
    QList<Commit> commits;
    // Sessions open now, and the most open at once.
    std::atomic<int> openSessions{0};
    std::atomic<int> mostOpenSessions{0};

    QStringList scanned() const
    {
        QMutexLocker lock(&mutex);
        return scannedRoots;
    }
    QList<Commit> committed() const
    {
        QMutexLocker lock(&mutex);
        return commits;
    }

    bool isReadable(const QString &folder) const override { return !unreadable.contains(folder); }

    std::unique_ptr<ScanSession> openSession() override
    {
        QMutexLocker lock(&mutex);
        return std::make_unique<Session>(this, files);
    }

private:
    class Session : public ScanSession
    {
    public:
        Session(FakeScanBackend *backend, QHash<QString, QList<File>> files) : m_backend(backend), m_files(std::move(files))
        {
            const int open = ++m_backend->openSessions;
            int most = m_backend->mostOpenSessions;
            while (open > most && !m_backend->mostOpenSessions.compare_exchange_weak(most, open)) {
            }
        }
        ~Session() override { --m_backend->openSessions; }

        void beginRoot(const QString &root, const CancellationToken &) override
        {
            {
                QMutexLocker lock(&m_backend->mutex);
                m_backend->scannedRoots.append(root);
            }
            m_root = root;
            m_pending = m_files.value(root);
            m_taken = 0;
            m_totalSent = false;
        }
        std::optional<Event> next() override
        {
            if (!m_totalSent) {
                m_totalSent = true;
                return Event{true, int(m_pending.size()), {}};
            }
            if (m_pending.isEmpty())
                return std::nullopt;
            if (m_backend->gatedRoots.contains(m_root))
                while (!m_backend->gateOpen.load() && !takePass())
                    QThread::msleep(5);
            Event batch;
            const int n = std::min<int>(m_backend->batchSize, int(m_pending.size()));
            if (m_backend->batchesOutOfOrder) {
                // The last full batch of what is left, or the odd rest at the end.
                const int size = m_pending.size() % m_backend->batchSize ? m_pending.size() % m_backend->batchSize : n;
                batch.first = m_pending.size() - size;
                batch.files = m_pending.mid(batch.first, size);
                m_pending.remove(batch.first, size);
            } else {
                batch.first = m_taken;
                batch.files = m_pending.mid(0, n);
                m_pending.remove(0, n);
                m_taken += n;
            }
            for (const File &f : std::as_const(batch.files))
                m_scanned.insert(f.path);
            return batch;
        }
        void endRoot() override { m_pending.clear(); }
        int scannedCount() const override { return int(m_scanned.size()); }
        void commit(const QStringList &roots, bool complete) override
        {
            QMutexLocker lock(&m_backend->mutex);
            m_backend->commits.append(Commit{roots, complete, int(m_scanned.size())});
        }

    private:
        bool takePass()
        {
            int passes = m_backend->gatePasses.load();
            while (passes > 0)
                if (m_backend->gatePasses.compare_exchange_weak(passes, passes - 1))
                    return true;
            return false;
        }

        FakeScanBackend *m_backend;
        QHash<QString, QList<File>> m_files;
        QString m_root;
        QList<File> m_pending;
        qsizetype m_taken = 0;
        bool m_totalSent = false;
        QSet<QString> m_scanned;
    };
};
