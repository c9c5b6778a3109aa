// FontActivator: the shared source of fonts for live drawing. Before a face
// is drawn its file is registered for this process (in our own registry;
// never for other programs), the face is looked up by its file and
// PostScript name together, and the requested variations and features are
// applied. The 256 fonts most recently asked for stay cached, so
// redrawing never builds the same font twice; an older one is dropped from the
// cache but lives on in every copy a view still holds (a Font is a handle).
// Each size or slider step makes a font of its own (about 220 KB), so a cache
// without a bound would grow to gigabytes under a size drag over many cards.
//
// One instance, shared(), created on first use and never destroyed.
// Main thread only: it has no lock. Background readers open files
// themselves (FaceLookup) and never touch it.
#pragma once

#include "fontfiles/FontFeature.h"
#include "platform/text/Font.h"
#include "platform/text/FontSettings.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <list>
#include <optional>

struct FontRecord;

class FontActivator
{
public:
    static FontActivator &shared();

    // The face at `size` points with the variations (axis tag -> value) and
    // feature settings (type -> selectors on) applied; nullopt when the face
    // cannot be opened or the file no longer holds its PostScript name. The
    // same request returns the same font (copies share one opened face).
    std::optional<Font> font(const FontRecord &record, double size, const VariationSettings &variations = {},
                             const FeatureSettings &features = {});
    // The face's features, read from its font at 16 points with nothing
    // applied (the cache entry every such request shares); empty when the face
    // cannot be opened.
    QList<FontFeature> features(const FontRecord &record);

    static constexpr int CacheLimit = 256;
    // How many fonts the cache holds now (tests, benchmarks).
    int cachedFontCount() const { return int(m_cache.size()); }

    FontActivator(const FontActivator &) = delete;
    FontActivator &operator=(const FontActivator &) = delete;

private:
    FontActivator() = default;

    struct CacheKey
    {
        QString id; // FontRecord::id
        double size = 0;
        VariationSettings variations;
        FeatureSettings features;

        bool operator==(const CacheKey &) const = default;
    };
    friend size_t qHash(const CacheKey &key, size_t seed) noexcept;

    // Offers the file for this process once, whatever the outcome.
    void activate(const QString &path);
    // The font itself when nothing is to be applied, else a copy with the settings.
    static Font apply(const VariationSettings &variations, const FeatureSettings &features, const Font &font,
                      double size);

    // Every file already offered for registration.
    QSet<QString> m_activated;
    struct Entry
    {
        Font font;
        std::list<CacheKey>::iterator position;
    };
    // The most recently used fonts; only faces that passed the substitute test.
    QHash<CacheKey, Entry> m_cache;
    std::list<CacheKey> m_order; // least recently used first
};
