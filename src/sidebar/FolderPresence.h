// FolderPresence: whether each added folder is there, kept in a cache so
// that painting the sidebar never touches the file system. A folder on a
// network mount that stopped answering would otherwise freeze the window on
// every redraw.
//
// refresh() queues every folder for a check. One job at a time works
// through the queue, one folder after another, off the main thread; a
// folder whose check has not answered after TimeoutMs counts as missing
// until its answer comes. The folders queued behind a check that hangs wait
// for it (never a job per folder: a dead mount would tie up one thread per
// folder). Before its first answer a folder counts as present.
//
// The job runs on a thread of its own, detached, rather than on the pool:
// a check that never returns must not hold up the application's exit,
// which waits for the pool. What the job shares with this object outlives
// it; answers arrive through queued calls, dropped once the object is gone.
//
// Main thread only, except the checker, which runs on the job's thread.
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTimer;

class FolderPresence : public QObject
{
    Q_OBJECT

public:
    // True when a folder is at `path`. Runs on the job's thread; may block.
    using Checker = std::function<bool(const QString &path)>;

    static constexpr int TimeoutMs = 2000;

    // DataPaths::isFolder() by default.
    explicit FolderPresence(QObject *parent = nullptr);
    explicit FolderPresence(Checker checker, QObject *parent = nullptr);
    ~FolderPresence() override;

    // The folders to keep answers for; the others are forgotten. New ones
    // count as present and are queued for a check.
    void setFolders(const QStringList &paths);
    QStringList folders() const { return m_folders; }
    // Queues every folder not queued already.
    void refresh();
    // The same for those of `paths` it keeps answers for.
    void refresh(const QStringList &paths);

    // The cached answer; true for a folder never checked or not known.
    bool isPresent(const QString &path) const { return !m_missing.contains(path); }
    const QSet<QString> &missing() const { return m_missing; }
    // A job is working through the queue.
    bool isChecking() const;

signals:
    // A folder's cached answer changed.
    void presenceChanged();

private:
    struct Shared;

    void enqueue(const QStringList &paths);
    void answer(const QString &path, bool present);
    void checkDeadline();
    void setMissing(const QString &path, bool missing);

    std::shared_ptr<Shared> m_shared;
    QStringList m_folders;
    // m_folders, for look-ups: a thousand folders, each looked for in the list
    // at every refresh, cost seconds of a start.
    QSet<QString> m_folderSet;
    QSet<QString> m_missing;
    QTimer *m_deadline = nullptr;
};
