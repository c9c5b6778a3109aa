#include "platform/text/FontLoader.h"

#include <QThreadPool>

FontLoader &FontLoader::instance()
{
    static FontLoader *loader = new FontLoader;
    return *loader;
}

FontLoader::FontLoader() : m_threads(new QThreadPool)
{
    // Never destroyed and never waited for: a thread blocked on a file that
    // does not answer is left to the kernel, also as the process ends.
    m_threads->setMaxThreadCount(ThreadLimit);
    m_threads->setExpiryTimeout(10000);
}

FontLoader::File FontLoader::outcome(const Slot &slot)
{
    if (slot.loading)
        return nullptr;
    return slot.kept ? slot.kept : slot.file.lock();
}

FontLoader::File FontLoader::startLocked(const QString &path)
{
    Slot &slot = m_slots[path];
    if (slot.loading)
        return nullptr;
    if (File ended = outcome(slot))
        return ended;
    slot.loading = true;
    m_threads->start([this, path] { load(path); });
    return nullptr;
}

FontLoader::File FontLoader::request(const QString &path)
{
    const std::lock_guard lock(m_mutex);
    return startLocked(path);
}

FontLoader::File FontLoader::await(const QString &path, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    if (File ended = startLocked(path))
        return ended;
    m_ended.wait_for(lock, timeout, [&] { return !m_slots[path].loading; });
    // Ended, but gone already when newer loads have pushed it out of the
    // recent ones meanwhile: read again.
    return startLocked(path);
}

void FontLoader::whenEnded(const QString &path, std::function<void()> done)
{
    {
        const std::lock_guard lock(m_mutex);
        const auto slot = m_slots.find(path);
        if (slot != m_slots.end() && slot->loading) {
            slot->waiters.push_back(std::move(done));
            return;
        }
    }
    done();
}

void FontLoader::load(const QString &path)
{
    // FontFile's reader opens without blocking and refuses what is not a
    // regular file, so a FIFO swapped in fails here at once.
    const File file = std::make_shared<const FontFile>(FontFile::read(path, FileCap));
    std::vector<std::function<void()>> waiters;
    {
        const std::lock_guard lock(m_mutex);
        Slot &slot = m_slots[path];
        slot.loading = false;
        if (file->bytesHeld() > 0 && !file->descriptors().isEmpty()) {
            slot.file = file;
            m_recent.push_back(file);
            m_recentBytes += file->bytesHeld();
            while (m_recent.size() > 1 && m_recentBytes > RecentBytes) {
                m_recentBytes -= m_recent.front()->bytesHeld();
                m_recent.pop_front();
            }
        } else {
            slot.kept = file;
        }
        waiters.swap(slot.waiters);
    }
    m_ended.notify_all();
    for (const auto &done : waiters)
        done();
}
