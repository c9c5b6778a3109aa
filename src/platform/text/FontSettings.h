// What a Font is asked to apply on top of its face: variation values and
// feature settings in the platform engine's terms. Plain values.
#pragma once

#include <QHashFunctions>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

// Axis tag (FontTag::fromString("wght")) -> design value.
using VariationSettings = QMap<quint32, double>;

// Feature type identifier -> the selector identifiers switched on. Types and
// selectors are those of the feature table (FeatureTable.h): AAT numbers, or an
// OpenType tag read as an integer for features outside the AAT registry.
using FeatureSettings = QMap<int, QSet<int>>;

// One OpenType feature as handed to the shaper: `tag` at `value` (0 = off,
// 1 = on, N = alternate N) over the whole text.
struct OpenTypeFeature
{
    quint32 tag = 0;
    quint32 value = 1;

    bool operator==(const OpenTypeFeature &) const = default;
};

// One hash over both kinds of settings, for cache keys that hold them. A type
// with an empty selector set counts, as it is a key of its own.
inline size_t qHashSettings(const VariationSettings &variations, const FeatureSettings &features, size_t seed)
{
    for (auto it = variations.cbegin(); it != variations.cend(); ++it)
        seed = qHashMulti(seed, it.key(), it.value());
    for (auto it = features.cbegin(); it != features.cend(); ++it)
        seed = qHashMulti(seed, it.key(), qHashRangeCommutative(it.value().cbegin(), it.value().cend()));
    return seed;
}
