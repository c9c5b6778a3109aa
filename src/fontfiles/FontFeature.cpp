/*
 * Turns the text engine's feature table into FontFeature values. read(Font) hands a valid font's
 * table to read(table), which drops nameless types and selectors and the non-default selectors
 * tagged in hiddenTags(). It keeps only types left with a non-default selector, then stable-sorts
 * them with a per-thread collator. readDetached opens the face through FaceLookup at a fixed size,
 * either blocking or on the pool through Tasks. The qHash overloads mix every field the defaulted
 * operator== compares, so equal values hash alike.
 */
#include "fontfiles/FontFeature.h"

#include "fontfiles/FaceLookup.h"
#include "fontfiles/FontRecord.h"
#include "platform/Tasks.h"
#include "platform/text/Font.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <iterator>

namespace {

constexpr double s_readSize = 16;

// Feature names sort like file names in a file manager: case-insensitive,
// numbers by value ("Style Set 2" before "Style Set 10"). One per thread.
// Qt compares code points under the C locale, numbers included, so that
// locale sorts as English (the engine's names are English anyway).
QCollator &nameCollator()
{
    // thread_local gives each thread its own collator, built on that thread's first call, so
    // threads running read() at once never share one instance.
    thread_local QCollator collator = [] {
        // For example, a default locale reported as C yields an English collator, while a French
        // default stays French.
        const QLocale locale = QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale();
        QCollator c(locale);
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

const QSet<QString> &FontFeature::hiddenTags()
{
    // A function-local static is built once, on first use, even under concurrent calls.
    static const QSet<QString> tags {QStringLiteral("kern"), QStringLiteral("dnom"), QStringLiteral("numr")};
    return tags;
}

const QHash<QString, QString> &FontFeature::tagLabels()
{
    static const QHash<QString, QString> labels {
        {QStringLiteral("smcp"), QStringLiteral("Small Caps")},
        {QStringLiteral("c2sc"), QStringLiteral("Caps as Small Caps")},
        {QStringLiteral("salt"), QStringLiteral("Stylistic Alternates")},
        {QStringLiteral("case"), QStringLiteral("Case-Sensitive Forms")},
        {QStringLiteral("frac"), QStringLiteral("Fractions")},
        {QStringLiteral("dlig"), QStringLiteral("Rare Ligatures")},
        {QStringLiteral("tnum"), QStringLiteral("Tabular Figures")},
        {QStringLiteral("pnum"), QStringLiteral("Proportional Figures")},
        {QStringLiteral("onum"), QStringLiteral("Oldstyle Figures")},
        {QStringLiteral("lnum"), QStringLiteral("Lining Figures")},
        {QStringLiteral("sups"), QStringLiteral("Superscripts")},
        {QStringLiteral("subs"), QStringLiteral("Subscripts")},
        {QStringLiteral("sinf"), QStringLiteral("Scientific Inferiors")},
        {QStringLiteral("ordn"), QStringLiteral("Ordinals")},
        {QStringLiteral("zero"), QStringLiteral("Slashed Zero")},
    };
    return labels;
}

QList<FontFeature> FontFeature::read(const Font &font)
{
    // An invalid font gives an empty list without its table being asked for.
    if (!font.isValid())
        return {};
    return read(font.featureTable());
}

QList<FontFeature> FontFeature::read(const QList<FeatureType> &table)
{
    QList<FontFeature> result;
    for (const FeatureType &type : table) {
        if (type.name.isEmpty())
            continue;
        FontFeature feature;
        feature.typeIdentifier = type.identifier;
        feature.name = type.name;
        feature.isExclusive = type.isExclusive;
        for (const FeatureSelector &s : type.selectors) {
            if (s.name.isEmpty())
                continue;
            Selector selector;
            selector.identifier = s.identifier;
            selector.name = s.name;
            selector.isDefault = s.isDefault;
            // An empty tag leaves otTag absent, so that case is treated like a selector without a
            // tag.
            if (!s.openTypeTag.isEmpty())
                selector.otTag = s.openTypeTag;
            // Kerning and the numerator/denominator forms are building blocks
            // of other features, not switches a reader wants.
            if (!selector.isDefault && selector.otTag && hiddenTags().contains(*selector.otTag))
                continue;
            // A default selector is kept even when its tag is hidden, since only non-default ones
            // are filtered out above.
            feature.selectors.append(selector);
        }
        // For example, a kerning type with a default "off" and a non-default "on" tagged "kern"
        // keeps only "off", so it is not switchable and is dropped.
        const bool switchable = std::any_of(feature.selectors.cbegin(), feature.selectors.cend(),
                                            [](const Selector &s) { return !s.isDefault; });
        if (switchable)
            result.append(feature);
    }
    QCollator &collator = nameCollator();
    // stable_sort keeps the table's order among names the collator finds equal, such as
    // "Ligatures" and "ligatures".
    std::stable_sort(result.begin(), result.end(), [&](const FontFeature &a, const FontFeature &b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return result;
}

QList<FontFeature::Selector> FontFeature::selectorsToCompare() const
{
    QList<Selector> result;
    // Keeps the font's order of the selectors.
    std::copy_if(selectors.cbegin(), selectors.cend(), std::back_inserter(result),
                 [](const Selector &s) { return !s.isDefault; });
    return result;
}

QList<FontFeature> FontFeature::readDetached(const FontRecord &record)
{
    // When the face cannot be opened, the result is an empty list rather than a failure.
    const std::optional<Font> font = FaceLookup::open(record, s_readSize);
    if (!font)
        return {};
    return read(*font);
}

void FontFeature::readDetached(const FontRecord &record, QObject *context,
                               std::function<void(QList<FontFeature>)> done)
{
    // The record is captured by value, so the pool task holds its own copy whatever the caller
    // does with the original.
    Tasks::run(TaskPriority::UserInitiated, context, [record] { return readDetached(record); }, std::move(done));
}

size_t qHash(const FontFeature::Selector &selector, size_t seed) noexcept
{
    // Presence is hashed apart from the text, so an absent tag and an empty one hash differently,
    // as operator== also tells them apart.
    return qHashMulti(seed, selector.identifier, selector.name, selector.isDefault, selector.otTag.has_value(),
                      selector.otTag.value_or(QString()));
}

size_t qHash(const FontFeature &feature, size_t seed) noexcept
{
    // qHashRange follows the selectors' order, matching list equality, which is order-sensitive.
    return qHashMulti(seed, feature.typeIdentifier, feature.name, feature.isExclusive,
                      qHashRange(feature.selectors.cbegin(), feature.selectors.cend()));
}
