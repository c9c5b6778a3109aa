// ScanBackend: what the library's scan of a location needs from the folder
// scanner and the metadata cache, behind one seam so the orchestration can
// be driven by another source of faces (tests, benchmarks).
//
// One ScanSession serves one scan task: it takes the cache's snapshot as
// its first root's scan starts, scans the task's roots one after the other, remembers every
// file its events reported, and commits them to the cache at the end.
//
// Threads: the backend is shared and its functions may be called from any
// thread. A session belongs to the one scan task that opened it and is used
// on that task's thread only.
#pragma once

#include "fontfiles/FontRecord.h"
#include "platform/FileWaits.h"
#include "platform/Tasks.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <any>
#include <functional>
#include <memory>
#include <optional>

class ScanSession
{
public:
    struct File
    {
        QString path;
        QDateTime modified;
        QList<FontRecord> records;
    };

    struct Event
    {
        // A Total event holds the number of font files found under the root;
        // a Batch the files of one chunk.
        bool isTotal = false;
        int total = 0;
        QList<File> files;
        // What the BatchWork made of `files`; empty when the session did
        // not run it.
        std::any prepared;
        // Where the batch's files start in the order the root's files are
        // taken up: batches may come in another order, and the files of one
        // family keep this one.
        qsizetype first = 0;
    };
    // Work the scan task would do on each batch, run on a thread that reads
    // the files (several at once).
    using BatchWork = std::function<std::any(const QList<File> &files)>;

    virtual ~ScanSession() = default;

    // Has `work` run on the batches of the roots begun afterwards. A session
    // is free to ignore it: the task does the work itself when a batch comes
    // without its result.
    virtual void prepareBatches(BatchWork work) { (void)work; }
    // Has the file-system calls of the roots begun afterwards (folders
    // listed, files read) counted in `waits`. A session is free to ignore
    // it: its scan then never counts as waiting on its disk.
    virtual void countWaits(const FileWaits &waits) { (void)waits; }
    // Starts the scan of one root, ending the previous root's if it still runs.
    virtual void beginRoot(const QString &root, const CancellationToken &cancellation) = 0;
    // The next event of the current root; blocks; std::nullopt at its end.
    virtual std::optional<Event> next() = 0;
    // Stops the current root's scan at once.
    virtual void endRoot() = 0;
    // How many distinct files the events reported so far.
    virtual int scannedCount() const = 0;
    // Commits every reported file to the cache; `complete` says the scan ran
    // to its end over `roots`, so cached files under them that were not
    // reported are gone. A session whose root's scan was stopped from
    // outside the task (the process quitting) commits as incomplete.
    virtual void commit(const QStringList &roots, bool complete) = 0;
};

class ScanBackend
{
public:
    virtual ~ScanBackend() = default;

    // False for a folder the system refuses to list.
    virtual bool isReadable(const QString &folder) const = 0;
    // A session over a fresh snapshot of the cache.
    virtual std::unique_ptr<ScanSession> openSession() = 0;
};
