/*
 * Caches glyph outlines per font key and glyph behind one mutex. path() looks up under the lock
 * and counts a hit or a miss, then loads a miss from the font outside the lock. It stores the
 * loaded outline unless the font lost its file, emptying the cache first once it holds Limit
 * outlines. m_byFile lists font keys under the file path taken from each key, so forgetFile,
 * registered with the font loader by shared(), can drop one file's fonts; clear() empties
 * everything.
 */
#include "GlyphPathCache.h"

#include "platform/text/Font.h"
#include "platform/text/FontLoader.h"

#include <QMutexLocker>

GlyphPathCache &GlyphPathCache::shared()
{
    // Never destroyed: the loader may tell it of a file as the process ends.
    static GlyphPathCache *cache = [] {
        auto *made = new GlyphPathCache;
        FontLoader::instance().addForgetListener([made](const QString &path) { made->forgetFile(path); });
        return made;
    }();
    return *cache;
}

QPainterPath GlyphPathCache::path(const Font &font, const QString &fontKey, quint32 glyph)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto outlines = m_fonts.constFind(fontKey);
        if (outlines != m_fonts.constEnd()) {
            const auto it = outlines->constFind(glyph);
            if (it != outlines->constEnd()) {
                ++m_hits;
                return it.value();
            }
        }
        ++m_misses;
    }
    // Loaded without the lock, so other threads keep reading while this outline is built.
    QPainterPath loaded = font.glyphPath(glyph);
    // Asked after the load: a file lost during it is lost by now.
    if (font.hasLostItsFile())
        return loaded;
    // Destroyed after the locker, so the dropped outlines are freed once the mutex is released.
    QHash<QString, Outlines> dropped; // let go once the lock is
    QMutexLocker lock(&m_mutex);
    // At 50000 outlines everything goes before the new one is added, so the count starts again at
    // 1.
    if (m_count >= Limit) {
        dropped.swap(m_fonts);
        m_byFile.clear();
        m_count = 0;
    }
    auto outlines = m_fonts.find(fontKey);
    if (outlines == m_fonts.end()) {
        outlines = m_fonts.insert(fontKey, Outlines());
        m_byFile[Font::pathOfKey(fontKey).toString()].append(fontKey);
    }
    // Another thread may have stored this glyph while it loaded. The first one stays, and the
    // count is raised only once.
    if (!outlines->contains(glyph)) {
        outlines->insert(glyph, loaded);
        ++m_count;
    }
    lock.unlock();
    return loaded;
}

void GlyphPathCache::forgetFile(const QString &path)
{
    QList<Outlines> dropped; // let go once the lock is
    QMutexLocker lock(&m_mutex);
    const auto keys = m_byFile.constFind(path);
    if (keys == m_byFile.constEnd())
        return;
    for (const QString &key : *keys) {
        const auto outlines = m_fonts.find(key);
        m_count -= int(outlines->size());
        dropped.append(std::move(*outlines));
        m_fonts.erase(outlines);
    }
    m_byFile.erase(keys);
    lock.unlock();
}

quint64 GlyphPathCache::hits() const
{
    QMutexLocker lock(&m_mutex);
    return m_hits;
}

quint64 GlyphPathCache::misses() const
{
    QMutexLocker lock(&m_mutex);
    return m_misses;
}

int GlyphPathCache::size() const
{
    QMutexLocker lock(&m_mutex);
    return m_count;
}

void GlyphPathCache::resetStatistics()
{
    QMutexLocker lock(&m_mutex);
    m_hits = m_misses = 0;
}

void GlyphPathCache::clear()
{
    QHash<QString, Outlines> dropped;
    QMutexLocker lock(&m_mutex);
    dropped.swap(m_fonts);
    m_byFile.clear();
    m_count = 0;
    lock.unlock();
}
