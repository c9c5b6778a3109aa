#include "fontfiles/FontActivator.h"

#include "fontfiles/FontRecord.h"
#include "platform/text/FontRegistry.h"

namespace {
constexpr double s_featureReadSize = 16;
} // namespace

size_t qHash(const FontActivator::CacheKey &key, size_t seed) noexcept
{
    return qHashSettings(key.variations, key.features, qHashMulti(seed, key.id, key.size));
}

FontActivator &FontActivator::shared()
{
    static FontActivator *instance = new FontActivator; // lives as long as the process
    return *instance;
}

std::optional<Font> FontActivator::font(const FontRecord &record, double size, const VariationSettings &variations,
                                        const FeatureSettings &features)
{
    const CacheKey key {record.id, size, variations, features};
    const auto cached = m_cache.find(key);
    if (cached != m_cache.end()) {
        m_order.splice(m_order.end(), m_order, cached->position);
        return cached->font;
    }

    activate(record.url);

    // By file and PostScript name together: duplicates in other folders
    // often share the PostScript name, and must not stand in for this file.
    const std::optional<FontDescriptor> descriptor =
        FontRegistry::instance().find(record.url, record.postScriptName);
    if (!descriptor)
        return std::nullopt;
    const Font plain = Font::open(*descriptor, size);
    // Substitute test: a face that is not the one asked for (or none at all)
    // is never cached, so a later request tries again.
    if (!plain.isValid() || plain.postScriptName() != record.postScriptName)
        return std::nullopt;

    const Font result = apply(variations, features, plain, size);
    if (!result.isValid())
        return std::nullopt;
    m_order.push_back(key);
    m_cache.insert(key, Entry{result, std::prev(m_order.end())});
    while (m_order.size() > size_t(CacheLimit)) {
        m_cache.remove(m_order.front());
        m_order.pop_front();
    }
    return result;
}

QList<FontFeature> FontActivator::features(const FontRecord &record)
{
    const std::optional<Font> f = font(record, s_featureReadSize);
    if (!f)
        return {};
    return FontFeature::read(*f);
}

void FontActivator::activate(const QString &path)
{
    if (m_activated.contains(path))
        return;
    m_activated.insert(path);
    // A file that cannot be registered is not reported or retried: the face
    // is then looked up in the file as usual.
    FontRegistry::instance().registerFile(path);
}

Font FontActivator::apply(const VariationSettings &variations, const FeatureSettings &features, const Font &font,
                          double size)
{
    if (variations.isEmpty() && features.isEmpty())
        return font;
    // The text engine applies feature settings in ascending type order and,
    // within a type, ascending selector order; a type without selectors adds
    // nothing but still makes a copy of its own.
    return Font::open(font.descriptor(), size, variations, features);
}
