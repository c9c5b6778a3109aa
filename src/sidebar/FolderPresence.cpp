/*
 * Keeps the set of missing folders for the main thread while a background job checks folders one
 * at a time. Shared holds the queue, the folder being checked and its start time behind one mutex.
 * enqueue() adds paths and starts a detached thread when no job is running; run() drains the queue
 * and posts each answer back to answer(); a single-shot timer runs checkDeadline(), which marks a
 * check that runs past TimeoutMs as missing. m_missing changes only in setMissing() and in
 * setFolders(), which drops forgotten folders, and both emit presenceChanged().
 */
#include "sidebar/FolderPresence.h"

#include "platform/DataPaths.h"

#include <QMutex>
#include <QTimer>

#include <chrono>
#include <thread>

using Clock = std::chrono::steady_clock;

// Owned through shared_ptr by both the object and each job, so the job can still lock it after the
// object is destroyed.
struct FolderPresence::Shared
{
    QMutex mutex;
    Checker checker;
    // Null once the owner is gone; answers are then dropped and the job ends.
    FolderPresence *owner = nullptr;
    QStringList queue;
    // What `queue` holds, for look-ups.
    QSet<QString> queued;
    bool running = false;
    // The folder being checked now; empty between checks.
    QString current;
    Clock::time_point startedAt;

    // The job: checks queued folders one after another until none is left.
    static void run(const std::shared_ptr<Shared> &shared)
    {
        for (;;) {
            QString path;
            {
                QMutexLocker lock(&shared->mutex);
                // running is cleared under the same lock that enqueue() checks, so a path queued
                // after this point starts a new job instead of being left waiting.
                if (shared->queue.isEmpty() || !shared->owner) {
                    shared->running = false;
                    shared->current.clear();
                    return;
                }
                path = shared->queue.takeFirst();
                shared->queued.remove(path);
                shared->current = path;
                shared->startedAt = Clock::now();
            }
            // The checker runs without the lock, so a hanging check never blocks enqueue(),
            // isChecking() or the destructor on the main thread.
            const bool present = shared->checker(path);
            QMutexLocker lock(&shared->mutex);
            shared->current.clear();
            // Posted under the lock: the owner cannot be destroyed in
            // between, and its destruction drops what is still posted.
            if (FolderPresence *owner = shared->owner)
                QMetaObject::invokeMethod(owner, [owner, path, present] { owner->answer(path, present); },
                                          Qt::QueuedConnection);
        }
    }
};

FolderPresence::FolderPresence(QObject *parent) : FolderPresence(&DataPaths::isFolder, parent) {}

FolderPresence::FolderPresence(Checker checker, QObject *parent)
    : QObject(parent), m_shared(std::make_shared<Shared>())
{
    m_shared->checker = std::move(checker);
    m_shared->owner = this;
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &FolderPresence::checkDeadline);
}

FolderPresence::~FolderPresence()
{
    // Emptying the queue makes the job stop after its current check.
    QMutexLocker lock(&m_shared->mutex);
    m_shared->owner = nullptr;
    m_shared->queue.clear();
    m_shared->queued.clear();
}

bool FolderPresence::isChecking() const
{
    QMutexLocker lock(&m_shared->mutex);
    return m_shared->running;
}

void FolderPresence::setFolders(const QStringList &paths)
{
    QStringList folders;
    QSet<QString> seen;
    // Removes duplicates and keeps the first order: [a, b, a] becomes [a, b].
    for (const QString &path : paths)
        if (!seen.contains(path)) {
            seen.insert(path);
            folders.append(path);
        }
    QStringList added;
    // Only folders new to the set are queued; known folders keep their cached answer.
    for (const QString &path : std::as_const(folders))
        if (!m_folderSet.contains(path))
            added.append(path);
    bool forgot = false;
    // Forgotten folders leave m_missing, and the signal fires only if one of them was missing.
    for (auto it = m_missing.begin(); it != m_missing.end();) {
        if (seen.contains(*it)) {
            ++it;
        } else {
            it = m_missing.erase(it);
            forgot = true;
        }
    }
    m_folders = folders;
    m_folderSet = std::move(seen);
    enqueue(added);
    if (forgot)
        emit presenceChanged();
}

void FolderPresence::refresh()
{
    enqueue(m_folders);
}

void FolderPresence::refresh(const QStringList &paths)
{
    QStringList kept;
    for (const QString &path : paths)
        if (m_folderSet.contains(path))
            kept.append(path);
    enqueue(kept);
}

void FolderPresence::enqueue(const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    bool start = false;
    {
        QMutexLocker lock(&m_shared->mutex);
        for (const QString &path : paths)
            if (path != m_shared->current && !m_shared->queued.contains(path)) {
                m_shared->queue.append(path);
                m_shared->queued.insert(path);
            }
        if (!m_shared->running && !m_shared->queue.isEmpty()) {
            m_shared->running = true;
            start = true;
        }
    }
    if (start)
        std::thread(&Shared::run, m_shared).detach();
    if (!m_deadline->isActive())
        m_deadline->start(TimeoutMs);
}

void FolderPresence::checkDeadline()
{
    QString late;
    int nextMs = TimeoutMs;
    {
        QMutexLocker lock(&m_shared->mutex);
        // With no job running, the timer is not restarted until the next enqueue().
        if (!m_shared->running)
            return;
        // If a check has run for 1500 ms, the timer is armed for the remaining 500 ms. At 2000 ms
        // or more the folder is marked missing and the timer waits a full TimeoutMs again; between
        // checks it also waits the full time.
        if (!m_shared->current.isEmpty()) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - m_shared->startedAt);
            if (elapsed.count() >= TimeoutMs)
                late = m_shared->current;
            else
                nextMs = int(TimeoutMs - elapsed.count());
        }
    }
    // Only folders that are still kept are marked.
    if (!late.isEmpty() && m_folderSet.contains(late))
        setMissing(late, true);
    m_deadline->start(nextMs);
}

void FolderPresence::answer(const QString &path, bool present)
{
    // Drops answers for folders that setFolders() removed while they were being checked.
    if (m_folderSet.contains(path))
        setMissing(path, !present);
}

void FolderPresence::setMissing(const QString &path, bool missing)
{
    if (missing == m_missing.contains(path))
        return;
    if (missing)
        m_missing.insert(path);
    else
        m_missing.remove(path);
    emit presenceChanged();
}
