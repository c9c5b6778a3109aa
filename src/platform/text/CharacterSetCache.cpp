#include "platform/text/CharacterSetCache.h"

#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"

#include <QHash>

#include <atomic>
#include <list>
#include <mutex>
#include <optional>

namespace {

std::atomic<int> s_collections {0};

// The sets kept, most recently used first, within the byte budget, and the
// keys of each file's sets.
class Store
{
public:
    static Store &instance()
    {
        static Store *store = [] {
            auto *made = new Store;
            FontLoader::instance().addForgetListener([made](const QString &path) { made->forgetFile(path); });
            return made;
        }();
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
        m_byFile[Font::pathOfKey(key).toString()].append(key);
        m_bytes += cost;
        while (m_bytes > CharacterSetCache::ByteBudget)
            drop(std::prev(m_entries.end()));
    }

    void forgetFile(const QString &path)
    {
        std::list<Entry> gone; // let go once the lock is
        {
            std::lock_guard lock(m_mutex);
            const auto keys = m_byFile.constFind(path);
            if (keys == m_byFile.cend())
                return;
            for (const QString &key : *keys) {
                const Iterator entry = m_index.take(key);
                m_bytes -= entry->cost;
                gone.splice(gone.end(), m_entries, entry);
            }
            m_byFile.erase(keys);
        }
    }

    int size()
    {
        std::lock_guard lock(m_mutex);
        return int(m_entries.size());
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
        const QString path = Font::pathOfKey(entry->key).toString();
        const auto keys = m_byFile.find(path);
        keys->removeOne(entry->key);
        if (keys->isEmpty())
            m_byFile.erase(keys);
        m_entries.erase(entry);
    }

    std::mutex m_mutex;
    std::list<Entry> m_entries;
    QHash<QString, Iterator> m_index;
    QHash<QString, QStringList> m_byFile;
    qint64 m_bytes = 0;
};

} // namespace

CharacterSet CharacterSetCache::get(const QString &key, const std::function<CharacterSet()> &collect,
                                    const std::function<bool()> &readShort)
{
    if (!key.isEmpty())
        if (std::optional<CharacterSet> kept = Store::instance().find(key))
            return *kept;
    ++s_collections;
    CharacterSet set = collect();
    if (!key.isEmpty() && !(readShort && readShort()))
        Store::instance().insert(key, set);
    return set;
}

void CharacterSetCache::forgetFile(const QString &path)
{
    Store::instance().forgetFile(path);
}

int CharacterSetCache::collections()
{
    return s_collections.load();
}

int CharacterSetCache::size()
{
    return Store::instance().size();
}
