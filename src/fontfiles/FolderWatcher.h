// Watches a set of folders and hands every delivery of changes, as a list of
// FolderWatcher::Change, to one callback on the main thread, after a latency
// that gathers a burst of changes into one delivery. It does not interpret
// the changes; the library maps them to the locations it rescans.
//
// A watcher watches from its creation until stop() or its destruction; to
// watch another set of folders, make a new watcher and drop the old one.
// Unlike the event streams of some systems, the watcher also reports changes
// made by this process itself (moving files to the Trash or aside); the
// library then rescans once more than needed.
//
// Threads: create() may run on any thread; deliveries always run on the main
// thread, one at a time. Call stop() and destroy the watcher on the main thread.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class InotifyWatcher;

class FolderWatcher
{
public:
    struct Change
    {
        // A folder in which something changed, or a watched root.
        QString path;
        // The watched root itself, or a folder on the way to it, was moved,
        // renamed, deleted or created again; path is then the root's path.
        bool rootChanged = false;

        bool operator==(const Change &other) const = default;
    };

    using Callback = std::function<void(const QList<Change> &)>;

    // The system's limit on watched folders (fs.inotify.max_user_watches):
    // past it the watcher watches only the roots, so changes in subfolders go
    // unseen.
    struct Limit
    {
        // A lower limit than the system's, for tests; 0 for the system's.
        int watches = 0;
        // Called once when the limit is reached: on the creating thread
        // while create() runs, else on the main thread.
        std::function<void()> reached;
    };

    // Null when `paths` is empty or the system refuses a watcher. `latency` is
    // in seconds. Paths that do not exist yet are watched for their arrival.
    static std::unique_ptr<FolderWatcher> create(const QStringList &paths, double latency, Callback onChanges);
    static std::unique_ptr<FolderWatcher> create(const QStringList &paths, double latency, Callback onChanges,
                                                 Limit limit);

    // Whether the limit has forced the watcher down to the roots.
    bool limitReached() const;

    ~FolderWatcher();
    FolderWatcher(const FolderWatcher &) = delete;
    FolderWatcher &operator=(const FolderWatcher &) = delete;

    // After stop() no delivery arrives, not even one already gathered.
    // Calling it again does nothing.
    void stop();

private:
    FolderWatcher() = default;

    // Absent when creation failed and after stop().
    std::unique_ptr<InotifyWatcher> m_stream;
    Callback m_onChanges;
};
