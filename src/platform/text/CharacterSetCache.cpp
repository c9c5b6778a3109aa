#include "platform/text/CharacterSetCache.h"

#include <QHash>

#include <atomic>
#include <list>
#include <mutex>
#include <optional>

namespace {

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

    std::optional<CharacterSet> find(const QString &key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.cend())
            return std::nullopt;
        m_entries.splice(m_entries.begin(), m_entries, *found);
        return (*found)->set;
    }

    void insert(const QString &key, const CharacterSet &set)
    {
        // The ranges, the key and what holds them.
        const qint64 cost = qint64(set.ranges().size()) * qint64(sizeof(std::pair<char32_t, char32_t>))
            + 2 * key.size() + 160;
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
        QString key;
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
    QHash<QString, Iterator> m_index;
    qint64 m_bytes = 0;
};

} // namespace

CharacterSet CharacterSetCache::get(const QString &key, const std::function<CharacterSet()> &collect)
{
    if (!key.isEmpty())
        if (std::optional<CharacterSet> kept = Store::instance().find(key))
            return *kept;
    ++s_collections;
    CharacterSet set = collect();
    if (!key.isEmpty())
        Store::instance().insert(key, set);
    return set;
}

int CharacterSetCache::collections()
{
    return s_collections.load();
}
