/*
 * Watches the folder with inotify for entries renamed away from it. count() drains the nonblocking
 * queue and adds to a running total each renamed name that begins with the temporary prefix
 * '.name.'.
 */
#include "FileWrites.h"

#include <QFile>

#include <sys/inotify.h>
#include <unistd.h>

FileWrites::FileWrites(const QString &folder, const QString &name) : m_prefix('.' + QFile::encodeName(name) + '.')
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // A failed watch closes the descriptor, so count() then reports -1.
    if (m_fd >= 0 && ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_FROM) < 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

FileWrites::~FileWrites()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int FileWrites::count()
{
    if (m_fd < 0)
        return -1;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(m_fd, buffer, sizeof buffer);
        // An empty nonblocking queue makes read() fail, which ends the drain.
        if (got <= 0)
            return m_count;
        for (ssize_t at = 0; at < got;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
            if (event->len > 0 && QByteArray(event->name).startsWith(m_prefix))
                ++m_count;
            // Each record is the fixed header followed by len padded name bytes, so this steps to
            // the next record.
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
