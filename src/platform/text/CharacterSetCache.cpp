#include "platform/text/CharacterSetCache.h"

#include "platform/Tasks.h"

#include <QFile>
#include <QHash>

#include <atomic>
#include <list>
#include <mutex>

#include <sys/stat.h>

namespace {

using Key = CharacterSetCache::Key;

std::atomic<int> s_collections {0};

// The sets kept, most recently used first, within the byte budget.
class Store
{
public:
    static Store &instance()
    {
        static Store *store = new Store;
        return *store;
    }

    std::optional<CharacterSet> find(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return std::nullopt;
        const Iterator entry = *found;
        if (entry->key.isGone()) {
            drop(entry);
            return std::nullopt;
        }
        m_entries.splice(m_entries.begin(), m_entries, entry);
        return entry->set;
    }

    void insert(const Key &key, const CharacterSet &set)
    {
        // The ranges, the path and what holds them.
        const qint64 cost = qint64(set.ranges().size()) * qint64(sizeof(std::pair<char32_t, char32_t>))
            + 2 * key.path().size() + 160;
        if (cost > CharacterSetCache::ByteBudget)
            return;
        std::lock_guard lock(m_mutex);
        if (const auto found = m_index.constFind(key); found != m_index.cend())
            drop(*found); // made meanwhile on another thread
        m_entries.push_front({key, set, cost});
        m_index.insert(key, m_entries.begin());
        m_bytes += cost;
        while (m_bytes > CharacterSetCache::ByteBudget)
            drop(std::prev(m_entries.end()));
    }

private:
    struct Entry
    {
        Key key;
        CharacterSet set;
        qint64 cost = 0;
    };
    using Iterator = std::list<Entry>::iterator;

    void drop(Iterator entry)
    {
        m_bytes -= entry->cost;
        m_index.remove(entry->key);
        m_entries.erase(entry);
    }

    std::mutex m_mutex;
    std::list<Entry> m_entries;
    QHash<Key, Iterator> m_index;
    qint64 m_bytes = 0;
};

} // namespace

std::optional<Key> Key::ofFile(const QString &path, int faceIndex)
{
    struct stat st {};
    {
        const Tasks::FileCall call;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return std::nullopt;
    }
    Key key;
    key.m_path = path;
    key.m_device = st.st_dev;
    key.m_inode = st.st_ino;
    key.m_size = st.st_size;
    key.m_modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    key.m_faceIndex = faceIndex;
    return key;
}

Key Key::ofBytes(const std::shared_ptr<const QByteArray> &bytes, int faceIndex)
{
    Key key;
    key.m_bytes = bytes.get();
    key.m_held = bytes;
    key.m_faceIndex = faceIndex;
    return key;
}

bool Key::operator==(const Key &other) const
{
    return m_bytes == other.m_bytes && m_faceIndex == other.m_faceIndex && m_device == other.m_device
        && m_inode == other.m_inode && m_size == other.m_size && m_modified == other.m_modified
        && m_path == other.m_path;
}

size_t qHash(const Key &key, size_t seed) noexcept
{
    return qHashMulti(seed, key.m_path, quint64(key.m_device), quint64(key.m_inode), key.m_size, key.m_modified,
                      quintptr(key.m_bytes), key.m_faceIndex);
}

CharacterSet CharacterSetCache::get(const std::optional<Key> &key, const std::function<CharacterSet()> &collect)
{
    if (key)
        if (std::optional<CharacterSet> kept = Store::instance().find(*key))
            return *kept;
    ++s_collections;
    CharacterSet set = collect();
    if (key)
        Store::instance().insert(*key, set);
    return set;
}

int CharacterSetCache::collections()
{
    return s_collections.load();
}
