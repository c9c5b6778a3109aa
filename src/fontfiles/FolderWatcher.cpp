#include "FolderWatcher.h"

#include "platform/InotifyWatcher.h"

#include <QCoreApplication>
#include <QtGlobal>

std::unique_ptr<FolderWatcher> FolderWatcher::create(const QStringList &paths, double latency, Callback onChanges)
{
    return create(paths, latency, std::move(onChanges), Limit());
}

std::unique_ptr<FolderWatcher> FolderWatcher::create(const QStringList &paths, double latency, Callback onChanges,
                                                     Limit limit)
{
    if (paths.isEmpty())
        return nullptr;
    std::unique_ptr<FolderWatcher> watcher(new FolderWatcher);
    watcher->m_onChanges = std::move(onChanges);

    InotifyWatcher::Options options;
    options.latencyMs = qMax(0, qRound(latency * 1000.0));
    options.watchLimit = limit.watches;
    options.limitReached = std::move(limit.reached);
    // The stream holds the watcher only by address; stop() ends the stream
    // before the watcher goes, so no delivery can reach freed memory.
    FolderWatcher *self = watcher.get();
    watcher->m_stream = std::make_unique<InotifyWatcher>(paths, options, [self](const QList<InotifyWatcher::Event> &events) {
        QList<Change> changes;
        changes.reserve(events.size());
        for (const InotifyWatcher::Event &event : events)
            changes.append(Change{event.path, event.rootChanged});
        const Callback callback = self->m_onChanges;
        if (callback)
            callback(changes);
    });
    if (!watcher->m_stream->isValid())
        return nullptr;
    return watcher;
}

bool FolderWatcher::limitReached() const
{
    return m_stream && m_stream->isDegraded();
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

void FolderWatcher::stop()
{
    if (!m_stream)
        return;
    m_stream->stop();
    // As the application frees the events it never delivered, a watcher
    // goes with the hand-off that was to install it (made as the
    // application quit), and a deletion posted then waits for ever for the
    // list being freed: the process hung at its end. It is left to the
    // process's end instead.
    if (QCoreApplication::closingDown() || !QCoreApplication::instance()) {
        m_stream.release();
        return;
    }
    // Deleted later: stop() may be called from inside a delivery, which runs
    // in one of the stream's own slots.
    m_stream.release()->deleteLater();
}
